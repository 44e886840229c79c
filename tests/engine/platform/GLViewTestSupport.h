#pragma once

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Director.h"
#include "engine/platform/GLView.h"

#include <gtest/gtest.h>

#include <new>

namespace engine {
namespace testing_glview {

// A view with no surface behind it: only the base class's own behaviour.
class BareGLView : public GLView {
public:
    // Autoreleased, with the given frame (which also becomes the design size).
    static BareGLView* create(float width, float height) {
        auto* view = new (std::nothrow) BareGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}

    using GLView::handleTouchesMove;

protected:
    BareGLView() = default;
};

// Drains the autorelease pool and purges any director left behind, so each
// test starts and ends without one.
inline void purgeDirectorIfAny() {
    PoolManager::getInstance()->getCurrentPool()->clear();
    if (Director* director = Director::getInstanceIfExists()) {
        director->purgeDirector();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace testing_glview
} // namespace engine
