#pragma once

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/shell/GLView.h"

#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <new>

namespace engine {
namespace testing_glview {

// A view with no surface behind it: only the base class's own behaviour.
using BareGLView = testsupport::TestGLView;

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
