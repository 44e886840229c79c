/*
 * Builds frame animations and keeps their timing. An animation holds a list of frames, each with a
 * length in delay units, and a running total of those units, from which the duration of a pass is
 * computed. The total is updated wherever frames are added, so the list and the total must change
 * together. The static create functions and the clones return autoreleased objects, which a caller
 * must retain to keep.
 */
#include "engine/scene/Animation.h"

#include "engine/scene/SpriteFrame.h"

#include <new>

namespace engine {

// ---------------------------------------------------------------------------
// AnimationFrame

AnimationFrame::AnimationFrame() = default;

// Gives back the reference taken in setSpriteFrame; the pointer is null if no sprite frame was
// set.
AnimationFrame::~AnimationFrame() {
    if (_spriteFrame) {
        _spriteFrame->release();
        _spriteFrame = nullptr;
    }
}

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    AnimationFrame* frame = new (std::nothrow) AnimationFrame();
    if (frame && frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo)) {
        frame->autorelease();
        return frame;
    }
    // Reached with null when the allocation failed, where delete does nothing.
    delete frame;
    return nullptr;
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits,
                                         const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    // Skips the copy when the caller passes this frame's own map, as from getUserInfo().
    if (&userInfo != &_userInfo) {
        _userInfo = userInfo;
    }
    return true;
}

// Retains before releasing, so that setting the frame already held is harmless: a count of 1 goes
// to 2 and back to 1, where the reverse order would destroy it at 0. Null just drops the current
// frame.
void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    if (frame) {
        frame->retain();
    }
    if (_spriteFrame) {
        _spriteFrame->release();
    }
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    AnimationFrame* copy = new (std::nothrow) AnimationFrame();
    if (!copy) {
        return nullptr;
    }
    // A null sprite frame stays null in the copy.
    copy->initWithSpriteFrame(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
    copy->autorelease();
    return copy;
}

// ---------------------------------------------------------------------------
// Animation

Animation::Animation() = default;

// _frames releases the frames.
Animation::~Animation() = default;

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                                             unsigned int loops) {
    Animation* animation = new (std::nothrow) Animation();
    if (animation && animation->initWithSpriteFrames(frames, delay, loops)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    Animation* animation = new (std::nothrow) Animation();
    if (animation && animation->initWithAnimationFrames(frames, delayPerUnit, loops)) {
        animation->autorelease();
        return animation;
    }
    delete animation;
    return nullptr;
}

// Appends through addSpriteFrame, which also counts the units: three sprite frames with a delay of
// 0.2 give 3 units and 0.6 seconds.
bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* spriteFrame : frames) {
        addSpriteFrame(spriteFrame);
    }
    return true;
}

// Replaces the list but adds to the total, so it relies on the total being 0, as in a new
// animation.
bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    for (AnimationFrame* frame : _frames) {
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame) {
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
    // Leaving before both updates keeps the total in step with the list.
    if (!frame) {
        return;
    }
    _frames.pushBack(frame);
    _totalDelayUnits += 1.0f;
}

// Frames of 1, 2 and 0.5 units at 0.1 seconds per unit give 3.5 x 0.1 = 0.35 seconds. Loops are
// not counted.
float Animation::getDuration() const {
    return _totalDelayUnits * _delayPerUnit;
}

Animation* Animation::clone() const {
    Animation* copy = new (std::nothrow) Animation();
    if (!copy) {
        return nullptr;
    }
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    // The init call doesn't take this flag, so it is carried over separately.
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

} // namespace engine
