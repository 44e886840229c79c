/*
 * Copies records, computes the change between two key frames, and files child records in
 * containers by name or by position. A derived copy runs its base copy first and then takes its
 * own fields only if the source turns out to be of its own kind. Named children are stored under
 * the name they carry when added, so the name has to be set before the add call.
 */
#include "engine/editor/armature/ArmatureDatas.h"

#include <cstring>

namespace editor {

namespace {

constexpr double kPi = 3.141592653589793;
// One full turn as the tween stores it (a float, slightly above 2 pi).
constexpr float kTurn = 6.2831855f;

// At most one step towards (-pi, pi] each way: a difference of 10 stays 3.717.
float limitedSkew(float skew) {
    if (double(skew) > kPi) {
        skew -= kTurn;
    }
    // This is a second test and not an else, because both can apply. The float nearest pi is
    // slightly above kPi in double: it first drops to about -3.1415927, falls below -kPi, and is
    // brought back to 3.1415927.
    if (double(skew) < -kPi) {
        skew += kTurn;
    }
    return skew;
}

} // namespace

void BaseData::copy(const BaseData* other) {
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotate = other->tweenRotate;
    hasColor = other->hasColor;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

// Each field of the sources is read before the same field here is written, so this record may
// itself be one of the two. zOrder and tweenRotate are not touched.
void BaseData::subtract(const BaseData* from, const BaseData* to, bool limit) {
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // Once hasColor is set here it stays set, since the other branch needs all three flags to be
    // false. Fading alpha from 255 to 0 stores -255.
    if (hasColor || from->hasColor || to->hasColor) {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        hasColor = true;
    } else {
        a = r = g = b = 0;
        hasColor = false;
    }

    if (limit) {
        skewX = limitedSkew(skewX);
        skewY = limitedSkew(skewY);
    }

    // Whole turns are added after the limit, which would otherwise take one off again. With a skew
    // difference of 0.2 and tweenRotate 1, skewX becomes about 6.483 and skewY about -6.083.
    if (to->tweenRotate != 0.0f) {
        const double turns = 2.0 * kPi * double(to->tweenRotate);
        skewX = float(double(skewX) + turns);
        skewY = float(double(skewY) - turns);
    }
}

void BaseData::setColor(const engine::Color4B& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

// The casts keep the value modulo 256, so this suits real colours and not differences from
// subtract: -55 would come out as 201.
engine::Color4B BaseData::getColor() {
    return engine::Color4B(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
}

void DisplayData::copy(const DisplayData* other) {
    displayName = other->displayName;
    displayType = other->displayType;
}

// A source of another kind gives only its name and type; the skin stays as it was.
void SpriteDisplayData::copy(const DisplayData* other) {
    DisplayData::copy(other);
    if (const auto* sprite = dynamic_cast<const SpriteDisplayData*>(other)) {
        skinData.copy(&sprite->skinData);
    }
}

void BoneData::addDisplayData(DisplayData* displayData) {
    displayDataList.pushBack(displayData);
}

DisplayData* BoneData::getDisplayData(int index) const {
    return displayDataList.at(index);
}

void ArmatureData::addBoneData(BoneData* boneData) {
    boneDataMap.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) const {
    return boneDataMap.at(boneName);
}

FrameData::FrameData() : blendFunc{1u, 0x303u} {}

FrameData::~FrameData() {
    delete[] easingParams;
}

// The self check protects the array, which would otherwise be freed before it is read. A source
// that is not a frame gives only its transform and colour. frameIndex and the event, movement and
// sound names are not copied.
void FrameData::copy(const BaseData* other) {
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    if (!frame || frame == this) {
        return;
    }
    displayIndex = frame->displayIndex;
    duration = frame->duration;
    tweenEasing = frame->tweenEasing;
    easingParamCount = frame->easingParamCount;
    blendFunc = frame->blendFunc;
    isTween = frame->isTween;

    delete[] easingParams;
    easingParams = nullptr;
    if (easingParamCount > 0 && frame->easingParams) {
        easingParams = new float[size_t(easingParamCount)];
        std::memcpy(easingParams, frame->easingParams, sizeof(float) * size_t(easingParamCount));
    } else {
        // Keeps count and pointer in step: a source with a count of 3 but no array is copied as a
        // count of 0.
        easingParamCount = 0;
    }
}

void MovementBoneData::addFrameData(FrameData* frameData) {
    frameList.pushBack(frameData);
}

FrameData* MovementBoneData::getFrameData(int index) const {
    return frameList.at(index);
}

void MovementData::addMovementBoneData(MovementBoneData* movBoneData) {
    movementBoneDataMap.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) const {
    return movementBoneDataMap.at(boneName);
}

// The name list can grow longer than the map: adding two movements called "run" gives two names
// but a getMovementCount of 1.
void AnimationData::addMovement(MovementData* movData) {
    movementDataMap.insert(movData->name, movData);
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) const {
    return movementDataMap.at(movementName);
}

void ContourData::addVertex(const engine::Vec2& vertex) {
    vertexList.push_back(vertex);
}

void TextureData::addContourData(ContourData* contourData) {
    contourDataList.pushBack(contourData);
}

ContourData* TextureData::getContourData(int index) const {
    return contourDataList.at(index);
}

} // namespace editor
