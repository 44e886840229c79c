#pragma once

// The records an armature data file describes: bones with their rest poses
// and displays, movements with one key-frame list per bone, and texture
// regions with their collision contours. The file decoders fill them, the
// data manager keeps them by name, and the armature runtime reads them.
// Depends on: the foundation's reference counting and retaining containers.

#include "engine/foundation/Map.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Vec2.h"

#include <memory>
#include <string>
#include <vector>

namespace editor {

// Transform and colour of a bone, a key frame or a sprite skin. The colour
// fields are ints: subtract stores differences in them, which may be negative.
class BaseData : public engine::Ref {
public:

    BaseData() = default;
    ~BaseData() override = default;

    virtual void copy(const BaseData* other);
    // This record becomes the change from `from` to `to` (see the .cpp).
    virtual void subtract(const BaseData* from, const BaseData* to, bool limit);
    virtual void setColor(const engine::Color4B& color);
    virtual engine::Color4B getColor();

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float tweenRotate = 0.0f;
    bool hasColor = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

enum DisplayType {
    CS_DISPLAY_SPRITE = 0,
    CS_DISPLAY_ARMATURE = 1,
    CS_DISPLAY_PARTICLE = 2,
    CS_DISPLAY_MAX = 3,
};

// One way of drawing a bone.
class DisplayData : public engine::Ref {
public:

    DisplayData() = default;
    ~DisplayData() override = default;

    virtual void copy(const DisplayData* other);

    int displayType = CS_DISPLAY_MAX;
    std::string displayName;
};

class SpriteDisplayData : public DisplayData {
public:

    SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }
    void copy(const DisplayData* other) override;

    // The sprite's transform inside its bone.
    BaseData skinData;
};

class ArmatureDisplayData : public DisplayData {
public:
    ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }
};

class ParticleDisplayData : public DisplayData {
public:
    ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }
};

// A bone in its rest pose.
class BoneData : public BaseData {
public:

    virtual bool init() { return true; }
    void addDisplayData(DisplayData* displayData);
    // Null when index is outside the list.
    DisplayData* getDisplayData(int index) const;

    std::string name;
    std::string parentName;
    engine::Vector<DisplayData*> displayDataList;
};

class ArmatureData : public engine::Ref {
public:

    bool init() { return true; }
    // Replaces (and releases) an older bone of the same name.
    void addBoneData(BoneData* boneData);
    BoneData* getBoneData(const std::string& boneName) const;

    std::string name;
    engine::Map<std::string, BoneData*> boneDataMap;
    float dataVersion = 0.1f;
};

// One key frame of one bone.
class FrameData : public BaseData {
public:

    FrameData();
    ~FrameData() override;

    void copy(const BaseData* other) override;

    int frameIndex = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamCount = 0;
    // easingParamCount floats, or null.
    float* easingParams = nullptr;
    bool isTween = true;
    int displayIndex = 0;
    engine::BlendFunc blendFunc;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

// The key frames of one bone in one movement.
class MovementBoneData : public engine::Ref {
public:

    virtual bool init() { return true; }
    void addFrameData(FrameData* frameData);
    // Null when index is outside the list.
    FrameData* getFrameData(int index) const;

    float delay = 0.0f;
    float scale = 1.0f;
    float duration = 0.0f;
    std::string name;
    engine::Vector<FrameData*> frameList;
};

// One movement (animation) of an armature.
class MovementData : public engine::Ref {
public:

    void addMovementBoneData(MovementBoneData* movBoneData);
    MovementBoneData* getMovementBoneData(const std::string& boneName) const;

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    engine::Map<std::string, MovementBoneData*> movementBoneDataMap;
};

// All movements of one armature.
class AnimationData : public engine::Ref {
public:

    // Keeps the latest movement of a name; the name is listed on every add.
    void addMovement(MovementData* movData);
    MovementData* getMovement(const std::string& movementName) const;
    ssize_t getMovementCount() const { return movementDataMap.size(); }

    std::string name;
    engine::Map<std::string, MovementData*> movementDataMap;
    std::vector<std::string> movementNames;
};

// The polygon of one collision body.
class ContourData : public engine::Ref {
public:

    virtual bool init() { return true; }
    virtual void addVertex(const engine::Vec2& vertex);

    std::vector<engine::Vec2> vertexList;
};

// One region of a texture atlas.
class TextureData : public engine::Ref {
public:

    virtual bool init() { return true; }
    void addContourData(ContourData* contourData);
    ContourData* getContourData(int index) const;

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    engine::Vector<ContourData*> contourDataList;
};

} // namespace editor
