#pragma once

// A fixture for the play-through's parts that need a running scene: the
// demo tests' headless view of the phone profile (480 x 320 pixels, one
// point a pixel) with an empty scene running on it.

#include "engine/scene/Scene.h"
#include "tests/app/HeadlessDemoTest.h"

namespace playthroughtest {

class HeadlessScene : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scene = engine::Scene::create();
        director->runWithScene(scene);
        director->mainLoop(1.0f / 60);
    }

    engine::Scene* scene = nullptr;
};

} // namespace playthroughtest
