/*
 * Gives camera tests a director to work with and, after each test, purges it and resets two static
 * Camera settings, so that one test's leftovers cannot change the next. The two helpers compare
 * matrices and vectors element by element within an absolute tolerance.
 */
#pragma once

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace testing_camera {

// A fresh director with a window of the given size and projection; leaves no
// director behind.
class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override { director = Director::getInstance(); }

    void TearDown() override {
        // Drained while the director still exists, then again below for anything the purge itself
        // puts into the pool.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Looks without creating, since a test may already have purged the director.
        if (Director* current = Director::getInstanceIfExists()) {
            current->purgeDirector();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        Camera::setVisitingCamera(nullptr);
        Camera::setDefaultViewport(experimental::Viewport());
    }

    void useWindow(float width, float height, Director::Projection projection) {
        director->setWinSizeInPoints(Size(width, height));
        director->setProjection(projection);
    }

    Director* director = nullptr;
};

inline void expectMatNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

inline void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace testing_camera
} // namespace engine
