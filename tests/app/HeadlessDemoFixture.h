#pragma once

// What the demo's page tests share: the phone profile's 480 x 320 headless
// view, whose points are its pixels, with a fresh director drawing into it.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/linux/DeviceProfile.h"
#include "engine/platform/linux/EngEGLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/shell/GLView.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace demotest {

class HeadlessDemoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
        engine::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        engine::GLView::setGLContextAttrs(attrs);
        ASSERT_TRUE(engine::DeviceProfile::setCurrent("phone"));
        std::string error;
        view = engine::GLViewImpl::createHeadless("demo page test", &error);
        ASSERT_NE(view, nullptr) << error;
        director = engine::Director::getInstance();
        director->setOpenGLView(view);
    }

    void TearDown() override {
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        if (engine::Director* d = engine::Director::getInstanceIfExists()) {
            d->purgeDirector();
        }
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::DeviceProfile::setCurrent(engine::DeviceProfile::DEFAULT_NAME);
    }

    // Runs `count` frames and reads the last one back, rows from the top.
    std::vector<uint8_t> frames(int count) {
        for (int i = 0; i < count; ++i) {
            director->mainLoop(1.0f / 60);
        }
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(view->getPlatformView()->readPixels(pixels));
        return pixels;
    }

    engine::GLViewImpl* view = nullptr;
    engine::Director* director = nullptr;
};

} // namespace demotest
