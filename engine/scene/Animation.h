#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/foundation/Vector.h"

#include <cstdint>

namespace engine {

class SpriteFrame;

// One picture of a frame animation: a sprite frame shown for a number of
// delay units. A frame with user info makes the animate action announce it
// when it is shown.
class AnimationFrame : public Ref, public Clonable {
public:
    // An autoreleased frame; null only when out of memory.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    // An autoreleased copy holding a clone of the sprite frame.
    AnimationFrame* clone() const override;

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame and releases the old one.
    void setSpriteFrame(SpriteFrame* frame);

    float getDelayUnits() const { return _delayUnits; }

    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }

protected:
    AnimationFrame();

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

// A list of animation frames played in order, each lasting its delay units
// times the delay per unit (seconds), repeated a number of loops.
class Animation : public Ref, public Clonable {
public:
    // Each sprite frame lasts one delay unit of delay seconds.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    // The frames are shared, not copied.
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops = 1);

    ~Animation() override;

    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                 unsigned int loops);

    // Appends a frame of one delay unit.
    void addSpriteFrame(SpriteFrame* frame);

    // An autoreleased animation sharing this one's animation frames.
    Animation* clone() const override;

    // Seconds of one pass: total delay units x delay per unit.
    float getDuration() const;

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    unsigned int getLoops() const { return _loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

protected:
    Animation();

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    uint32_t _loops = 0;
};

} // namespace engine
