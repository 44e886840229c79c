#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Runs an inner interval action over the same duration but hands it a
// reshaped completion fraction, so a move, fade or whole sequence can
// accelerate, decelerate, overshoot or bounce without being changed itself.
// The ease is what the action manager steps; the inner action is started,
// updated and stopped only through it.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    // The base ease has no curve of its own to copy or reverse: null.
    ActionEase* clone() const override;
    ActionEase* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    // Hands t to the inner action unchanged; every concrete ease reshapes it.
    void update(float time) override;

    virtual ActionInterval* getInnerAction() const { return _inner; }

protected:
    ActionEase() = default;
    // Takes the inner action's duration and retains it; false for null.
    bool initWithAction(ActionInterval* action);

    // Initialises a freshly allocated ease around action and autoreleases it;
    // on failure the ease is deleted and null returned.
    template <class Ease> static Ease* finishCreate(Ease* ease, ActionInterval* action) {
        if (ease == nullptr) {
            return nullptr;
        }
        if (!ease->initWithAction(action)) {
            delete ease;
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }

    ActionInterval* _inner = nullptr;
};

// Declares an ease that adds nothing to ActionEase but its curve.
#define ENGINE_SIMPLE_EASE(Name)                                                                             \
    class Name : public ActionEase {                                                                         \
    public:                                                                                                  \
        /* Null when action is null. */                                                                      \
        static Name* create(ActionInterval* action);                                                         \
        Name* clone() const override;                                                                        \
        ActionEase* reverse() const override;                                                                \
        void update(float time) override;                                                                    \
                                                                                                             \
    protected:                                                                                               \
        Name() = default;                                                                                    \
    }

// Sine, exponential, back and bounce "in" and "out" reverse into each other;
// quadratic, cubic, quartic, quintic and circular ones into their own class.
// There is no quartic-out ease.
ENGINE_SIMPLE_EASE(EaseSineIn);
ENGINE_SIMPLE_EASE(EaseSineOut);
ENGINE_SIMPLE_EASE(EaseSineInOut);
ENGINE_SIMPLE_EASE(EaseQuadraticActionIn);
ENGINE_SIMPLE_EASE(EaseQuadraticActionOut);
ENGINE_SIMPLE_EASE(EaseQuadraticActionInOut);
ENGINE_SIMPLE_EASE(EaseCubicActionIn);
ENGINE_SIMPLE_EASE(EaseCubicActionOut);
ENGINE_SIMPLE_EASE(EaseCubicActionInOut);
ENGINE_SIMPLE_EASE(EaseQuarticActionIn);
ENGINE_SIMPLE_EASE(EaseQuarticActionInOut);
ENGINE_SIMPLE_EASE(EaseQuinticActionIn);
ENGINE_SIMPLE_EASE(EaseQuinticActionOut);
ENGINE_SIMPLE_EASE(EaseQuinticActionInOut);
// Leaves its inner action at 0.999 of its way at the end.
ENGINE_SIMPLE_EASE(EaseExponentialIn);
ENGINE_SIMPLE_EASE(EaseExponentialOut);
ENGINE_SIMPLE_EASE(EaseExponentialInOut);
ENGINE_SIMPLE_EASE(EaseCircleActionIn);
ENGINE_SIMPLE_EASE(EaseCircleActionOut);
ENGINE_SIMPLE_EASE(EaseCircleActionInOut);
ENGINE_SIMPLE_EASE(EaseBackIn);
ENGINE_SIMPLE_EASE(EaseBackOut);
ENGINE_SIMPLE_EASE(EaseBackInOut);
ENGINE_SIMPLE_EASE(EaseBounceIn);
ENGINE_SIMPLE_EASE(EaseBounceOut);
ENGINE_SIMPLE_EASE(EaseBounceInOut);

#undef ENGINE_SIMPLE_EASE

// The elastic eases share a period (0.3 is the usual one); never made itself.
class EaseElastic : public ActionEase {
protected:
    EaseElastic() = default;
    bool initWithAction(ActionInterval* action, float period);

    template <class Ease> static Ease* finishCreate(Ease* ease, ActionInterval* action, float period) {
        if (ease == nullptr) {
            return nullptr;
        }
        if (!ease->initWithAction(action, period)) {
            delete ease;
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }

    float _period = 0.0f;
};

class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(ActionInterval* action, float period);
    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticIn() = default;
};

class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(ActionInterval* action, float period);
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticOut() = default;
};

// A period of 0 is run as 0.45 (and kept as 0 by clone and reverse).
class EaseElasticInOut : public EaseElastic {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period);
    EaseElasticInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticInOut() = default;
};

// Eases along a cubic Bezier of four control values. Callers set them with
// setBezierParameters right after create; until then the curve is the
// straight line (0, 1/3, 2/3, 1).
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);
    EaseBezierAction* clone() const override;
    // The control values in the opposite order, around the inner reverse.
    EaseBezierAction* reverse() const override;
    void update(float time) override;

    virtual void setBezierParameters(float p0, float p1, float p2, float p3);

protected:
    EaseBezierAction() = default;

    float _p0 = 0.0f;
    float _p1 = 1.0f / 3.0f;
    float _p2 = 2.0f / 3.0f;
    float _p3 = 1.0f;
};

} // namespace engine
