#pragma once

#include "engine/actions/Action.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cstdint>

namespace engine {

// An action spread over a duration. Each step turns the frame's delta time
// into a completion fraction from 0 to 1 and hands it to update:
//   - the first step after a start ignores its dt and shows fraction 0;
//   - the fraction is elapsed / duration, kept within [0, 1] (0/0 counts as 1);
//   - the action is done once elapsed reaches the duration.
// A zero duration therefore finishes on its first step with update(1).
class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    float getElapsed() const { return _elapsed; }

    // Stores the duration as given (0 and negative values included) and
    // resets the clock. Every subclass's initialiser calls it.
    bool initWithDuration(float d);

protected:
    ActionInterval() = default;

    // With a tracking script engine installed, offers the fraction t meant for
    // action's update to it first; true when the engine took it.
    bool sendUpdateEventToScript(Action* action, float* t);

    float _elapsed = 0.0f;
    bool _firstTick = true;
    bool _done = false;
};

// An empty action of no duration; fills the second place of one-action
// sequences and spawns.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float time) override;

protected:
    ExtraAction() = default;
};

// Waits for its duration and changes nothing.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float time) override;

protected:
    DelayTime() = default;
};

// Moves the node by a delta. Moves stack: whatever else moved the node since
// the last update (another move, the game) is carried along.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    MoveBy() = default;
    bool initWithDuration(float duration, const Vec3& deltaPosition);

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves the node to a position; the delta is taken from where the node is at start.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // A move to a place has no way back: null.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;
    bool initWithDuration(float duration, const Vec3& position);

    Vec3 _endPosition;
};

// Parabolic jumps along a delta; each jump takes 1/jumps of the duration.
// Only its JumpTo form is made.
class JumpBy : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    JumpBy() = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int32_t _jumps = 0;
    Vec2 _previousPos;
};

class JumpTo : public JumpBy {
public:
    // Null (with a log line) when jumps is negative.
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    Vec2 _endPosition;
};

// Turns the node the short way to an angle in degrees (a difference beyond
// half a turn is brought back once by a full turn).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float dstAngle);

    RotateTo* clone() const override;
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    RotateTo() = default;
    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);

    Vec2 _dstAngle;
    Vec2 _startAngle;
    Vec2 _diffAngle;
};

// Turns the node by angles in degrees, in 2-D (skew x and y) or 3-D.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    RotateBy() = default;
    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

// Scales the node to the given factors.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    ScaleTo() = default;
    bool initWithDuration(float duration, float sx, float sy, float sz);

    float _startScaleX = 0.0f;
    float _startScaleY = 0.0f;
    float _startScaleZ = 0.0f;
    float _endScaleX = 0.0f;
    float _endScaleY = 0.0f;
    float _endScaleZ = 0.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

// Multiplies the node's scale by the given factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;
};

// Fades the node's opacity to a value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    // A fade-in or fade-out made as a reverse reads its source's start.
    friend class FadeIn;
    friend class FadeOut;

    FadeTo() = default;
    bool initWithDuration(float duration, uint8_t opacity);

    // Takes the node's opacity as the start; the common tail of every fade start.
    void takeStartOpacity(Node* target);
    // The opacity a reverse made from this fade should end at: where this fade
    // started, or, when it has not started yet, the reverse's own node's opacity.
    uint8_t opacityToReturnTo(const Node* reverseTarget, uint8_t fallback) const;

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
    // Set once a start has read the node's opacity into _fromOpacity.
    bool _hasStartOpacity = false;
};

class FadeOut;

// Fades the node in to full opacity; as the reverse of a fade-out, back to
// where that fade-out started.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float d);

    FadeIn* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    ~FadeIn() override;

protected:
    friend class FadeOut;

    FadeIn() = default;
    // Held (retained) so the reverse can read the source's start opacity
    // whenever it starts, however long the source itself lives.
    void setReverseAction(FadeTo* source);

    FadeTo* _reverseAction = nullptr;
};

// Fades the node out to opacity 0; as the reverse of a fade-in, back to where
// that fade-in started.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float d);

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    ~FadeOut() override;

protected:
    friend class FadeIn;

    FadeOut() = default;
    void setReverseAction(FadeTo* source);

    FadeTo* _reverseAction = nullptr;
};

// Tints the node's colour to a value.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    TintTo() = default;
    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    Color3B _to;
    Color3B _from;
};

} // namespace engine
