/*
 * Keeps one lazily created, reference-counted cache that maps names to animations, and passes
 * lookups and changes straight to its map.
 */
#include "engine/scene/AnimationCache.h"

#include "engine/scene/Animation.h"

#include <new>

namespace engine {

namespace {

AnimationCache* s_sharedAnimationCache = nullptr;

} // namespace

AnimationCache::AnimationCache() = default;

// _animations releases every animation.
AnimationCache::~AnimationCache() = default;

AnimationCache* AnimationCache::getInstance() {
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedAnimationCache) {
        // Only the creation reference is dropped here: a holder that retained the cache keeps it
        // alive, while getInstance already builds a fresh, empty one.
        s_sharedAnimationCache->release();
        s_sharedAnimationCache = nullptr;
    }
}

Animation* AnimationCache::getAnimation(const std::string& name) {
    return _animations.at(name);
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    _animations.erase(name);
}

} // namespace engine
