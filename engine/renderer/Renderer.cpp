#include "engine/renderer/Renderer.h"

namespace engine {

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

void Renderer::initGLView() {
    _glViewAssigned = true;
}

void Renderer::addCommand(RenderCommand* command) {
    // Queues are not built yet: nothing is kept, so nothing is drawn.
    (void)command;
}

void Renderer::render() {
    _isRendering = true;
    _isRendering = false;
}

void Renderer::clear() {}

} // namespace engine
