/*
 * Drives the movements of one armature, using its own clock together with the tweens of the
 * animated bones. Starting a movement picks its durations and loop type, rebuilds the list of
 * active tweens and applies the first pose; updates then advance the clock and those tweens. When
 * the clock's percent reaches 1, the loop type decides whether the movement begins, repeats or
 * completes, and a completion starts the next entry of a movement list. Events go into two queues
 * on the way and reach the callbacks after the tweens have advanced. An armature and animation
 * data must be set before a movement can start.
 */
#include "engine/editor/armature/ArmatureAnimation.h"

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/Bone.h"
#include "engine/editor/armature/DisplayManager.h"
#include "engine/editor/armature/Tween.h"
#include "engine/foundation/Log.h"

#include <cmath>

namespace editor {

ArmatureAnimation::~ArmatureAnimation() {
    // The animation data and the user object are the two references the setters retain; the
    // armature and the event targets are held as plain pointers.
    if (_animationData) {
        _animationData->release();
    }
    if (_userObject) {
        _userObject->release();
    }
}

bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::pause() {
    for (Tween* tween : _tweenList) {
        tween->pause();
    }
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweenList) {
        tween->resume();
    }
    ProcessBase::resume();
}

void ArmatureAnimation::stop() {
    for (Tween* tween : _tweenList) {
        tween->stop();
    }
    // With the list empty, later updates, pauses and resumes reach no tween until play fills it
    // again.
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == _speedScale) {
        return;
    }
    _speedScale = speedScale;
    // A speed scale of 2 with a movement scale of 0.5 gives a process scale of 1. Without a
    // current movement the speed scale is used alone, and play multiplies in the movement's scale
    // later.
    _processScale = _movementData ? _speedScale * _movementData->scale : _speedScale;
    if (!_armature) {
        return;
    }
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        bone->getTween()->setProcessScale(_processScale);
        if (Armature* child = bone->getChildArmature()) {
            // The child gets the combined scale as its speed scale and multiplies its own
            // movement's scale on top, so speeds compound down nested armatures.
            child->getAnimation()->setSpeedScale(_processScale);
        }
    }
}

void ArmatureAnimation::setAnimationData(AnimationData* animationData) {
    if (_animationData == animationData) {
        return;
    }
    if (animationData) {
        animationData->retain();
    }
    if (_animationData) {
        _animationData->release();
    }
    _animationData = animationData;
}

void ArmatureAnimation::setUserObject(engine::Ref* userObject) {
    // Retaining the new object before releasing the old one keeps it alive when both are the same
    // object.
    if (userObject) {
        userObject->retain();
    }
    if (_userObject) {
        _userObject->release();
    }
    _userObject = userObject;
}

std::string ArmatureAnimation::getCurrentMovementID() const {
    return _movementID;
}

ssize_t ArmatureAnimation::getMovementCount() const {
    return _animationData ? _animationData->getMovementCount() : 0;
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    if (animationName.empty() || !_animationData || !_armature) {
        return;
    }
    _movementData = _animationData->getMovement(animationName);
    if (!_movementData) {
        return;
    }
    _rawDuration = _movementData->duration;
    _movementID = animationName;
    _processScale = _speedScale * _movementData->scale;

    // Only -1 selects the movement's own transition length; 0 is passed on as given.
    durationTo = durationTo == -1 ? _movementData->durationTo : durationTo;
    // A tween length of 0 means one tick per raw frame: a movement of 40 frames then runs for 40.
    const int durationTween = _movementData->durationTween == 0 ? _rawDuration : _movementData->durationTween;
    const int tweenEasing = _movementData->tweenEasing;
    loop = loop < 0 ? int(_movementData->loop) : loop;

    // A direct play leaves the movement list. updateMovementList sets the flag again after its own
    // call to play.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    // A movement of duration 0 goes straight to SINGLE_FRAME, so it reports COMPLETE without a
    // START. The others begin in a state that stands for the transition into the movement.
    if (_rawDuration == 0) {
        _loopType = SINGLE_FRAME;
    } else {
        _loopType = loop ? TO_LOOP_FRONT : NO_LOOP;
        _durationTween = durationTween;
    }

    _tweenList.clear();
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* movementBoneData = _movementData->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        // Only bones with at least one key frame join the tween list. A bone flagged to ignore
        // movement data falls through both branches, so its display and tween stay as they were.
        if (movementBoneData && !movementBoneData->frameList.empty()) {
            _tweenList.push_back(tween);
            movementBoneData->duration = float(_movementData->duration);
            tween->play(movementBoneData, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (Armature* child = bone->getChildArmature()) {
                child->getAnimation()->setSpeedScale(_processScale);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            // A bone the movement does not animate is hidden and keeps its last pose.
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // The first pose shows at once.
    _armature->update(0.0f);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    const std::vector<std::string>* names = _animationData ? &_animationData->movementNames : nullptr;
    // The negative test comes before the cast, which would turn -1 into a huge unsigned index.
    if (!names || animationIndex < 0 || size_t(animationIndex) >= names->size()) {
        engine::log("ArmatureAnimation: no movement %d to play", animationIndex);
        return;
    }
    play((*names)[size_t(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
    // An empty list has nothing to play, looping or not.
    if (movementNames.empty()) {
        return;
    }
    _movementList = movementNames;
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    // Must be set before updateMovementList, which returns at once while it is false.
    _onMovementList = true;
    _movementIndex = 0;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    const std::vector<std::string>* names = _animationData ? &_animationData->movementNames : nullptr;
    std::vector<std::string> movementNames;
    for (int index : movementIndexes) {
        if (!names || index < 0 || size_t(index) >= names->size()) {
            engine::log("ArmatureAnimation: no movement %d to play", index);
            // One bad index refuses the whole list before any state changes, so the current
            // movement goes on.
            return;
        }
        movementNames.push_back((*names)[size_t(index)]);
    }
    playWithNames(movementNames, durationTo, loop);
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!_movementData || frameIndex < 0 || frameIndex >= _movementData->duration) {
        return;
    }
    // The caller's setting is put back at the end; in between, the tweens jump and the armature
    // updates with frame events ignored.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;

    _isPlaying = true;
    _isComplete = _isPause = false;

    ProcessBase::gotoFrame(frameIndex);
    // The divisor is the last frame's index: in a movement of 11 frames, a _curFrameIndex of 5
    // gives 0.5 and 10 gives 1.
    _currentPercent = float(_curFrameIndex) / (float(_movementData->duration) - 1.0f);
    _currentFrame = float(_nextFrameIndex) * _currentPercent;

    for (Tween* tween : _tweenList) {
        tween->gotoAndPlay(frameIndex);
    }
    _armature->update(0.0f);
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    // Pausing comes second because gotoAndPlay clears the pause flag. A frame outside the movement
    // is ignored there, but the pause still takes effect.
    pause();
}

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);
    // Queued callbacks wait until this loop is over, since a callback may call play or stop, and
    // both change _tweenList.
    for (Tween* tween : _tweenList) {
        tween->update(dt);
    }

    if ((!_frameEventQueue.empty() || !_movementEventQueue.empty()) && _armature) {
        // Lives to the end of the frame whatever the callbacks do.
        _armature->retain();
        _armature->autorelease();
    }

    while (!_frameEventQueue.empty()) {
        // The event leaves the queue before its callback runs, so an update nested inside the
        // callback cannot deliver it twice. Events of this kind that a callback adds are delivered
        // by the same loop.
        std::unique_ptr<FrameEvent> event = std::move(_frameEventQueue.front());
        _frameEventQueue.pop_front();
        _ignoreFrameEvent = true;
        if (_frameEventTarget && _frameEventCallFunc) {
            (_frameEventTarget->*_frameEventCallFunc)(event->bone, event->frameEventName, event->originFrameIndex,
                                                      event->currentFrameIndex);
        }
        if (_frameEventListener) {
            _frameEventListener(event->bone, event->frameEventName, event->originFrameIndex,
                                event->currentFrameIndex);
        }
        _ignoreFrameEvent = false;
    }

    while (!_movementEventQueue.empty()) {
        std::unique_ptr<MovementEvent> event = std::move(_movementEventQueue.front());
        _movementEventQueue.pop_front();
        if (_movementEventTarget && _movementEventCallFunc) {
            (_movementEventTarget->*_movementEventCallFunc)(event->armature, event->movementType,
                                                            event->movementID);
        }
        if (_movementEventListener) {
            _movementEventListener(event->armature, event->movementType, event->movementID);
        }
    }
}

void ArmatureAnimation::updateHandler() {
    if (_currentPercent < 1.0f) {
        return;
    }
    switch (_loopType) {
    case NO_LOOP:
        _loopType = PLAYED_OUT;
        // The time past the transition's end carries over into the movement. At percent 1.2 of a
        // 10-frame transition, 2 frames are left over; with a tween length of 40 the movement
        // starts at percent 0.05.
        _currentFrame = (_currentPercent - 1.0f) * float(_nextFrameIndex);
        _currentPercent = _currentFrame / float(_durationTween);
        if (_currentPercent >= 1.0f) {
            // Ends on a later update.
            break;
        }
        _nextFrameIndex = _durationTween;
        movementEvent(_armature, START, _movementID);
        break;
    case PLAYED_OUT:
    case SINGLE_FRAME:
        _currentPercent = 1.0f;
        _isComplete = true;
        _isPlaying = false;
        // Queued before the list advances, because play replaces _movementID with the next
        // movement's name.
        movementEvent(_armature, COMPLETE, _movementID);
        updateMovementList();
        break;
    case TO_LOOP_FRONT:
        _loopType = LOOP_FRONT;
        _currentPercent = std::fmod(_currentPercent, 1.0f);
        // A transition of 0 frames starts the loop at frame 0, as fmod by zero would give NaN.
        _currentFrame = _nextFrameIndex == 0 ? 0.0f : std::fmod(_currentFrame, float(_nextFrameIndex));
        _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
        movementEvent(_armature, START, _movementID);
        break;
    default:
        // Frame 43 of 40 wraps to 3. Frame 85 wraps to 5 and still queues a single LOOP_COMPLETE,
        // however many rounds were passed.
        _currentFrame = std::fmod(_currentFrame, float(_nextFrameIndex));
        movementEvent(_armature, LOOP_COMPLETE, _movementID);
        break;
    }
}

void ArmatureAnimation::updateMovementList() {
    if (!_onMovementList || _movementList.empty()) {
        return;
    }
    if (_movementListLoop) {
        // The loop argument of 0 makes the movement end in COMPLETE, which is what brings control
        // back here. A looping list of three plays entries 0, 1, 2, then 0 again.
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        ++_movementIndex;
        if (_movementIndex >= _movementList.size()) {
            _movementIndex = 0;
        }
    } else if (_movementIndex < _movementList.size()) {
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        ++_movementIndex;
    }
    // play has just cleared this flag; without setting it again the list would stop after one
    // entry.
    _onMovementList = true;
}

void ArmatureAnimation::setMovementEventCallFunc(engine::Ref* target, SEL_MovementEventCallFunc callFunc) {
    _movementEventTarget = target;
    _movementEventCallFunc = callFunc;
}

void ArmatureAnimation::setFrameEventCallFunc(engine::Ref* target, SEL_FrameEventCallFunc callFunc) {
    _frameEventTarget = target;
    _frameEventCallFunc = callFunc;
}

void ArmatureAnimation::setMovementEventCallFunc(
    std::function<void(Armature*, MovementEventType, const std::string&)> listener) {
    // Independent of the target and member function pair: when both are set, both receive the
    // event, the target first.
    _movementEventListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(std::function<void(Bone*, const std::string&, int, int)> listener) {
    _frameEventListener = std::move(listener);
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType,
                                      const std::string& movementID) {
    // With nobody listening nothing is queued, so a listener set later gets no backlog. Delivery
    // tests again, and an event whose listener was removed meanwhile is dropped.
    if ((_movementEventTarget && _movementEventCallFunc) || _movementEventListener) {
        auto event = std::make_unique<MovementEvent>();
        event->armature = armature;
        event->movementType = movementType;
        // The name is copied, so the event still reports the right movement after another play.
        event->movementID = movementID;
        _movementEventQueue.push_back(std::move(event));
    }
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    if ((_frameEventTarget && _frameEventCallFunc) || _frameEventListener) {
        auto event = std::make_unique<FrameEvent>();
        event->bone = bone;
        event->frameEventName = frameEventName;
        event->originFrameIndex = originFrameIndex;
        event->currentFrameIndex = currentFrameIndex;
        _frameEventQueue.push_back(std::move(event));
    }
}

} // namespace editor
