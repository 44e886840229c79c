#include "engine/scene/AnimationCache.h"

#include <new>

namespace engine {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

} // namespace

AnimationCache::AnimationCache() = default;

AnimationCache::~AnimationCache() = default;

AnimationCache* AnimationCache::getInstance() {
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedAnimationCache) {
        s_sharedAnimationCache->release();
        s_sharedAnimationCache = nullptr;
    }
}

} // namespace engine
