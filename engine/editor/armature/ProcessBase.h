#pragma once

// The frame clock shared by an armature's animation controller and by every
// bone's tween: elapsed seconds become a frame position and the fraction of
// the current phase (the transition into a movement, then the movement once
// or looping), and a subclass's handler decides what the end of a phase does.
// Time counts in frames of 1/60 s.

#include "engine/foundation/Ref.h"

namespace editor {

enum AnimationLoopType {
    SINGLE_FRAME = -4,
    NO_LOOP = -3,
    TO_LOOP_FRONT = -2,
    TO_LOOP_BACK = -1,
    LOOP_FRONT = 0,
    LOOP_BACK = 1,
    PLAYED_OUT = 2,
};

class ProcessBase : public engine::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    // Starts the transition phase of durationTo frames; subclasses use the rest.
    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // Advances by dt seconds; an update of more than one second is dropped.
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();

    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }

    int getLoopType() const { return _loopType; }
    float getCurrentFrame() const { return _currentFrame; }
    int getNextFrameIndex() const { return _nextFrameIndex; }
    int getDurationTween() const { return _durationTween; }

    // Skips the transition and places the clock on frameIndex.
    virtual void gotoFrame(int frameIndex);
    // What the end of a phase does; nothing here.
    virtual void updateHandler() {}

protected:

    float _processScale = 1.0f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    int _loopType = LOOP_BACK;
    int _tweenEasing = 0;
    float _animationInterval = 1.0f / 60.0f;
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
};

} // namespace editor
