#include "engine/editor/armature/ProcessBase.h"

#include <cmath>

namespace editor {

void ProcessBase::play(int durationTo, int durationTween, int loop, int tweenEasing) {
    (void)durationTween;
    (void)loop;
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0.0f;
    // The first phase is the transition.
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop() {
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt) {
    if (_isComplete || _isPause) {
        return;
    }
    // A zero-length movement holds its first frame; a hitch of more than a
    // second would jump the animation, so it is dropped.
    if (_rawDuration <= 0 || dt > 1.0f) {
        return;
    }
    if (_nextFrameIndex <= 0) {
        _currentPercent = 1.0f;
        _currentFrame = 0.0f;
    } else {
        _currentFrame += _processScale * (dt / _animationInterval);
        // Taken before wrapping, so that it reaches 1 on the update that ends the phase.
        _currentPercent = _currentFrame / float(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
    }
    updateHandler();
}

int ProcessBase::getCurrentFrameIndex() {
    _curFrameIndex = int(_currentPercent * float(_rawDuration - 1));
    return _curFrameIndex;
}

void ProcessBase::gotoFrame(int frameIndex) {
    if (_loopType == NO_LOOP) {
        _loopType = PLAYED_OUT;
    } else if (_loopType == TO_LOOP_FRONT) {
        _loopType = LOOP_FRONT;
    }
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

} // namespace editor
