#pragma once

// A fixture for the demo's pages and scenes: a headless view of the phone
// profile, 480 x 320 pixels whose points are its pixels, frames run through
// the director and read back.

#include "app/DemoPages.h"
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec2.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/GLView.h"
#include "tests/support/GLContext.h"
#include "tests/support/UndrawnFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace demotest {

// How far apart two colours are: the sum of their red, green and blue differences.
inline int colourDistance(const engine::Color4B& a, const engine::Color4B& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

class HeadlessDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::GLContext probe(1, 1);
        ENGINE_REQUIRE_GL_CONTEXT(probe);
        engine::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        engine::GLView::setGLContextAttrs(attrs);
        ASSERT_TRUE(engine::DeviceProfile::setCurrent("phone"));
        std::string error;
        view = engine::GLViewImpl::createHeadless("demo test", &error);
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

    void runFrames(int count) {
        for (int i = 0; i < count; ++i) {
            director->mainLoop(1.0f / 60);
        }
        ASSERT_TRUE(view->getPlatformView()->readPixels(_frame));
    }

    // As runFrames, with only the last frame drawn: the frames before it run
    // whole on the hidden page, which the director does not draw. For pages
    // whose nodes change nothing while they are drawn (a 3-D particle
    // system's ribbon trail does).
    void runFramesDrawingTheLast(int count) {
        testsupport::runFramesDrawingTheLast(director, count);
        ASSERT_TRUE(view->getPlatformView()->readPixels(_frame));
    }

    // The last frame read, RGBA rows from the top.
    const std::vector<uint8_t>& frame() const { return _frame; }

    // The pixel under a scene point of the last frame (rows are read from the top).
    engine::Color4B pixelAt(const engine::Vec2& point) const {
        const int width = view->getPlatformView()->getWidth();
        const int height = view->getPlatformView()->getHeight();
        const int x = static_cast<int>(point.x);
        const int y = height - 1 - static_cast<int>(point.y);
        if (x < 0 || y < 0 || x >= width || y >= height) {
            ADD_FAILURE() << "(" << point.x << ", " << point.y << ") is off the frame";
            return engine::Color4B();
        }
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return engine::Color4B(_frame[at], _frame[at + 1], _frame[at + 2], _frame[at + 3]);
    }

    // The page of that name from the demo's table, built on the asset folder
    // and running after two frames; null when it is not in the table or
    // cannot be built.
    engine::Scene* showPage(const char* name, const std::string& assetDir) {
        const int index = demo::findPage(name);
        EXPECT_GE(index, 0) << demo::pageNames();
        engine::Scene* page = index >= 0 ? demo::pages()[index].create({assetDir}) : nullptr;
        if (page) {
            director->runWithScene(page);
            runFrames(2);
        }
        return page;
    }

    engine::GLViewImpl* view = nullptr;
    engine::Director* director = nullptr;

private:
    std::vector<uint8_t> _frame;
};

} // namespace demotest
