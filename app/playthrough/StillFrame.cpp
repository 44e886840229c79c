/*
 * Draws the director's running scene on demand and copies pixels back, leaving the GL state it
 * borrows as it was. A caller usually runs drawScene first, which clears and draws the scene, then
 * drawOver, which adds chosen nodes without clearing, and then read, which copies a box out. Both
 * drawing methods hold a Limit while they clear or render, so they share the area set by limitTo;
 * read takes its own box and ignores that area. Missing engine objects end a call early with
 * false, nothing drawn or an empty patch.
 */
#include "app/playthrough/StillFrame.h"

#include "engine/director/Director.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace playthrough {

namespace {

engine::EngEGLView* platformView(engine::Director* director) {
    auto* view = dynamic_cast<engine::GLViewImpl*>(director->getOpenGLView());
    return view ? view->getPlatformView() : nullptr;
}

} // namespace

class StillFrame::Limit {
public:
    // An empty area leaves GL untouched, and the destructor then has nothing to undo.
    explicit Limit(const PixelBox& area) : _on(!area.empty()) {
        if (!_on) return;
        _wasEnabled = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
        glGetIntegerv(GL_SCISSOR_BOX, _box);
        glEnable(GL_SCISSOR_TEST);
        // GL takes a corner and a size: left 10 and right 30 give a width of 20.
        glScissor(area.left, area.bottom, area.right - area.left, area.top - area.bottom);
    }
    ~Limit() {
        if (!_on) return;
        // The box is put back even if the test was off, since GL keeps the two as separate state.
        glScissor(_box[0], _box[1], _box[2], _box[3]);
        if (!_wasEnabled) glDisable(GL_SCISSOR_TEST);
    }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

private:
    bool _on;
    bool _wasEnabled = false;
    GLint _box[4] = {0, 0, 0, 0};
};

bool StillFrame::drawScene(const std::vector<engine::Node*>& hidden) {
    engine::Scene* scene = _director->getRunningScene();
    engine::Renderer* renderer = _director->getRenderer();
    engine::EngEGLView* view = platformView(_director);
    if (!scene || !renderer || !view) return false;
    view->makeContextCurrent();
    // Only nodes that were visible are noted, so one that was already hidden, or is listed twice,
    // ends as it began.
    std::vector<engine::Node*> wereShown;
    for (engine::Node* node : hidden) {
        if (node && node->isVisible()) {
            node->setVisible(false);
            wereShown.push_back(node);
        }
    }
    // As the director draws a frame, less its tick, its events and its swap.
    Limit limit(_area);
    // Clearing obeys the scissor, so the limit must stand before this for pixels outside the area
    // to survive.
    renderer->clear();
    _director->pushMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->getOpenGLView()->renderScene(scene, renderer);
    renderer->render();
    _director->popMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    for (engine::Node* node : wereShown) node->setVisible(true);
    return true;
}

void StillFrame::drawOver(const std::vector<engine::Node*>& nodes) {
    engine::Scene* scene = _director->getRunningScene();
    engine::Renderer* renderer = _director->getRenderer();
    engine::Camera* camera = scene ? scene->getDefaultCamera() : nullptr;
    // No context is made current here, so it must already be, as drawScene leaves it.
    if (!camera || !renderer || !platformView(_director)) return;
    // The default camera's pass of the scene's render, for these nodes alone.
    engine::Camera::setVisitingCamera(camera);
    _director->pushMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _director->loadMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, camera->getViewProjectionMatrix());
    _director->pushMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    camera->apply();
    Limit limit(_area);
    for (engine::Node* node : nodes) {
        // The node is placed by its parent's world transform, so one without a parent is skipped.
        engine::Node* parent = node ? node->getParent() : nullptr;
        if (!parent) continue;
        node->visit(renderer, parent->getNodeToWorldTransform(), engine::Node::kFlagTransformDirty);
    }
    // Rendering comes while the scissor, camera and matrices pushed above are still in force.
    renderer->render();
    camera->restore();
    _director->popMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->popMatrix(engine::MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    engine::Camera::setVisitingCamera(nullptr);
}

Patch StillFrame::read(const PixelBox& box) const {
    Patch patch;
    engine::EngEGLView* view = platformView(_director);
    if (!view) return patch;
    const int left = std::max(0, box.left);
    const int bottom = std::max(0, box.bottom);
    const int right = std::min(width(), box.right);
    const int top = std::min(height(), box.top);
    // A view that is missing has size 0 and ends here too.
    if (right <= left || top <= bottom) return patch;
    view->makeContextCurrent();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glBindFramebuffer(GL_FRAMEBUFFER, view->renderer().defaultFrameBuffer());
    // Rows must be packed tightly to fit the buffer: at an alignment of 8, three pixels (12 bytes)
    // would take 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Older errors are drained so that the check below sees only those of this read.
    while (glGetError() != GL_NO_ERROR) {
    }
    patch.rgba.resize(static_cast<size_t>(right - left) * static_cast<size_t>(top - bottom) * 4);
    glReadPixels(left, bottom, right - left, top - bottom, GL_RGBA, GL_UNSIGNED_BYTE, patch.rgba.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    if (!ok) {
        patch.rgba.clear();
        return patch;
    }
    // The patch reports the cut box: left -5 and right 20 give x 0 and width 20.
    patch.x = left;
    patch.y = bottom;
    patch.width = right - left;
    patch.height = top - bottom;
    return patch;
}

int StillFrame::width() const {
    engine::EngEGLView* view = platformView(_director);
    return view ? view->getWidth() : 0;
}

int StillFrame::height() const {
    engine::EngEGLView* view = platformView(_director);
    return view ? view->getHeight() : 0;
}

engine::Vec2 StillFrame::toPixels(const engine::Vec2& point) const {
    engine::GLView* view = _director->getOpenGLView();
    if (!view) return point;
    const engine::Rect& port = view->getViewPortRect();
    // With origin y 60 and scale 2, a point at y 50 lands at 160.
    return engine::Vec2(port.origin.x + point.x * view->getScaleX(), port.origin.y + point.y * view->getScaleY());
}

} // namespace playthrough
