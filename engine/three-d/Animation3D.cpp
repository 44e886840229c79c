/*
 * Builds animation clips from model files and shares them through a cache. create looks in the
 * cache first and only on a miss reads the file through a bundle, turns the key records into
 * curves and registers the result. A clip owns its per-bone curve sets, each set holds a reference
 * to its curves, and the cache holds a reference to each clip it lists.
 */
#include "engine/three-d/Animation3D.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/platform/FileUtils.h"
#include "engine/three-d/Bundle3D.h"

#include <new>
#include <vector>

namespace engine {

namespace {

// Joins file and clip so that clips of one file stay apart: "/res/hero.c3b" and "run" give
// "/res/hero.c3b#run".
std::string cacheKey(const std::string& fullPath, const std::string& animationName) {
    return fullPath + "#" + animationName;
}

// Flattens the keys into one array of times and one of values, with key i starting at float i * N,
// so the third quaternion key begins at index 8. The curve copies both arrays, which may therefore
// be locals. It comes back autoreleased, or null for no keys, and the caller must retain it to
// keep it.
template <int N, class Key>
AnimationCurve<N>* curveOf(const std::vector<Key>& keys, void (*valuesOf)(const Key&, float*)) {
    std::vector<float> times;
    std::vector<float> values(keys.size() * N);
    times.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        times.push_back(keys[i].time);
        valuesOf(keys[i], &values[i * N]);
    }
    return AnimationCurve<N>::create(times.data(), values.data(), static_cast<int>(keys.size()));
}

void vec3Values(const Vec3KeyFrame& key, float* out) {
    out[0] = key.value.x;
    out[1] = key.value.y;
    out[2] = key.value.z;
}

void quatValues(const QuatKeyFrame& key, float* out) {
    out[0] = key.value.x;
    out[1] = key.value.y;
    out[2] = key.value.z;
    out[3] = key.value.w;
}

// Retains the new curve before releasing the old, so storing the curve a slot already holds cannot
// destroy it. A null curve empties the slot.
template <class T> void retainInto(T*& slot, T* curve) {
    if (curve) {
        curve->retain();
    }
    if (slot) {
        slot->release();
    }
    slot = curve;
}

} // namespace

Animation3D::BoneCurves::~BoneCurves() {
    if (translateCurve) {
        translateCurve->release();
    }
    if (rotationCurve) {
        rotationCurve->release();
    }
    if (scaleCurve) {
        scaleCurve->release();
    }
}

Animation3D* Animation3D::create(const std::string& filePath, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    // A hit is returned without a further retain; the cache's own reference keeps it alive.
    if (Animation3D* cached = Animation3DCache::getInstance()->getAnimation(cacheKey(fullPath, animationName))) {
        return cached;
    }
    return autoreleasedIfInitialised(new (std::nothrow) Animation3D(), [&](Animation3D* animation) {
        return animation->initWithFile(filePath, animationName);
    });
}

bool Animation3D::initWithFile(const std::string& filePath, const std::string& animationName) {
    // Resolved the same way as in create, so the clip is stored under the key that create looks
    // up.
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    Bundle3D* bundle = Bundle3D::createBundle();
    if (!bundle) {
        return false;
    }
    AnimationSourceData data;
    const bool read = bundle->load(fullPath) && bundle->loadAnimation(animationName, &data);
    // Destroyed before the result is tested, so that success and failure both free the bundle; the
    // key data is already in the local record.
    Bundle3D::destroyBundle(bundle);
    if (!read) {
        return false;
    }
    init(data);
    Animation3DCache::getInstance()->addAnimation(cacheKey(fullPath, animationName), this);
    return true;
}

bool Animation3D::init(const AnimationSourceData& data) {
    _duration = data.totalTime;
    auto curvesOf = [this](const std::string& bone) {
        // Indexing inserts a null pointer for a new bone, and the reference lets it be filled in
        // place. The three loops below thus share one set per bone, and a bone whose key lists are
        // all empty still gets a set, with null curves.
        BoneCurves*& curves = _boneCurves[bone];
        if (!curves) {
            curves = new BoneCurves();
        }
        return curves;
    };
    for (const auto& entry : data.translationKeys) {
        BoneCurves* curves = curvesOf(entry.first);
        if (!entry.second.empty()) {
            retainInto(curves->translateCurve, curveOf<3>(entry.second, vec3Values));
        }
    }
    for (const auto& entry : data.rotationKeys) {
        BoneCurves* curves = curvesOf(entry.first);
        if (!entry.second.empty()) {
            retainInto(curves->rotationCurve, curveOf<4>(entry.second, quatValues));
        }
    }
    for (const auto& entry : data.scaleKeys) {
        BoneCurves* curves = curvesOf(entry.first);
        if (!entry.second.empty()) {
            retainInto(curves->scaleCurve, curveOf<3>(entry.second, vec3Values));
        }
    }
    return true;
}

Animation3D::BoneCurves* Animation3D::getBoneCurves(const std::string& name) const {
    // Uses find because indexing would add a null entry for an unknown bone.
    const auto found = _boneCurves.find(name);
    return found == _boneCurves.end() ? nullptr : found->second;
}

Animation3D::~Animation3D() {
    for (auto& entry : _boneCurves) {
        // Pointers handed out by getBoneCurves end here, so whoever stores them must keep the clip
        // retained.
        delete entry.second;
    }
}

Animation3DCache* Animation3DCache::getInstance() {
    // Created on first use and kept for the life of the process.
    static Animation3DCache* instance = new (std::nothrow) Animation3DCache();
    return instance;
}

Animation3D* Animation3DCache::getAnimation(const std::string& key) const {
    const auto found = _animations.find(key);
    return found == _animations.end() ? nullptr : found->second;
}

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation) {
    // The first clip under a key stays, so pointers already given out for it remain valid; a later
    // one is simply not cached.
    if (!animation || _animations.count(key) > 0) {
        return;
    }
    animation->retain();
    _animations.emplace(key, animation);
}

} // namespace engine
