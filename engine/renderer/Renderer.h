#pragma once

#include "engine/foundation/Types.h"

#include <cstddef>

namespace engine {

class RenderCommand;

// The deferred command renderer. Nodes queue commands while the scene is
// visited; render draws and empties the queues.
class Renderer {
public:
    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void initGLView();
    // Queues a command; the renderer does not own it.
    void addCommand(RenderCommand* command);
    void render();
    void clear();

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setDepthTest(bool enable) { _isDepthTestFor2D = enable; }

    void clearDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    size_t getDrawnBatches() const { return _drawnBatches; }
    size_t getDrawnVertices() const { return _drawnVertices; }

private:
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool _glViewAssigned = false;
    size_t _drawnBatches = 0;
    size_t _drawnVertices = 0;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;
};

} // namespace engine
