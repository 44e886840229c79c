#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/foundation/Value.h"

#include <cstdint>
#include <vector>

namespace engine {

class Animation;
class EventCustom;
class Node;
class SpriteFrame;

// User data of the event an Animate sends when it shows a frame that carries
// user info: the sprite and that frame's info.
struct FrameDisplayedEventInfo {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

// Plays a frame animation on a sprite over the animation's duration times its
// loops. Frames become due at fixed shares of a loop; each update shows every
// frame that has come due since the last one, keeping the sprite's blend
// function, and announces frames with user info through the custom event
// "EngAnimationFrameDisplayedNotification". When the animation asks for it,
// stopping puts back the frame the sprite had at start.
//
// The target must be a Sprite; on any other node the action shows nothing.
class Animate : public ActionInterval {
public:
    // Name of the custom event sent for frames with user info.
    static const char* const AnimationFrameDisplayedNotification;

    // A new autoreleased action, or null (with a log line) for a null animation.
    static Animate* create(Animation* animation);

    ~Animate() override;

    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    // Index of the frame shown last.
    int getCurrentFrameIndex() const { return _currFrameIndex; }

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate();
    // The split-time vector is owned: no copies.
    Animate(const Animate&) = delete;
    Animate& operator=(const Animate&) = delete;

    // Split times for the animation's frames as they are now.
    void computeSplitTimes();

    std::vector<float>* _splitTimes = nullptr;
    int32_t _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    int32_t _currFrameIndex = 0;
    uint32_t _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    FrameDisplayedEventInfo _frameDisplayedEventInfo;
    // Set once the "not a sprite" message has been written.
    bool _reportedBadTarget = false;
};

} // namespace engine
