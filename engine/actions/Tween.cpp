/*
 * Turns a linear completion fraction into an eased one. tweenTo picks a curve by type number and
 * forwards t to it, adding parameters just for the custom and elastic curves; the curves can also
 * be called directly. They keep no state, and nothing clamps t, so keeping it within 0..1 is up to
 * the caller. Most in-out curves rescale t and join two half-height pieces at t = 0.5, where both
 * must give 0.5 or the motion would jump.
 */
#include "engine/actions/Tween.h"

#include <cmath>

namespace engine {
namespace tweenfunc {

namespace {

// Single-precision constants; every curve works in float so that results are
// the same wherever they are computed.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = kPi * 2.0f;

// How far the back curves overshoot, and the larger overshoot of their
// in-out form (1.70158 x 1.525).
constexpr float kBackOvershoot = 1.70158f;
// Each scale is its overshoot plus one, so at t = 1 the in curve gives 2.70158 - 1.70158 = 1.
// Change the two together.
constexpr float kBackScale = 2.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f;
constexpr float kBackInOutScale = 3.5949094f;

// Four parabolic arcs, each landing a little higher than the previous bounce.
float bounceTime(float t) {
    // 7.5625 is 2.75 squared, so this arc reaches 1 exactly at its right edge. The later arcs
    // subtract their own midpoint and add a floor that brings both edges back to 1: in the second,
    // the offset 0.5 / 2.75 gives 0.25 + 0.75.
    if (t < 1.0f / 2.75f) {
        return 7.5625f * t * t;
    }
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

} // namespace

float tweenTo(float t, int32_t type, const float* easingParam) {
    switch (type) {
    case CUSTOM_EASING:
        return customEase(t, easingParam);
    case LINEAR:
        return linear(t);
    case SINE_EASE_IN:
        return sineEaseIn(t);
    case SINE_EASE_OUT:
        return sineEaseOut(t);
    case SINE_EASE_IN_OUT:
        return sineEaseInOut(t);
    case QUAD_EASE_IN:
        return quadEaseIn(t);
    case QUAD_EASE_OUT:
        return quadEaseOut(t);
    case QUAD_EASE_IN_OUT:
        return quadEaseInOut(t);
    case CUBIC_EASE_IN:
        return cubicEaseIn(t);
    case CUBIC_EASE_OUT:
        return cubicEaseOut(t);
    case CUBIC_EASE_IN_OUT:
        return cubicEaseInOut(t);
    case QUART_EASE_IN:
        return quartEaseIn(t);
    case QUART_EASE_OUT:
        return quartEaseOut(t);
    case QUART_EASE_IN_OUT:
        return quartEaseInOut(t);
    case QUINT_EASE_IN:
        return quintEaseIn(t);
    case QUINT_EASE_OUT:
        return quintEaseOut(t);
    case QUINT_EASE_IN_OUT:
        return quintEaseInOut(t);
    case EXPO_EASE_IN:
        return expoEaseIn(t);
    case EXPO_EASE_OUT:
        return expoEaseOut(t);
    case EXPO_EASE_IN_OUT:
        return expoEaseInOut(t);
    case CIRC_EASE_IN:
        return circEaseIn(t);
    case CIRC_EASE_OUT:
        return circEaseOut(t);
    case CIRC_EASE_IN_OUT:
        return circEaseInOut(t);
    case ELASTIC_EASE_IN:
    case ELASTIC_EASE_OUT:
    case ELASTIC_EASE_IN_OUT: {
        // The curves divide by the period, so a value has to be chosen here even when no
        // parameters came along.
        const float period = easingParam ? easingParam[0] : kDefaultElasticPeriod;
        if (type == ELASTIC_EASE_IN) {
            return elasticEaseIn(t, period);
        }
        if (type == ELASTIC_EASE_OUT) {
            return elasticEaseOut(t, period);
        }
        return elasticEaseInOut(t, period);
    }
    case BACK_EASE_IN:
        return backEaseIn(t);
    case BACK_EASE_OUT:
        return backEaseOut(t);
    case BACK_EASE_IN_OUT:
        return backEaseInOut(t);
    case BOUNCE_EASE_IN:
        return bounceEaseIn(t);
    case BOUNCE_EASE_OUT:
        return bounceEaseOut(t);
    case BOUNCE_EASE_IN_OUT:
        return bounceEaseInOut(t);
    default:
        return sineEaseInOut(t);
    }
}

float linear(float t) {
    return t;
}

float sineEaseIn(float t) {
    return 1.0f - cosf(t * kHalfPi);
}

float sineEaseOut(float t) {
    return sinf(t * kHalfPi);
}

float sineEaseInOut(float t) {
    return -0.5f * (cosf(kPi * t) - 1.0f);
}

float quadEaseIn(float t) {
    return t * t;
}

float quadEaseOut(float t) {
    return -t * (t - 2.0f);
}

float quadEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * t * t;
    }
    // Shifts the second half back to 0..1. For t = 0.75 this is 0.5, and the result is -0.5 * (0.5
    // * -1.5 - 1) = 0.875.
    t -= 1.0f;
    return -0.5f * (t * (t - 2.0f) - 1.0f);
}

float cubicEaseIn(float t) {
    return t * t * t;
}

float cubicEaseOut(float t) {
    // Moves t to -1..0, where the cube climbs from -1 to 0; adding 1 lifts that to 0..1. At t =
    // 0.5 the result is -0.125 + 1 = 0.875.
    t -= 1.0f;
    return t * t * t + 1.0f;
}

float cubicEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * t * t * t;
    }
    t -= 2.0f;
    return 0.5f * (t * t * t + 2.0f);
}

float quartEaseIn(float t) {
    return t * t * t * t;
}

float quartEaseOut(float t) {
    t -= 1.0f;
    // An even power loses the sign of the shifted t, so the result is negated here, unlike in the
    // cubic and quintic forms.
    return -(t * t * t * t - 1.0f);
}

float quartEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * t * t * t * t;
    }
    t -= 2.0f;
    return -0.5f * (t * t * t * t - 2.0f);
}

float quintEaseIn(float t) {
    return t * t * t * t * t;
}

float quintEaseOut(float t) {
    t -= 1.0f;
    return t * t * t * t * t + 1.0f;
}

float quintEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) {
        return 0.5f * t * t * t * t * t;
    }
    t -= 2.0f;
    return 0.5f * (t * t * t * t * t + 2.0f);
}

float expoEaseIn(float t) {
    // 2^-10 is about 0.00098, so subtracting 0.001 starts the curve close to zero; a tiny positive
    // t gives a slightly negative result.
    return t == 0.0f ? 0.0f : exp2f(10.0f * (t - 1.0f)) - 0.001f;
}

float expoEaseOut(float t) {
    // Without the exact test the end would stop at 1 - 2^-10, about 0.999.
    return t == 1.0f ? 1.0f : 1.0f - exp2f(-10.0f * t);
}

float expoEaseInOut(float t) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    // w runs from -1 to 1 and is 0 at the midpoint, where both halves give 0.5.
    const float w = t * 2.0f - 1.0f;
    if (t < 0.5f) {
        return 0.5f * exp2f(10.0f * w);
    }
    return 0.5f * (2.0f - exp2f(-10.0f * w));
}

float circEaseIn(float t) {
    // A quarter circle: t = 0.6 gives 1 - 0.8 = 0.2. Beyond 1 the root's argument turns negative
    // and the result is NaN.
    return -(sqrtf(1.0f - t * t) - 1.0f);
}

float circEaseOut(float t) {
    t -= 1.0f;
    return sqrtf(1.0f - t * t);
}

float circEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) {
        return -0.5f * (sqrtf(1.0f - t * t) - 1.0f);
    }
    t -= 2.0f;
    return 0.5f * (sqrtf(1.0f - t * t) + 1.0f);
}

float elasticEaseIn(float t, float period) {
    // The formula leaves a remainder of up to 2^-10 at the far end, so both end points are
    // returned exactly.
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    // A quarter-period shift puts the sine at -1 when the shifted t is 0, so the negated product
    // lands on 1.
    const float s = period / 4.0f;
    t -= 1.0f;
    return -exp2f(10.0f * t) * sinf((t - s) * kTwoPi / period);
}

float elasticEaseOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    const float s = period / 4.0f;
    return exp2f(-10.0f * t) * sinf((t - s) * kTwoPi / period) + 1.0f;
}

float elasticEaseInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    if (period == 0.0f) {
        // Must come before s is derived, because the period also divides the sine's argument. Null
        // parameters in tweenTo arrive as 0.3 and don't reach this branch.
        period = 0.3f * 1.5f;
    }
    const float s = period / 4.0f;
    t = t * 2.0f - 1.0f;
    if (t < 0.0f) {
        return -0.5f * exp2f(10.0f * t) * sinf((t - s) * kTwoPi / period);
    }
    return exp2f(-10.0f * t) * sinf((t - s) * kTwoPi / period) * 0.5f + 1.0f;
}

float backEaseIn(float t) {
    // Negative until t passes about 0.63, which is the pull backwards: t = 0.5 gives about -0.088.
    // Callers must accept values outside 0..1.
    return t * t * (kBackScale * t - kBackOvershoot);
}

float backEaseOut(float t) {
    t -= 1.0f;
    return t * t * (kBackScale * t + kBackOvershoot) + 1.0f;
}

float backEaseInOut(float t) {
    t *= 2.0f;
    if (t < 1.0f) {
        return t * t * (kBackInOutScale * t - kBackInOutOvershoot) / 2.0f;
    }
    t -= 2.0f;
    return t * t * (kBackInOutScale * t + kBackInOutOvershoot) / 2.0f + 1.0f;
}

float bounceEaseIn(float t) {
    // The out curve flipped in both time and value.
    return 1.0f - bounceTime(1.0f - t);
}

float bounceEaseOut(float t) {
    return bounceTime(t);
}

float bounceEaseInOut(float t) {
    if (t < 0.5f) {
        // For t = 0.25, bounceTime(0.5) is 0.765625, so the result is about 0.117.
        return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    }
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float customEase(float t, const float* easingParam) {
    if (easingParam == nullptr) {
        return t;
    }
    const float u = 1.0f - t;
    // t is used directly as the curve parameter and isn't solved from the x values. With y values
    // 0, 0, 1, 1, t = 0.5 gives 0.375 + 0.125 = 0.5.
    return easingParam[1] * powf(u, 3.0f) + 3.0f * easingParam[3] * t * powf(u, 2.0f) +
           3.0f * easingParam[5] * powf(t, 2.0f) * u + easingParam[7] * powf(t, 3.0f);
}

float bezierAt(float a, float b, float c, float d, float t) {
    // The weights sum to 1, so the curve starts at a and ends at d, while b and c only pull on it.
    return powf(1.0f - t, 3.0f) * a + 3.0f * t * powf(1.0f - t, 2.0f) * b +
           3.0f * powf(t, 2.0f) * (1.0f - t) * c + powf(t, 3.0f) * d;
}

} // namespace tweenfunc
} // namespace engine
