/*
 * Plays an animation on a sprite by turning the action's completion fraction into frame changes.
 * Initialising takes a reference to the animation and works out at which fraction of a loop each
 * frame is due; starting resets the progress and may keep the sprite's current frame. Updates then
 * show the frames that have come due, moving a cursor that goes back to the first frame at a new
 * loop, and stopping can put the kept frame back.
 */
#include "engine/actions/ActionAnimate.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Animation.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

const char* const Animate::AnimationFrameDisplayedNotification = "EngAnimationFrameDisplayedNotification";

Animate::Animate() : _splitTimes(new std::vector<float>()) {}

Animate::~Animate() {
    if (_animation) {
        _animation->release();
        _animation = nullptr;
    }
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (_frameDisplayedEvent) {
        _frameDisplayedEvent->release();
        _frameDisplayedEvent = nullptr;
    }
    delete _splitTimes;
    _splitTimes = nullptr;
}

Animate* Animate::create(Animation* animation) {
    Animate* animate = new (std::nothrow) Animate();
    if (animate && animate->initWithAnimation(animation)) {
        animate->autorelease();
        return animate;
    }
    delete animate;
    return nullptr;
}

bool Animate::initWithAnimation(Animation* animation) {
    if (animation == nullptr) {
        log("Animate::initWithAnimation: argument Animation must be non-nullptr");
        return false;
    }

    const float singleDuration = animation->getDuration();
    // The action lasts for all the loops together: an animation of 0.5 seconds with 4 loops gives
    // 2 seconds.
    if (!ActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()))) {
        return false;
    }

    _nextFrame = 0;
    // Retaining before the old reference is released keeps the animation alive when it is the one
    // already held.
    animation->retain();
    if (_animation) {
        _animation->release();
    }
    _animation = animation;
    if (_origFrame) {
        _origFrame->release();
    }
    _origFrame = nullptr;
    _executedLoops = 0;

    computeSplitTimes();
    return true;
}

// Stores the fraction of one loop at which each frame starts, from the delay units before it.
// Frames of 1, 2 and 1 units, 4 in total, give 0, 0.25 and 0.75; the loop's duration cancels out.
void Animate::computeSplitTimes() {
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const float singleDuration = _animation->getDuration();
    const float totalUnits = _animation->getTotalDelayUnits();

    _splitTimes->clear();
    _splitTimes->reserve(static_cast<size_t>(frames.size()));
    float accumUnits = 0.0f;
    for (AnimationFrame* frame : frames) {
        // A loop of no length (no delay, or frames of no units) shows every
        // frame at once, rather than dividing by zero.
        float split = 0.0f;
        if (singleDuration != 0.0f && totalUnits != 0.0f) {
            split = (accumUnits * (singleDuration / totalUnits)) / singleDuration;
        }
        _splitTimes->push_back(split);
        accumUnits += frame->getDelayUnits();
    }
}

// The copy plays its own clone of the animation and starts with no progress.
Animate* Animate::clone() const {
    return _animation ? Animate::create(_animation->clone()) : nullptr;
}

// Builds a new animation from clones of the frames, last to first. A null frame or a failed clone
// ends the copying, and the frames gathered so far are used.
Animate* Animate::reverse() const {
    if (!_animation) {
        return nullptr;
    }
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        AnimationFrame* frame = *it;
        if (!frame) {
            break;
        }
        AnimationFrame* copy = frame->clone();
        if (!copy) {
            break;
        }
        reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation) {
        return nullptr;
    }
    // Set apart because the create call above is not given this flag.
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (!sprite && !_reportedBadTarget) {
        _reportedBadTarget = true;
        log("Animate::startWithTarget error: target is not a Sprite, nothing is animated");
    }

    // A frame kept from an earlier run is dropped, so that a restart restores what the sprite
    // shows now.
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (sprite && _animation->getRestoreOriginalFrame()) {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame) {
            _origFrame->retain();
        }
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite && _animation->getRestoreOriginalFrame() && _origFrame) {
        // The blend function is read first and put back afterwards, so that changing the frame
        // leaves it as it was.
        const BlendFunc blend = sprite->getBlendFunc();
        sprite->setSpriteFrame(_origFrame);
        sprite->setBlendFunc(blend);
    }
    // Comes last because stopping clears the target, which the restore above needs.
    ActionInterval::stop();
}

void Animate::update(float t) {
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite) {
        return;
    }

    // Maps the whole action's fraction to a position within one loop: with 3 loops, 0.5 becomes
    // 1.5, which is loop 1 at fraction 0.5. A value of 1 is not wrapped to 0, so the final update
    // still reaches the last frames.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        const auto loopNumber = static_cast<uint32_t>(t);
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    // Frames added to the animation after this action was made have no split
    // time: they are not shown.
    const auto count =
        static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(frames.size()), _splitTimes->size()));

    // One update shows every frame due since the last, in order, so a long step skips no frame's
    // event. With splits 0, 0.25 and 0.75 and t at 0.5, frames 0 and 1 are set and frame 2 waits.
    for (int32_t i = _nextFrame; i < count; ++i) {
        if ((*_splitTimes)[static_cast<size_t>(i)] > t) {
            break;
        }

        AnimationFrame* frame = frames.at(i);
        _currFrameIndex = i;
        if (SpriteFrame* spriteFrame = frame->getSpriteFrame()) {
            const BlendFunc blend = sprite->getBlendFunc();
            sprite->setSpriteFrame(spriteFrame);
            sprite->setBlendFunc(blend);
        } else {
            log("Animate::update error: frame %d of the animation has no sprite frame, skipped", i);
        }

        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            // The event is made at the first frame carrying user info and reused for later ones.
            if (!_frameDisplayedEvent) {
                _frameDisplayedEvent = new (std::nothrow) EventCustom(AnimationFrameDisplayedNotification);
            }
            EventDispatcher* dispatcher = startedEngineServices().eventDispatcher;
            if (_frameDisplayedEvent && dispatcher) {
                _frameDisplayedEventInfo.target = _target;
                // Points at the frame's own map, without a copy.
                _frameDisplayedEventInfo.userInfo = &userInfo;
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                dispatcher->dispatchEvent(_frameDisplayedEvent);
            }
        }
        _nextFrame = i + 1;

        // A listener may have stopped this action: then the sprite is no longer ours to change.
        if (_target != sprite) {
            break;
        }
    }
}

} // namespace engine
