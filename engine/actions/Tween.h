#pragma once

#include <cstdint>

namespace engine {
namespace tweenfunc {

// Tween type numbers as stored in timeline and armature files. Any number
// outside -1..30 falls back to the sine in-out curve.
enum TweenType : int32_t {
    CUSTOM_EASING = -1,
    LINEAR = 0,
    SINE_EASE_IN = 1,
    SINE_EASE_OUT = 2,
    SINE_EASE_IN_OUT = 3,
    QUAD_EASE_IN = 4,
    QUAD_EASE_OUT = 5,
    QUAD_EASE_IN_OUT = 6,
    CUBIC_EASE_IN = 7,
    CUBIC_EASE_OUT = 8,
    CUBIC_EASE_IN_OUT = 9,
    QUART_EASE_IN = 10,
    QUART_EASE_OUT = 11,
    QUART_EASE_IN_OUT = 12,
    QUINT_EASE_IN = 13,
    QUINT_EASE_OUT = 14,
    QUINT_EASE_IN_OUT = 15,
    EXPO_EASE_IN = 16,
    EXPO_EASE_OUT = 17,
    EXPO_EASE_IN_OUT = 18,
    CIRC_EASE_IN = 19,
    CIRC_EASE_OUT = 20,
    CIRC_EASE_IN_OUT = 21,
    ELASTIC_EASE_IN = 22,
    ELASTIC_EASE_OUT = 23,
    ELASTIC_EASE_IN_OUT = 24,
    BACK_EASE_IN = 25,
    BACK_EASE_OUT = 26,
    BACK_EASE_IN_OUT = 27,
    BOUNCE_EASE_IN = 28,
    BOUNCE_EASE_OUT = 29,
    BOUNCE_EASE_IN_OUT = 30
};

// The elastic period used when a key frame carries no parameters.
constexpr float kDefaultElasticPeriod = 0.3f;

// Eases the completion fraction t (0 at the start, 1 at the end) with the curve
// of the given type. easingParam may be null: the custom curve then returns t
// and the elastic curves use kDefaultElasticPeriod. The custom curve reads 8
// floats (four x, y control points, only the y values count); the elastic
// curves read the first float as their period.
float tweenTo(float t, int32_t type, const float* easingParam);

float linear(float t);

float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);

float quadEaseIn(float t);
float quadEaseOut(float t);
float quadEaseInOut(float t);

float cubicEaseIn(float t);
float cubicEaseOut(float t);
float cubicEaseInOut(float t);

float quartEaseIn(float t);
float quartEaseOut(float t);
float quartEaseInOut(float t);

float quintEaseIn(float t);
float quintEaseOut(float t);
float quintEaseInOut(float t);

// Ends at 0.999, not 1: the curve is shifted down by a thousandth everywhere
// except at t = 0.
float expoEaseIn(float t);
float expoEaseOut(float t);
float expoEaseInOut(float t);

float circEaseIn(float t);
float circEaseOut(float t);
float circEaseInOut(float t);

float elasticEaseIn(float t, float period);
float elasticEaseOut(float t, float period);
// A period of exactly 0 is taken as 0.45.
float elasticEaseInOut(float t, float period);

float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);

float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);

// The custom curve of type -1: a cubic Bezier over the y values at indices 1,
// 3, 5 and 7 of easingParam; t itself when easingParam is null.
float customEase(float t, const float* easingParam);

// The cubic Bezier value of the control values a, b, c, d at t.
float bezierAt(float a, float b, float c, float d, float t);

} // namespace tweenfunc
} // namespace engine
