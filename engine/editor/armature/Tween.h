#pragma once

// One bone's share of a movement: finds the pair of key frames around the
// play position, eases between them and writes the pose into the bone's
// tween data. Reaching a key frame switches the bone's display, z-order and
// blend function, starts a movement on a child armature and reports the
// frame's event to the animation controller.

#include "engine/editor/armature/ProcessBase.h"


namespace editor {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

class Tween : public ProcessBase {
public:
    // Autoreleased; null when init fails.
    static Tween* create(Bone* bone);

    Tween();
    ~Tween() override;

    virtual bool init(Bone* bone);
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    // Jumps to frameIndex of the movement, skipping the transition.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual void setMovementBoneData(MovementBoneData* data) { _movementBoneData = data; }
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

    void updateHandler() override;

protected:
    using ProcessBase::play;

    // The eased fraction of the current segment for a fraction of the movement.
    virtual float updateFrameData(float currentPercent);
    // from becomes the start pose and between the change to the end pose;
    // limit turns skews the short way round.
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    // Writes from + percent * between into node (the bone's tween data when null).
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    virtual void arriveKeyFrame(FrameData* keyFrameData);

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Bone* _bone = nullptr;
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passLastFrame = false;
};

} // namespace editor
