/*
 * Takes a 3-D command's sorting depth from the visiting camera.
 */
#include "engine/renderer/RenderCommand.h"

#include "engine/renderer/CameraView.h"

namespace engine {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelViewTransform) {
    // With no visiting camera the previous depth stays.
    if (const CameraView* camera = CameraView::getVisiting()) {
        _depth = camera->depthInView(modelViewTransform);
    }
    _is3D = true;
}

} // namespace engine
