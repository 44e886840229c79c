#pragma once

// Shared by the affector tests: vectors compared component by component
// within a tolerance.

#include "engine/math/Vec3.h"

#include <gtest/gtest.h>

namespace engine {
namespace pstest {

inline void expectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace pstest
} // namespace engine
