#pragma once

// One skeletal animation clip of a model file: per animated bone up to three
// curves (translation, rotation, scale) and the clip's length. Clips are read
// through a Bundle3D and shared through a process-wide cache keyed by the
// file's full path, "#" and the clip name.

#include "engine/foundation/Ref.h"
#include "engine/three-d/AnimationCurve.h"
#include "engine/three-d/Bundle3DData.h"

#include <string>
#include <unordered_map>

namespace engine {

class Animation3D : public Ref {
public:
    // A bone's curves; each may be null, and each held one is retained.
    struct BoneCurves {
        BoneCurves() = default;
        BoneCurves(const BoneCurves&) = delete;
        BoneCurves& operator=(const BoneCurves&) = delete;
        ~BoneCurves();

        AnimationCurve<3>* translateCurve = nullptr;
        AnimationCurve<4>* rotationCurve = nullptr;
        AnimationCurve<3>* scaleCurve = nullptr;
    };

    // The cached clip, or a new one read from the file (autoreleased and
    // cached); null when the file or the clip cannot be read. An empty clip
    // name takes the file's first clip.
    static Animation3D* create(const std::string& filePath, const std::string& animationName = std::string());

    bool initWithFile(const std::string& filePath, const std::string& animationName);
    // Builds the curves from key records; always true.
    bool init(const AnimationSourceData& data);

    // Null when the bone has no entry.
    BoneCurves* getBoneCurves(const std::string& name) const;
    const std::unordered_map<std::string, BoneCurves*>& getAllBoneCurves() const { return _boneCurves; }
    float getDuration() const { return _duration; }

    ~Animation3D() override;

protected:
    Animation3D() = default;

    std::unordered_map<std::string, BoneCurves*> _boneCurves;
    float _duration = 0.0f;
};

// The process-wide clip cache: entries are kept (retained once) for good.
class Animation3DCache {
public:
    static Animation3DCache* getInstance();

    Animation3D* getAnimation(const std::string& key) const;
    // Inserts and retains the clip unless the key is already there.
    void addAnimation(const std::string& key, Animation3D* animation);

private:
    Animation3DCache() = default;

    std::unordered_map<std::string, Animation3D*> _animations;
};

} // namespace engine
