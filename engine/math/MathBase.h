#pragma once

#include <cfloat>

// Shared numeric constants of the math types.

namespace engine {

// Lengths and determinants at or below this are treated as zero.
constexpr float MATH_TOLERANCE = 2e-37f;
// Quaternion lengths, rotation-axis lengths, the decompose trace and the
// perspective angle use this coarser tolerance.
constexpr float MATH_EPSILON = 0.000001f;
// Component tolerance of Vec2, Size and Rect equality.
constexpr float MATH_FLOAT_EPSILON = FLT_EPSILON;
// Half pi in single precision.
constexpr float MATH_PIOVER2 = 1.5707964f;
// Degrees to radians (pi / 180) and back, in single precision.
constexpr float MATH_DEG_TO_RAD_FACTOR = 0.017453292f;
constexpr float MATH_RAD_TO_DEG_FACTOR = 57.29578f;

} // namespace engine

#define MATH_DEG_TO_RAD(x) ((x) * ::engine::MATH_DEG_TO_RAD_FACTOR)
#define MATH_RAD_TO_DEG(x) ((x) * ::engine::MATH_RAD_TO_DEG_FACTOR)
