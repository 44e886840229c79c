/*
 * Turns a movement's key frames into the pose one bone shows on each update. play stores a start
 * pose and the change towards an end pose, and updateHandler then runs two stages: a transition
 * from the current pose, and after it the movement itself. During the movement updateFrameData
 * picks the key frames around the play position and returns an eased fraction, which tweenNodeTo
 * applies to _from and _between. These two records are shared by all steps, so whatever setBetween
 * stored last decides the pose. init must succeed before play or updateHandler runs.
 */
#include "engine/editor/armature/Tween.h"

#include "engine/actions/Tween.h"
#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/Bone.h"
#include "engine/editor/armature/DisplayManager.h"
#include "engine/editor/armature/TransformUtils.h"

#include <cmath>
#include <new>

namespace editor {

namespace {

constexpr int kNoInterpolation = 10000;
constexpr double kHalfPi = 3.141592653589793 / 2.0;

// The easing curves read their parameters unchecked: the custom curve eight
// floats, the others at most one. A key frame that carries fewer gets the
// curve's defaults instead of a read past its array.
const float* easingParamsFor(const FrameData* frame, int easing) {
    const int needed = easing == int(engine::tweenfunc::CUSTOM_EASING) ? 8 : 1;
    return frame->easingParamCount >= needed ? frame->easingParams : nullptr;
}

bool atLeastVersion03(const Bone* bone) {
    // A missing link anywhere between the bone and its data counts as an older version, so play
    // then leaves the shown pose as it is.
    const Armature* armature = bone ? bone->getArmature() : nullptr;
    const ArmatureData* data = armature ? armature->getArmatureData() : nullptr;
    return data && data->dataVersion >= 0.3f;
}

} // namespace

Tween* Tween::create(Bone* bone) {
    auto* tween = new (std::nothrow) Tween();
    if (tween && tween->init(bone)) {
        tween->autorelease();
        return tween;
    }
    // A tween whose init failed has not been autoreleased, so it is deleted directly; the
    // destructor copes with records that are still null.
    delete tween;
    return nullptr;
}

Tween::Tween() = default;

Tween::~Tween() {
    // The two pose records are owned here. The bone, its tween data, the movement data and the
    // animation are held without a retain and have to outlive their use.
    if (_from) {
        _from->release();
    }
    if (_between) {
        _between->release();
    }
}

bool Tween::init(Bone* bone) {
    if (_from) {
        _from->release();
    }
    if (_between) {
        _between->release();
    }
    _from = new (std::nothrow) FrameData();
    _between = new (std::nothrow) FrameData();
    if (!_from || !_between) {
        return false;
    }
    _bone = bone;
    _tweenData = bone ? bone->getTweenData() : nullptr;
    if (_tweenData) {
        // A negative index means hidden, so the bone has no display until play or a key frame
        // names one.
        _tweenData->displayIndex = -1;
    }
    Armature* armature = bone ? bone->getArmature() : nullptr;
    _animation = armature ? armature->getAnimation() : nullptr;
    return true;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                 int tweenEasing) {
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    _loopType = loop ? TO_LOOP_FRONT : NO_LOOP;

    // A segment of length zero contains no play position, so the next updateFrameData is bound to
    // search again, starting from the first key frame.
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;

    // Compared before the new data is stored, since afterwards the two pointers would no longer
    // differ.
    const bool difMovement = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    // The controller only starts bones that have key frames; a bare call
    // without any leaves the pose as it is.
    if (!_movementBoneData || _movementBoneData->frameList.empty() || !_tweenData) {
        return;
    }
    _rawDuration = int(_movementBoneData->duration);

    FrameData* nextKeyFrame = _movementBoneData->getFrameData(0);
    _tweenData->displayIndex = nextKeyFrame->displayIndex;

    if (atLeastVersion03(_bone)) {
        // Key frames are relative to the rest pose; so becomes the pose shown.
        TransformUtils::nodeSub(*_tweenData, *_bone->getBoneData());
        // The subtraction leaves the scale as a difference, and adding 1 makes it a factor again:
        // a shown scale of 1.5 over a rest scale of 1 gives 0.5 and then 1.5.
        _tweenData->scaleX += 1.0f;
        _tweenData->scaleY += 1.0f;
    }

    if (_rawDuration == 0) {
        _loopType = SINGLE_FRAME;
        // The same frame at both ends means no change, so the bone takes the pose at once instead
        // of blending towards it.
        if (durationTo == 0) {
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
        // Clears what an earlier movement may have left: with kNoInterpolation still set,
        // updateHandler would not write the pose.
        _frameTweenEasing = 0;
    } else if (_movementBoneData->frameList.size() > 1) {
        // The bone's scale stretches the playing time: 20 frames at a scale of 1.5 become 30, cut
        // to whole frames.
        _durationTween = int(float(durationTween) * _movementBoneData->scale);
        if (loop && _movementBoneData->delay != 0.0f) {
            // The transition heads for the pose at the delayed starting point.
            setBetween(_tweenData, tweenNodeTo(updateFrameData(1.0f - _movementBoneData->delay), _between));
        } else if (!difMovement || durationTo == 0) {
            // Restarting the movement already in place, or asking for no transition, begins at the
            // first key frame rather than blending from the current pose.
            setBetween(nextKeyFrame, nextKeyFrame);
        } else {
            setBetween(_tweenData, nextKeyFrame);
        }
    }
    tweenNodeTo(0.0f);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::gotoFrame(frameIndex);
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    // The position is a fraction of the last frame index, as in updateFrameData: frame 5 of an
    // 11-frame movement gives 5 / 10 = 0.5.
    _currentPercent = float(_curFrameIndex) / (float(_rawDuration) - 1.0f);
    _currentFrame = float(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
    // gotoAndPlay clears the pause flag, so pausing has to come second.
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler() {
    if (_currentPercent >= 1.0f) {
        switch (_loopType) {
        case SINGLE_FRAME:
            _currentPercent = 1.0f;
            _isComplete = true;
            _isPlaying = false;
            break;
        case NO_LOOP:
            _loopType = PLAYED_OUT;
            // Without a movement length the tween ends together with its transition. Otherwise a
            // 10-frame transition that stands at 1.2 has run 2 frames too far, which in a 20-frame
            // movement is 0.2 * 10 / 20 = 0.1.
            if (_durationTween <= 0) {
                _currentPercent = 1.0f;
            } else {
                // The transition's overshoot is carried into the movement.
                _currentPercent = (_currentPercent - 1.0f) * float(_nextFrameIndex) / float(_durationTween);
            }
            if (_currentPercent >= 1.0f) {
                _currentPercent = 1.0f;
                _isComplete = true;
                _isPlaying = false;
                break;
            }
            _nextFrameIndex = _durationTween;
            _currentFrame = _currentPercent * float(_nextFrameIndex);
            _totalDuration = 0;
            _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        case TO_LOOP_FRONT:
            _loopType = LOOP_FRONT;
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            // A delayed bone enters its cycle part of the way through: with a delay of 0.25 and 40
            // frames it starts at frame 30, percent 0.75. Unlike the case above, the transition's
            // overshoot is dropped.
            if (_movementBoneData && _movementBoneData->delay != 0.0f) {
                _currentFrame = (1.0f - _movementBoneData->delay) * float(_nextFrameIndex);
                _currentPercent = _currentFrame / float(_nextFrameIndex);
            } else {
                _currentPercent = 0.0f;
                _currentFrame = 0.0f;
            }
            _totalDuration = 0;
            _betweenDuration = 0;
            _fromIndex = _toIndex = 0;
            break;
        case PLAYED_OUT:
            _currentPercent = 1.0f;
            _isComplete = true;
            _isPlaying = false;
            break;
        default:
            // The frame counter wraps, 23 of 20 becoming 3, but the percent stays at 1 or more for
            // this update and updateFrameData deals with it.
            _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
            break;
        }
    }

    if (_loopType < 0 && _currentPercent < 1.0f) {
        // Transitions ease out.
        _currentPercent = float(std::sin(double(_currentPercent) * kHalfPi));
    }

    float percent = _currentPercent;
    if (_loopType >= 0) {
        // Must run before the test below, because it also takes _frameTweenEasing over from the
        // key frame it finds.
        percent = updateFrameData(percent);
    }
    if (_frameTweenEasing != kNoInterpolation) {
        tweenNodeTo(percent);
    }
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit) {
    if (!from || !to) {
        return;
    }
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        // From hidden to shown: the bone appears in the target pose at once.
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        // Shown to hidden: the start pose is held, because the end pose subtracted from itself
        // leaves no change.
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }

    // A start frame that does not tween is copied whole into the tween data. The flag goes back to
    // true because play passes the tween data in as a start pose, and one without the flag would
    // freeze the transition.
    if (!from->isTween) {
        _tweenData->copy(from);
        _tweenData->isTween = true;
    }
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrameData) {
    if (!keyFrameData || !_bone) {
        return;
    }
    DisplayManager* displayManager = _bone->getDisplayManager();
    if (displayManager && !displayManager->isForceChangeDisplay()) {
        displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);
    }
    _tweenData->zOrder = keyFrameData->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrameData->blendFunc);

    Armature* childArmature = _bone->getChildArmature();
    // A key frame without a movement name leaves the child's current movement alone.
    if (childArmature && !keyFrameData->movementName.empty() && childArmature->getAnimation()) {
        childArmature->getAnimation()->play(keyFrameData->movementName, -1, -1);
    }
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
    if (!node) {
        node = _tweenData;
    }
    if (!_from->isTween) {
        percent = 0.0f;
    }
    // Each field is read before it is overwritten, which play relies on when it passes _between
    // itself as the node. From 10 with a change of 20, a percent of 0.25 gives 15.
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;

    if (_bone) {
        _bone->setTransformDirty(true);
    }
    if (_between->hasColor) {
        tweenColorTo(percent, node);
    }
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node) {
    // The change can be negative, so the sum is formed in float and then cut to an integer: 255
    // with a change of -100 at 0.333 gives 221.
    node->a = int(float(_from->a) + percent * float(_between->a));
    node->r = int(float(_from->r) + percent * float(_between->r));
    node->g = int(float(_from->g) + percent * float(_between->g));
    node->b = int(float(_from->b) + percent * float(_between->b));
    if (_bone) {
        _bone->updateColor();
    }
}

float Tween::updateFrameData(float currentPercent) {
    if (!_movementBoneData || _movementBoneData->frameList.empty()) {
        return currentPercent;
    }
    if (currentPercent > 1.0f && _movementBoneData->delay != 0.0f) {
        currentPercent = std::fmod(currentPercent, 1.0f);
    }

    // Frames count from 0, so 21 frames span 20 steps and a percent of 0.5 lies at time 10.
    const float playedTime = (float(_rawDuration) - 1.0f) * currentPercent;

    // A segment includes its start and excludes its end. While the time stays inside, the stored
    // pair is reused and the key frame's side effects do not run again.
    if (playedTime < float(_totalDuration) || playedTime >= float(_totalDuration + _betweenDuration)) {
        // The play position left the current segment: find it again.
        const engine::Vector<FrameData*>& frames = _movementBoneData->frameList;
        const int length = int(frames.size());
        FrameData* first = frames.at(0);
        FrameData* last = frames.at(length - 1);

        if (playedTime < float(first->frameIndex)) {
            setBetween(first, first);
            return _currentPercent;
        }
        if (playedTime >= float(last->frameIndex)) {
            // The first update at or past the last key frame still runs the search, so that this
            // frame takes effect and reports its event; later ones just hold its pose.
            if (_passLastFrame) {
                setBetween(last, last);
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        FrameData* from = nullptr;
        FrameData* to = nullptr;
        // Key frames out of order (a broken file) could keep the search
        // going round; a sound list is walked at most once.
        int steps = 0;
        do {
            // The search resumes where the previous segment ended and wraps after the last key
            // frame. With key frames at 0, 5 and 12, a time of 7 steps over 0 and stops at the
            // pair 5 and 12.
            _fromIndex = _toIndex;
            from = frames.at(_fromIndex);
            _totalDuration = from->frameIndex;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length) {
                _toIndex = 0;
            }
            to = frames.at(_toIndex);

            // Every key frame stepped over reports its event, in frame order.
            if (!from->eventName.empty() && _animation && !_animation->isIgnoreFrameEvent()) {
                _animation->frameEvent(_bone, from->eventName, from->frameIndex, int(playedTime));
            }
            // Stops at the last key frame, whose successor is the wrapped first one; the range
            // test of the loop cannot hold for that pair.
            if (playedTime == float(from->frameIndex) || (_passLastFrame && _fromIndex == length - 1)) {
                break;
            }
        } while ((playedTime < float(from->frameIndex) || playedTime >= float(to->frameIndex)) &&
                 ++steps <= 2 * length);

        _betweenDuration = to->frameIndex - from->frameIndex;
        _frameTweenEasing = from->tweenEasing;
        setBetween(from, to, false);
    }

    // A single key frame is its own successor, which gives a length of zero and would divide by
    // it. Time 7 between 5 and 12 gives 2 / 7.
    currentPercent = _betweenDuration == 0 ? 0.0f : (playedTime - float(_totalDuration)) / float(_betweenDuration);

    // An easing of 0 on the key frame falls back to the one passed to play.
    const int easing = _frameTweenEasing != 0 ? _frameTweenEasing : _tweenEasing;
    if (easing != 0 && easing != kNoInterpolation && !_passLastFrame) {
        currentPercent = engine::tweenfunc::tweenTo(currentPercent, easing, easingParamsFor(_from, easing));
    }
    return currentPercent;
}

} // namespace editor
