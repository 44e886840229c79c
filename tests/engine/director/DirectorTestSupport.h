/*
 * Gives the director tests scenes that note their life-cycle calls in a log, and a fixture holding
 * that log and a fresh director. A recording scene writes its line before it passes the call to
 * its base class, so an entry precedes whatever the base then causes. Scenes write to the log even
 * while they are being destroyed, so the log must outlive them; TearDown purges the director and
 * drains the pool while the fixture still exists.
 */
#pragma once

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "engine/shell/GLView.h"

#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace engine {
namespace testing_director {

using CallLog = std::vector<std::string>;

using testsupport::TestGLView;

// Writes "<name>.<call>" for each life-cycle call, its render and its destruction.
template <class Base> class RecordingSceneOf : public Base {
public:
    // The result is autoreleased: the caller owns nothing, and the scene outlives the next
    // clearing of the pool only if someone, such as the director, has retained it.
    static RecordingSceneOf* create(const std::string& name, CallLog* log) {
        auto* scene = new (std::nothrow) RecordingSceneOf(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }

    ~RecordingSceneOf() override { add("destroyed"); }

    void onEnter() override {
        add("enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        add("enterDone");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        add("exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        add("exit");
        Base::onExit();
    }
    void cleanup() override {
        add("cleanup");
        Base::cleanup();
    }
    using Base::render;
    // Overriding one overload would hide the others of the base class, which is why they are
    // brought in above.
    void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) override {
        add("render");
        Base::render(renderer, eyeTransform, eyeProjection);
    }

private:
    RecordingSceneOf(const std::string& name, CallLog* log) : _name(name), _log(log) {}
    void add(const char* what) { _log->push_back(_name + "." + what); }

    std::string _name;
    CallLog* _log;
};

using RecordingScene = RecordingSceneOf<Scene>;
using RecordingTransition = RecordingSceneOf<TransitionScene>;

// Built on first use rather than at program start, so it does not depend on when the director's
// constants are initialised.
inline const std::vector<std::string>& engineEventNames() {
    static const std::vector<std::string> names = {
        Director::EVENT_BEFORE_SET_NEXT_SCENE,
        Director::EVENT_AFTER_SET_NEXT_SCENE,
        Director::EVENT_PROJECTION_CHANGED,
        Director::EVENT_BEFORE_UPDATE,
        Director::EVENT_AFTER_UPDATE,
        Director::EVENT_BEFORE_DRAW,
        Director::EVENT_AFTER_VISIT,
        Director::EVENT_AFTER_DRAW,
        Director::EVENT_RESET,
    };
    return names;
}

// Each test starts with a fresh director whose dispatcher is on, and leaves
// no director behind.
class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->getEventDispatcher()->setEnabled(true);
    }

    void TearDown() override {
        // Objects that only the pool holds go first, while the director is still there. The second
        // clearing takes what the purge itself left in the pool.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Looked up afresh instead of using the member, because a test may have ended its director
        // or started another.
        if (Director* current = Director::getInstanceIfExists()) {
            current->purgeDirector();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Writes the name of every engine event into the log as it is dispatched.
    void recordEngineEvents() {
        for (const std::string& name : engineEventNames()) {
            director->getEventDispatcher()->addCustomEventListener(
                name, [this, name](EventCustom*) { log.push_back(name); });
        }
    }

    size_t countOf(const std::string& entry) const {
        size_t count = 0;
        for (const std::string& e : log) {
            count += e == entry ? 1 : 0;
        }
        return count;
    }

    // Goes stale when a frame or a purge ends the director. A test that goes on after that must
    // not use it.
    Director* director = nullptr;
    CallLog log;
};

} // namespace testing_director
} // namespace engine
