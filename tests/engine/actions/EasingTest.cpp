/*
 * Checks easing curves against known numbers, first by calling each curve directly and then
 * through tweenTo, which picks a curve from a type number. Tables pair a function pointer with an
 * input time and a reference result, and the tests loop over them, so covering another point means
 * adding a row. Later tests cover properties that single points don't show: end values, overshoot,
 * symmetry between the in and out forms, and what happens with null parameters, a zero period or
 * an unknown type. The tests share only constant tables, so they can run in any order.
 */
#include "engine/actions/Tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

using namespace tweenfunc;

using Curve = float (*)(float);
using ElasticCurve = float (*)(float, float);

// Allowed difference between the float curves and reference values worked
// out in double precision.
constexpr float kTolerance = 3e-6f;

// One sample of a one-argument curve: curve(t) must come out near expected. The name is used only
// in failure messages, since a function pointer would print as a bare address.
struct CurveCase {
    const char* name;
    Curve curve;
    float t;
    float expected;
};

// Curves are sampled at 0.1, 0.25, 0.5, 0.75 and 0.9, so both halves of the in-out forms are
// covered; the ends 0 and 1 are left to a separate test. For example, quadEaseInOut at 0.25 is 2 *
// 0.25 * 0.25 = 0.125, and expoEaseIn at 0.5 is 2^-5 - 0.001 = 0.03025. In the extra bounce rows,
// the arcs on both sides of a joint meet at 1, so rounding of 1 / 2.75 to either side does no
// harm, and 0.2 gives 7.5625 * 0.04 = 0.3025.
const CurveCase kCurveCases[] = {
    {"linear", linear, 0.1f, 0.1f},
    {"linear", linear, 0.25f, 0.25f},
    {"linear", linear, 0.5f, 0.5f},
    {"linear", linear, 0.75f, 0.75f},
    {"linear", linear, 0.9f, 0.9f},
    {"sineEaseIn", sineEaseIn, 0.1f, 0.0123116594f},
    {"sineEaseIn", sineEaseIn, 0.25f, 0.0761204675f},
    {"sineEaseIn", sineEaseIn, 0.5f, 0.292893219f},
    {"sineEaseIn", sineEaseIn, 0.75f, 0.617316568f},
    {"sineEaseIn", sineEaseIn, 0.9f, 0.843565535f},
    {"sineEaseOut", sineEaseOut, 0.1f, 0.156434465f},
    {"sineEaseOut", sineEaseOut, 0.25f, 0.382683432f},
    {"sineEaseOut", sineEaseOut, 0.5f, 0.707106781f},
    {"sineEaseOut", sineEaseOut, 0.75f, 0.923879533f},
    {"sineEaseOut", sineEaseOut, 0.9f, 0.987688341f},
    {"sineEaseInOut", sineEaseInOut, 0.1f, 0.0244717419f},
    {"sineEaseInOut", sineEaseInOut, 0.25f, 0.146446609f},
    {"sineEaseInOut", sineEaseInOut, 0.5f, 0.5f},
    {"sineEaseInOut", sineEaseInOut, 0.75f, 0.853553391f},
    {"sineEaseInOut", sineEaseInOut, 0.9f, 0.975528258f},
    {"quadEaseIn", quadEaseIn, 0.1f, 0.01f},
    {"quadEaseIn", quadEaseIn, 0.25f, 0.0625f},
    {"quadEaseIn", quadEaseIn, 0.5f, 0.25f},
    {"quadEaseIn", quadEaseIn, 0.75f, 0.5625f},
    {"quadEaseIn", quadEaseIn, 0.9f, 0.81f},
    {"quadEaseOut", quadEaseOut, 0.1f, 0.19f},
    {"quadEaseOut", quadEaseOut, 0.25f, 0.4375f},
    {"quadEaseOut", quadEaseOut, 0.5f, 0.75f},
    {"quadEaseOut", quadEaseOut, 0.75f, 0.9375f},
    {"quadEaseOut", quadEaseOut, 0.9f, 0.99f},
    {"quadEaseInOut", quadEaseInOut, 0.1f, 0.02f},
    {"quadEaseInOut", quadEaseInOut, 0.25f, 0.125f},
    {"quadEaseInOut", quadEaseInOut, 0.5f, 0.5f},
    {"quadEaseInOut", quadEaseInOut, 0.75f, 0.875f},
    {"quadEaseInOut", quadEaseInOut, 0.9f, 0.98f},
    {"cubicEaseIn", cubicEaseIn, 0.1f, 0.001f},
    {"cubicEaseIn", cubicEaseIn, 0.25f, 0.015625f},
    {"cubicEaseIn", cubicEaseIn, 0.5f, 0.125f},
    {"cubicEaseIn", cubicEaseIn, 0.75f, 0.421875f},
    {"cubicEaseIn", cubicEaseIn, 0.9f, 0.729f},
    {"cubicEaseOut", cubicEaseOut, 0.1f, 0.271f},
    {"cubicEaseOut", cubicEaseOut, 0.25f, 0.578125f},
    {"cubicEaseOut", cubicEaseOut, 0.5f, 0.875f},
    {"cubicEaseOut", cubicEaseOut, 0.75f, 0.984375f},
    {"cubicEaseOut", cubicEaseOut, 0.9f, 0.999f},
    {"cubicEaseInOut", cubicEaseInOut, 0.1f, 0.004f},
    {"cubicEaseInOut", cubicEaseInOut, 0.25f, 0.0625f},
    {"cubicEaseInOut", cubicEaseInOut, 0.5f, 0.5f},
    {"cubicEaseInOut", cubicEaseInOut, 0.75f, 0.9375f},
    {"cubicEaseInOut", cubicEaseInOut, 0.9f, 0.996f},
    {"quartEaseIn", quartEaseIn, 0.1f, 0.0001f},
    {"quartEaseIn", quartEaseIn, 0.25f, 0.00390625f},
    {"quartEaseIn", quartEaseIn, 0.5f, 0.0625f},
    {"quartEaseIn", quartEaseIn, 0.75f, 0.31640625f},
    {"quartEaseIn", quartEaseIn, 0.9f, 0.6561f},
    {"quartEaseOut", quartEaseOut, 0.1f, 0.3439f},
    {"quartEaseOut", quartEaseOut, 0.25f, 0.68359375f},
    {"quartEaseOut", quartEaseOut, 0.5f, 0.9375f},
    {"quartEaseOut", quartEaseOut, 0.75f, 0.99609375f},
    {"quartEaseOut", quartEaseOut, 0.9f, 0.9999f},
    {"quartEaseInOut", quartEaseInOut, 0.1f, 0.0008f},
    {"quartEaseInOut", quartEaseInOut, 0.25f, 0.03125f},
    {"quartEaseInOut", quartEaseInOut, 0.5f, 0.5f},
    {"quartEaseInOut", quartEaseInOut, 0.75f, 0.96875f},
    {"quartEaseInOut", quartEaseInOut, 0.9f, 0.9992f},
    {"quintEaseIn", quintEaseIn, 0.1f, 1e-05f},
    {"quintEaseIn", quintEaseIn, 0.25f, 0.0009765625f},
    {"quintEaseIn", quintEaseIn, 0.5f, 0.03125f},
    {"quintEaseIn", quintEaseIn, 0.75f, 0.237304688f},
    {"quintEaseIn", quintEaseIn, 0.9f, 0.59049f},
    {"quintEaseOut", quintEaseOut, 0.1f, 0.40951f},
    {"quintEaseOut", quintEaseOut, 0.25f, 0.762695312f},
    {"quintEaseOut", quintEaseOut, 0.5f, 0.96875f},
    {"quintEaseOut", quintEaseOut, 0.75f, 0.999023438f},
    {"quintEaseOut", quintEaseOut, 0.9f, 0.99999f},
    {"quintEaseInOut", quintEaseInOut, 0.1f, 0.00016f},
    {"quintEaseInOut", quintEaseInOut, 0.25f, 0.015625f},
    {"quintEaseInOut", quintEaseInOut, 0.5f, 0.5f},
    {"quintEaseInOut", quintEaseInOut, 0.75f, 0.984375f},
    {"quintEaseInOut", quintEaseInOut, 0.9f, 0.99984f},
    {"expoEaseIn", expoEaseIn, 0.1f, 0.000953125f},
    {"expoEaseIn", expoEaseIn, 0.25f, 0.00452427173f},
    {"expoEaseIn", expoEaseIn, 0.5f, 0.03025f},
    {"expoEaseIn", expoEaseIn, 0.75f, 0.175776695f},
    {"expoEaseIn", expoEaseIn, 0.9f, 0.499f},
    {"expoEaseOut", expoEaseOut, 0.1f, 0.5f},
    {"expoEaseOut", expoEaseOut, 0.25f, 0.823223305f},
    {"expoEaseOut", expoEaseOut, 0.5f, 0.96875f},
    {"expoEaseOut", expoEaseOut, 0.75f, 0.994475728f},
    {"expoEaseOut", expoEaseOut, 0.9f, 0.998046875f},
    {"expoEaseInOut", expoEaseInOut, 0.1f, 0.001953125f},
    {"expoEaseInOut", expoEaseInOut, 0.25f, 0.015625f},
    {"expoEaseInOut", expoEaseInOut, 0.5f, 0.5f},
    {"expoEaseInOut", expoEaseInOut, 0.75f, 0.984375f},
    {"expoEaseInOut", expoEaseInOut, 0.9f, 0.998046875f},
    {"circEaseIn", circEaseIn, 0.1f, 0.00501256289f},
    {"circEaseIn", circEaseIn, 0.25f, 0.0317541634f},
    {"circEaseIn", circEaseIn, 0.5f, 0.133974596f},
    {"circEaseIn", circEaseIn, 0.75f, 0.338562172f},
    {"circEaseIn", circEaseIn, 0.9f, 0.564110106f},
    {"circEaseOut", circEaseOut, 0.1f, 0.435889894f},
    {"circEaseOut", circEaseOut, 0.25f, 0.661437828f},
    {"circEaseOut", circEaseOut, 0.5f, 0.866025404f},
    {"circEaseOut", circEaseOut, 0.75f, 0.968245837f},
    {"circEaseOut", circEaseOut, 0.9f, 0.994987437f},
    {"circEaseInOut", circEaseInOut, 0.1f, 0.0101020514f},
    {"circEaseInOut", circEaseInOut, 0.25f, 0.0669872981f},
    {"circEaseInOut", circEaseInOut, 0.5f, 0.5f},
    {"circEaseInOut", circEaseInOut, 0.75f, 0.933012702f},
    {"circEaseInOut", circEaseInOut, 0.9f, 0.989897949f},
    {"backEaseIn", backEaseIn, 0.1f, -0.01431422f},
    {"backEaseIn", backEaseIn, 0.25f, -0.0641365625f},
    {"backEaseIn", backEaseIn, 0.5f, -0.0876975f},
    {"backEaseIn", backEaseIn, 0.75f, 0.182590312f},
    {"backEaseIn", backEaseIn, 0.9f, 0.59117202f},
    {"backEaseOut", backEaseOut, 0.1f, 0.40882798f},
    {"backEaseOut", backEaseOut, 0.25f, 0.817409688f},
    {"backEaseOut", backEaseOut, 0.5f, 1.0876975f},
    {"backEaseOut", backEaseOut, 0.75f, 1.06413656f},
    {"backEaseOut", backEaseOut, 0.9f, 1.01431422f},
    {"backEaseInOut", backEaseInOut, 0.1f, -0.0375185504f},
    {"backEaseInOut", backEaseInOut, 0.25f, -0.0996818375f},
    {"backEaseInOut", backEaseInOut, 0.5f, 0.5f},
    {"backEaseInOut", backEaseInOut, 0.75f, 1.09968184f},
    {"backEaseInOut", backEaseInOut, 0.9f, 1.03751855f},
    {"bounceEaseIn", bounceEaseIn, 0.1f, 0.011875f},
    {"bounceEaseIn", bounceEaseIn, 0.25f, 0.02734375f},
    {"bounceEaseIn", bounceEaseIn, 0.5f, 0.234375f},
    {"bounceEaseIn", bounceEaseIn, 0.75f, 0.52734375f},
    {"bounceEaseIn", bounceEaseIn, 0.9f, 0.924375f},
    {"bounceEaseOut", bounceEaseOut, 0.1f, 0.075625f},
    {"bounceEaseOut", bounceEaseOut, 0.25f, 0.47265625f},
    {"bounceEaseOut", bounceEaseOut, 0.5f, 0.765625f},
    {"bounceEaseOut", bounceEaseOut, 0.75f, 0.97265625f},
    {"bounceEaseOut", bounceEaseOut, 0.9f, 0.988125f},
    {"bounceEaseInOut", bounceEaseInOut, 0.1f, 0.03f},
    {"bounceEaseInOut", bounceEaseInOut, 0.25f, 0.1171875f},
    {"bounceEaseInOut", bounceEaseInOut, 0.5f, 0.5f},
    {"bounceEaseInOut", bounceEaseInOut, 0.75f, 0.8828125f},
    {"bounceEaseInOut", bounceEaseInOut, 0.9f, 0.97f},
    // Bounce joints and the middle of the first arc.
    {"bounceEaseOut", bounceEaseOut, 1.0f / 2.75f, 1.0f},
    {"bounceEaseOut", bounceEaseOut, 2.0f / 2.75f, 1.0f},
    {"bounceEaseOut", bounceEaseOut, 0.2f, 0.3025f},
};

TEST(EasingTest, CurvesMatchTheirValuesAtChosenTimes) {
    for (const CurveCase& c : kCurveCases) {
        // The tolerance is an absolute distance, not a share of the expected value. A miss doesn't
        // end the loop, so one run reports every row that is off, and the streamed name and time
        // tell which.
        EXPECT_NEAR(c.curve(c.t), c.expected, kTolerance) << c.name << " at t = " << c.t;
    }
}

// As CurveCase, with the period that elastic curves take as a second argument. The row lists the
// period before t, while the function takes t first.
struct ElasticCase {
    const char* name;
    ElasticCurve curve;
    float period;
    float t;
    float expected;
};

const ElasticCase kElasticCases[] = {
    {"elasticEaseIn", elasticEaseIn, 0.3f, 0.1f, 0.001953125f},
    {"elasticEaseIn", elasticEaseIn, 0.3f, 0.25f, -0.00552427173f},
    {"elasticEaseIn", elasticEaseIn, 0.3f, 0.5f, -0.015625f},
    {"elasticEaseIn", elasticEaseIn, 0.3f, 0.75f, 0.0883883476f},
    {"elasticEaseIn", elasticEaseIn, 0.3f, 0.9f, -0.25f},
    {"elasticEaseIn", elasticEaseIn, 0.45f, 0.1f, 0.001953125f},
    {"elasticEaseIn", elasticEaseIn, 0.45f, 0.25f, -0.00276213586f},
    {"elasticEaseIn", elasticEaseIn, 0.45f, 0.5f, 0.0239388888f},
    {"elasticEaseIn", elasticEaseIn, 0.45f, 0.75f, -0.166115756f},
    {"elasticEaseIn", elasticEaseIn, 0.45f, 0.9f, 0.0868240888f},
    {"elasticEaseOut", elasticEaseOut, 0.3f, 0.1f, 1.25f},
    {"elasticEaseOut", elasticEaseOut, 0.3f, 0.25f, 0.911611652f},
    {"elasticEaseOut", elasticEaseOut, 0.3f, 0.5f, 1.015625f},
    {"elasticEaseOut", elasticEaseOut, 0.3f, 0.75f, 1.00552427f},
    {"elasticEaseOut", elasticEaseOut, 0.3f, 0.9f, 0.998046875f},
    {"elasticEaseOut", elasticEaseOut, 0.45f, 0.1f, 0.913175911f},
    {"elasticEaseOut", elasticEaseOut, 0.45f, 0.25f, 1.16611576f},
    {"elasticEaseOut", elasticEaseOut, 0.45f, 0.5f, 0.976061111f},
    {"elasticEaseOut", elasticEaseOut, 0.45f, 0.75f, 1.00276214f},
    {"elasticEaseOut", elasticEaseOut, 0.45f, 0.9f, 0.998046875f},
    {"elasticEaseInOut", elasticEaseInOut, 0.3f, 0.1f, -0.0009765625f},
    {"elasticEaseInOut", elasticEaseInOut, 0.3f, 0.25f, -0.0078125f},
    {"elasticEaseInOut", elasticEaseInOut, 0.3f, 0.5f, 0.5f},
    {"elasticEaseInOut", elasticEaseInOut, 0.3f, 0.75f, 1.0078125f},
    {"elasticEaseInOut", elasticEaseInOut, 0.3f, 0.9f, 1.00097656f},
    {"elasticEaseInOut", elasticEaseInOut, 0.45f, 0.1f, 0.000339156597f},
    {"elasticEaseInOut", elasticEaseInOut, 0.45f, 0.25f, 0.0119694444f},
    {"elasticEaseInOut", elasticEaseInOut, 0.45f, 0.5f, 0.5f},
    {"elasticEaseInOut", elasticEaseInOut, 0.45f, 0.75f, 0.988030556f},
    {"elasticEaseInOut", elasticEaseInOut, 0.45f, 0.9f, 0.999660843f},
};

TEST(EasingTest, ElasticCurvesMatchTheirValuesAtChosenTimes) {
    for (const ElasticCase& c : kElasticCases) {
        EXPECT_NEAR(c.curve(c.t, c.period), c.expected, kTolerance)
            << c.name << " with period " << c.period << " at t = " << c.t;
    }
}

struct NamedCurve {
    const char* name;
    Curve curve;
};

// The 28 one-argument curves, one row each, for checks that need no sample time. The three elastic
// curves can't be listed because their signature differs; the test below calls them by name.
const NamedCurve kAllCurves[] = {
    {"linear", linear},
    {"sineEaseIn", sineEaseIn},
    {"sineEaseOut", sineEaseOut},
    {"sineEaseInOut", sineEaseInOut},
    {"quadEaseIn", quadEaseIn},
    {"quadEaseOut", quadEaseOut},
    {"quadEaseInOut", quadEaseInOut},
    {"cubicEaseIn", cubicEaseIn},
    {"cubicEaseOut", cubicEaseOut},
    {"cubicEaseInOut", cubicEaseInOut},
    {"quartEaseIn", quartEaseIn},
    {"quartEaseOut", quartEaseOut},
    {"quartEaseInOut", quartEaseInOut},
    {"quintEaseIn", quintEaseIn},
    {"quintEaseOut", quintEaseOut},
    {"quintEaseInOut", quintEaseInOut},
    {"expoEaseIn", expoEaseIn},
    {"expoEaseOut", expoEaseOut},
    {"expoEaseInOut", expoEaseInOut},
    {"circEaseIn", circEaseIn},
    {"circEaseOut", circEaseOut},
    {"circEaseInOut", circEaseInOut},
    {"backEaseIn", backEaseIn},
    {"backEaseOut", backEaseOut},
    {"backEaseInOut", backEaseInOut},
    {"bounceEaseIn", bounceEaseIn},
    {"bounceEaseOut", bounceEaseOut},
    {"bounceEaseInOut", bounceEaseInOut},
};

TEST(EasingTest, EveryCurveRunsFromZeroToOne) {
    for (const NamedCurve& c : kAllCurves) {
        EXPECT_NEAR(c.curve(0.0f), 0.0f, kTolerance) << c.name;
        // expoEaseIn ends at 0.999, which is 0.001 away from 1 and far outside kTolerance, so only
        // its start is checked here. Its end value has a test of its own.
        if (c.curve == expoEaseIn) {
            continue;
        }
        EXPECT_NEAR(c.curve(1.0f), 1.0f, kTolerance) << c.name;
    }
    // The elastic ends must be exact, not merely near. The zero period matters most: the wave
    // formula divides by the period, so the results for 0 and 1 have to be settled before that
    // division, or a NaN would come out and fail the comparison.
    for (float period : {0.3f, 0.45f, 0.0f}) {
        EXPECT_EQ(elasticEaseIn(0.0f, period), 0.0f);
        EXPECT_EQ(elasticEaseIn(1.0f, period), 1.0f);
        EXPECT_EQ(elasticEaseOut(0.0f, period), 0.0f);
        EXPECT_EQ(elasticEaseOut(1.0f, period), 1.0f);
        EXPECT_EQ(elasticEaseInOut(0.0f, period), 0.0f);
        EXPECT_EQ(elasticEaseInOut(1.0f, period), 1.0f);
    }
}

TEST(EasingTest, ExponentialInStopsAThousandthShortOfOne) {
    // Exact zero shows that the start is handled apart from the formula, which would give 2^-10 -
    // 0.001 = -0.0000234 here. In the same way expoEaseOut at 1 would be 1 - 2^-10 = 0.99902 by
    // formula alone. Only the 0.999 is compared with a few units of rounding allowed, because it
    // is the result of a subtraction in float.
    EXPECT_EQ(expoEaseIn(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(expoEaseIn(1.0f), 0.999f);
    EXPECT_EQ(expoEaseOut(1.0f), 1.0f);
    EXPECT_EQ(expoEaseOut(0.0f), 0.0f);
    EXPECT_EQ(expoEaseInOut(0.5f), 0.5f);
}

// Scans both curves in steps of 0.001 to find how far they overshoot. With the factor 1.70158,
// backEaseIn is t * t * (2.70158 * t - 1.70158), whose lowest point lies at 2 * 1.70158 / (3 *
// 2.70158) = 0.42 with a value of about -0.1. backEaseOut is its mirror, so it peaks near 1.1 at
// about 0.58. Code that uses these curves must therefore accept results outside 0..1.
TEST(EasingTest, BackCurvesLeaveTheUnitRange) {
    // Starting at 1 lets the first sample, backEaseIn(0) = 0, replace it. Because the comparison
    // is strict, lowestAt keeps the earliest of equal minima.
    float lowest = 1.0f;
    float lowestAt = 0.0f;
    float highestOut = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        if (backEaseIn(t) < lowest) {
            lowest = backEaseIn(t);
            lowestAt = t;
        }
        highestOut = std::max(highestOut, backEaseOut(t));
    }
    EXPECT_NEAR(lowest, -0.1f, 0.001f);
    EXPECT_NEAR(lowestAt, 0.42f, 0.01f);
    EXPECT_GT(highestOut, 1.09f);
    EXPECT_NEAR(backEaseOut(1.0f), 1.0f, kTolerance);
}

TEST(EasingTest, ElasticCurvesOscillateOutsideTheUnitRange) {
    bool below = false;
    bool above = false;
    // The ends are left out because the curves are exactly 0 and 1 there. One sample beyond the
    // range is enough for each flag: the in curve is -0.015625 at 0.5 and the out curve is 1.25 at
    // 0.1.
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) / 100.0f;
        below = below || elasticEaseIn(t, 0.3f) < 0.0f;
        above = above || elasticEaseOut(t, 0.3f) > 1.0f;
    }
    EXPECT_TRUE(below);
    EXPECT_TRUE(above);
}

TEST(EasingTest, ElasticInOutTakesAZeroPeriodAsPointFourFive) {
    for (float t : {0.1f, 0.3f, 0.6f, 0.85f}) {
        // The product is written out because the comparison is exact: 0.3f * 1.5f and the literal
        // 0.45f are neighbouring floats, not the same one, and a different period could change the
        // last bits of the result.
        EXPECT_EQ(elasticEaseInOut(t, 0.0f), elasticEaseInOut(t, 0.3f * 1.5f)) << t;
    }
    // Ties the default to a number as well, so the two sides above can't agree on a wrong value.
    // Time 0.3 doubles to 0.6, the size is 0.5 * 2^-4 = 0.03125, and the phase (-0.4 - 0.1125) /
    // 0.45 amounts to -50 degrees, whose sine of -0.766 with the leading minus gives 0.02394.
    EXPECT_NEAR(elasticEaseInOut(0.3f, 0.0f), 0.0239388888f, kTolerance);
}

// The exponential pair is not in the list because the 0.001 taken off expoEaseIn breaks the
// relation: at 0.5 the out curve is 0.96875, while one minus the in curve is 0.96975. The limit of
// 1e-5 is wider than kTolerance since rounding errors from two curve calls and two subtractions
// add up.
TEST(EasingTest, InAndOutMirrorEachOther) {
    // out(t) = 1 - in(1 - t) for the symmetric families; in-out is its own mirror.
    const NamedCurve pairs[][2] = {
        {{"sineEaseIn", sineEaseIn}, {"sineEaseOut", sineEaseOut}},
        {{"quadEaseIn", quadEaseIn}, {"quadEaseOut", quadEaseOut}},
        {{"cubicEaseIn", cubicEaseIn}, {"cubicEaseOut", cubicEaseOut}},
        {{"quartEaseIn", quartEaseIn}, {"quartEaseOut", quartEaseOut}},
        {{"quintEaseIn", quintEaseIn}, {"quintEaseOut", quintEaseOut}},
        {{"circEaseIn", circEaseIn}, {"circEaseOut", circEaseOut}},
        {{"backEaseIn", backEaseIn}, {"backEaseOut", backEaseOut}},
        {{"bounceEaseIn", bounceEaseIn}, {"bounceEaseOut", bounceEaseOut}},
    };
    // For the quad pair at 0.3, the out curve gives 0.51, and 1 - 0.7 * 0.7 is 0.51 too.
    for (const auto& pair : pairs) {
        for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) {
            EXPECT_NEAR(pair[1].curve(t), 1.0f - pair[0].curve(1.0f - t), 1e-5f)
                << pair[0].name << " / " << pair[1].name << " at " << t;
        }
    }
    for (Curve inOut : {sineEaseInOut, quadEaseInOut, cubicEaseInOut, quartEaseInOut, quintEaseInOut,
                        circEaseInOut, backEaseInOut, bounceEaseInOut}) {
        // Times below one half are enough, since 1 - t brings in the matching point of the upper
        // half, such as 0.9 for 0.1.
        for (float t : {0.1f, 0.3f, 0.45f}) {
            EXPECT_NEAR(inOut(t), 1.0f - inOut(1.0f - t), 1e-5f) << t;
        }
    }
}

TEST(EasingTest, DispatcherPicksTheCurveOfEveryTweenType) {
    // The position in this array is the type number, so the order of the rows is what is being
    // tested. The null entries at 22 to 24 keep the later curves at their numbers; the loop sends
    // the elastic types to their own table, so these entries are not called as long as the elastic
    // constants cover exactly that range.
    const Curve byType[] = {linear,         sineEaseIn,    sineEaseOut,    sineEaseInOut, quadEaseIn,
                            quadEaseOut,    quadEaseInOut, cubicEaseIn,    cubicEaseOut,  cubicEaseInOut,
                            quartEaseIn,    quartEaseOut,  quartEaseInOut, quintEaseIn,   quintEaseOut,
                            quintEaseInOut, expoEaseIn,    expoEaseOut,    expoEaseInOut, circEaseIn,
                            circEaseOut,    circEaseInOut, nullptr,        nullptr,       nullptr,
                            backEaseIn,     backEaseOut,   backEaseInOut,  bounceEaseIn,  bounceEaseOut,
                            bounceEaseInOut};
    // The loop below indexes up to 30, so a row added or lost stops the build instead of shifting
    // the types or reading past the end.
    static_assert(sizeof(byType) / sizeof(byType[0]) == 31, "types 0..30");
    const ElasticCurve elastic[] = {elasticEaseIn, elasticEaseOut, elasticEaseInOut};
    // A single value is all that an elastic type may read from its parameters. tweenTo gets a bare
    // pointer without a length, so reading further would run past this array.
    const float period[] = {0.6f};
    for (int32_t type = 0; type <= 30; ++type) {
        for (float t : {0.0f, 0.15f, 0.4f, 0.5f, 0.7f, 0.95f, 1.0f}) {
            if (type >= ELASTIC_EASE_IN && type <= ELASTIC_EASE_IN_OUT) {
                const ElasticCurve curve = elastic[type - ELASTIC_EASE_IN];
                // Without parameters the period is 0.3, also for in-out, whose own default of 0.45
                // applies only when it is handed a zero. Comparison is exact because the
                // dispatcher has to end in the same call with the same arguments.
                EXPECT_EQ(tweenTo(t, type, nullptr), curve(t, 0.3f)) << "type " << type << " t " << t;
                EXPECT_EQ(tweenTo(t, type, period), curve(t, 0.6f)) << "type " << type << " t " << t;
            } else {
                EXPECT_EQ(tweenTo(t, type, nullptr), byType[type](t)) << "type " << type << " t " << t;
                // Types that have no parameters must give the same result when some are passed.
                EXPECT_EQ(tweenTo(t, type, period), byType[type](t)) << "type " << type << " t " << t;
            }
        }
    }
}

TEST(EasingTest, DispatcherValuesAtAQuarter) {
    // Spot values through the type numbers themselves, as a key frame stores them.
    struct TypeCase {
        int32_t type;
        float expected;
    };
    // The test above walks bare numbers, while this one uses the named constants, so a name
    // attached to the wrong number shows up here. BOUNCE_EASE_OUT at 0.25 is still in the first
    // arc: 7.5625 * 0.0625 = 0.47265625.
    const TypeCase cases[] = {
        {LINEAR, 0.25f},
        {QUAD_EASE_IN, 0.0625f},
        {QUAD_EASE_OUT, 0.4375f},
        {CUBIC_EASE_IN, 0.015625f},
        {QUART_EASE_OUT, 0.68359375f},
        {QUINT_EASE_IN, 0.0009765625f},
        {BOUNCE_EASE_OUT, 0.47265625f},
        {EXPO_EASE_OUT, 0.82322330f},
        {CIRC_EASE_IN, 0.031754163f},
    };
    for (const TypeCase& c : cases) {
        EXPECT_NEAR(tweenTo(0.25f, c.type, nullptr), c.expected, kTolerance) << "type " << c.type;
    }
}

TEST(EasingTest, UnknownTypesFallBackToSineInOut) {
    // Covers the first number past the last type, a negative one and both ends of the int range,
    // so a lookup that used the type as an index without a range check would be caught.
    for (int32_t type : {31, 100, -2, INT_MAX, INT_MIN}) {
        for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
            EXPECT_EQ(tweenTo(t, type, nullptr), sineEaseInOut(t)) << "type " << type;
        }
    }
}

// The eight floats are four x, y pairs, and the y values at the odd positions, 0.2, 0.9, -0.1 and
// 1.3, are the control values of a cubic Bezier. At 0.5 the weights are 1, 3, 3 and 1 eighths:
// (0.2 + 2.7 - 0.3 + 1.3) / 8 = 0.4875. The curve starts at 0.2 and ends at 1.3, so a custom curve
// isn't forced to run from 0 to 1.
TEST(EasingTest, CustomCurveUsesTheYValuesOfItsControlPoints) {
    // x values are deliberately wild: only the y values count.
    const float params[8] = {99.0f, 0.2f, -7.0f, 0.9f, 42.0f, -0.1f, 5.0f, 1.3f};
    struct Case {
        float t;
        float expected;
    };
    const Case cases[] = {{0.0f, 0.2f},        {0.1f, 0.3631f}, {0.25f, 0.4703125f}, {0.5f, 0.4875f},
                          {0.75f, 0.6359375f}, {0.9f, 0.9479f}, {1.0f, 1.3f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(tweenTo(c.t, CUSTOM_EASING, params), c.expected, kTolerance) << c.t;
        EXPECT_NEAR(customEase(c.t, params), c.expected, kTolerance) << c.t;
    }
    // With no control points to read, the time comes back unchanged, as in a linear curve.
    for (float t : {0.0f, 0.33f, 1.0f}) {
        EXPECT_EQ(tweenTo(t, CUSTOM_EASING, nullptr), t);
    }
}

TEST(EasingTest, BezierValueOfFourControlValues) {
    struct Case {
        // The order follows the parameters of bezierAt, with the expected result last. In the
        // loop, c.c is the third control value of the row c.
        float a, b, c, d, t, expected;
    };
    // At time 0 or 1 only the outer value on that side counts, which the rows giving 2 and 3
    // check. For 0, 0, 1, 1 at 0.25 the sum is 3 * 0.75 * 0.0625 + 0.015625 = 0.15625, and the
    // last row is (2 - 3 + 12 + 3) / 8 = 1.75.
    const Case cases[] = {
        {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 0.3f, 0.3f}, // evenly spaced: a straight line
        {0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.5f},
        {0.0f, 0.0f, 1.0f, 1.0f, 0.25f, 0.15625f},
        {2.0f, -1.0f, 4.0f, 3.0f, 0.0f, 2.0f},
        {2.0f, -1.0f, 4.0f, 3.0f, 1.0f, 3.0f},
        {2.0f, -1.0f, 4.0f, 3.0f, 0.5f, 1.75f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(bezierAt(c.a, c.b, c.c, c.d, c.t), c.expected, kTolerance) << c.t;
    }
}

} // namespace
} // namespace engine
