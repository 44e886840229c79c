#include "engine/renderer/FrameBuffer.h"

#include <algorithm>
#include <new>
#include <vector>

namespace engine {
namespace experimental {

namespace {

FrameBuffer* s_defaultFBO = nullptr;

std::vector<FrameBuffer*>& registry() {
    static std::vector<FrameBuffer*> frameBuffers;
    return frameBuffers;
}

} // namespace

FrameBuffer::FrameBuffer() {
    registry().push_back(this);
}

FrameBuffer::~FrameBuffer() {
    auto& frameBuffers = registry();
    frameBuffers.erase(std::remove(frameBuffers.begin(), frameBuffers.end(), this), frameBuffers.end());
    // Nothing may keep handing out a destroyed default.
    if (s_defaultFBO == this) {
        s_defaultFBO = nullptr;
    }
}

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view) {
    if (s_defaultFBO || !view) {
        return s_defaultFBO;
    }
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (!frameBuffer) {
        return nullptr;
    }
    frameBuffer->_isDefault = true;
    frameBuffer->autorelease();
    s_defaultFBO = frameBuffer;
    return s_defaultFBO;
}

void FrameBuffer::clearAllFBOs() {
    // Frame buffers carry no GL object yet: nothing to clear.
}

} // namespace experimental
} // namespace engine
