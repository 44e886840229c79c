#include "engine/renderer/GLStateCache.h"

#include "engine/foundation/Director.h"

namespace engine {
namespace GLStateCache {

namespace {

GLenum s_blendingSource = static_cast<GLenum>(-1);
GLenum s_blendingDest = static_cast<GLenum>(-1);

} // namespace

void setBlendFunc(GLenum sfactor, GLenum dfactor) {
    // No GL calls yet: only the cached pair is kept.
    s_blendingSource = sfactor;
    s_blendingDest = dfactor;
}

void invalidateStateCache() {
    if (Director* director = Director::getInstanceIfExists()) {
        director->resetMatrixStack();
    }
    s_blendingSource = static_cast<GLenum>(-1);
    s_blendingDest = static_cast<GLenum>(-1);
}

} // namespace GLStateCache
} // namespace engine
