#include "engine/renderer/RenderCommand.h"

#include "engine/renderer/Camera.h"

namespace engine {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
    _globalOrder = globalZOrder;
    if (flags & kFlagRenderAs3D) {
        if (Camera* camera = Camera::getVisitingCamera()) {
            _depth = camera->getDepthInView(modelViewTransform);
        }
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

} // namespace engine
