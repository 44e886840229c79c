/*
 * Feeds platform-style touch reports into GLView and checks which events come out, with which ids,
 * positions and forces. A report of platform ids and pixels passes through a table of fifteen
 * slots and on to the director's event dispatcher and its listeners, which see the slot number as
 * the touch's id. The fixture's recorder turns each event into one log entry, and tests compare
 * those entries with what they expect. The table outlives views and directors, so a touch left
 * live would change the ids the next test sees; the fixture therefore notes the platform ids it
 * uses and cancels them at teardown.
 */
#include "GLViewTestSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventTouch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"

#include <set>
#include <string>
#include <vector>

namespace engine {
namespace testing_glview {
namespace {

using Ids = std::vector<intptr_t>;
using Log = std::vector<std::string>;

// The switch has no default case, so a compiler that checks enum switches can point out a phase
// added later. The final return covers values outside the four cases.
const char* phaseName(EventTouch::EventCode code) {
    switch (code) {
    case EventTouch::EventCode::BEGAN:
        return "began";
    case EventTouch::EventCode::MOVED:
        return "moved";
    case EventTouch::EventCode::ENDED:
        return "ended";
    case EventTouch::EventCode::CANCELLED:
        return "cancelled";
    }
    return "?";
}

// A director with a running scene and a view of frame 2048 x 1536 showing a
// 1024 x 768 design area (two pixels per design unit unless a test chooses
// otherwise). An all-at-once listener writes "<phase> <engine ids...>" for
// every touch event. Whatever touches a test leaves live are cancelled at
// the end, so the process-wide slot table starts empty for the next test.
class GLViewTouchTest : public ::testing::Test {
protected:
    enum class Phase { BEGIN, MOVE, END, CANCEL };

    void SetUp() override {
        purgeDirectorIfAny();
        // 2048 / 1024 and 1536 / 768 are both 2, so the fit leaves no border and pixel (100, 60)
        // is design point (50, 30).
        attach(2048, 1536, 1024, 768, ResolutionPolicy::EXACT_FIT);
    }

    void TearDown() override {
        // The set also holds ids that have ended or never got a slot. Cancelling those does
        // nothing, so no test has to track which ones are still live.
        if (!used.empty()) {
            Ids all(used.begin(), used.end());
            std::vector<float> zeros(all.size(), 0.0f);
            // A fresh view does the cancelling because a test may have purged the one it started
            // with, and every view works on the same table.
            BareGLView* sweeper = BareGLView::create(1, 1);
            sweeper->handleTouchesCancel(static_cast<int>(all.size()), all.data(), zeros.data(),
                                         zeros.data());
        }
        purgeDirectorIfAny();
    }

    // Builds the whole chain from view to recorder. A test that needs another scale purges first
    // and calls this again, which replaces the pointers left over from SetUp.
    void attach(float frameW, float frameH, float designW, float designH, ResolutionPolicy policy) {
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        view = BareGLView::create(frameW, frameH);
        director->setOpenGLView(view);
        view->setDesignResolutionSize(designW, designH, policy);
        scene = Scene::create();
        director->runWithScene(scene);
        // No main loop runs here, so the switch to the new scene is made by hand instead of
        // waiting for a frame.
        director->setNextScene();

        auto* listener = EventListenerTouchAllAtOnce::create();
        // An event without touches would still be logged, as a bare phase name, so an empty log
        // proves that nothing was dispatched.
        auto record = [this](const std::vector<Touch*>& touches, Event* event) {
            std::string entry = phaseName(static_cast<EventTouch*>(event)->getEventCode());
            for (Touch* touch : touches) {
                entry += " " + std::to_string(touch->getID());
            }
            log.push_back(entry);
            lastTouches = touches;
        };
        listener->onTouchesBegan = record;
        listener->onTouchesMoved = record;
        listener->onTouchesEnded = record;
        listener->onTouchesCancelled = record;
        // Lower priorities run first: listeners added at -2 and -1 see a touch before this
        // recorder does, and one at 2 sees it after.
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    // One platform report; entry k is at pixel (100 + 2k, 60 + 2k).
    void report(Phase phase, const Ids& ids, GLView* to = nullptr) {
        GLView* target = to ? to : view;
        // The copy provides a writable array while the caller's list stays const.
        Ids copy = ids;
        std::vector<float> xs;
        std::vector<float> ys;
        for (size_t k = 0; k < ids.size(); ++k) {
            xs.push_back(100.0f + 2.0f * static_cast<float>(k));
            ys.push_back(60.0f + 2.0f * static_cast<float>(k));
            // Noted before the call, so teardown covers the id even when the test stops early.
            used.insert(ids[k]);
        }
        const int num = static_cast<int>(ids.size());
        switch (phase) {
        case Phase::BEGIN:
            target->handleTouchesBegin(num, copy.data(), xs.data(), ys.data());
            break;
        case Phase::MOVE:
            target->handleTouchesMove(num, copy.data(), xs.data(), ys.data());
            break;
        case Phase::END:
            target->handleTouchesEnd(num, copy.data(), xs.data(), ys.data());
            break;
        case Phase::CANCEL:
            target->handleTouchesCancel(num, copy.data(), xs.data(), ys.data());
            break;
        }
    }

    // The log since the last call.
    Log take() {
        Log taken;
        taken.swap(log);
        return taken;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    BareGLView* view = nullptr;
    Scene* scene = nullptr;
    Log log;
    // Borrowed pointers from the latest event, not retained here. Read them only while their
    // touches hold a slot, because the table drops its reference after an end or a cancel.
    std::vector<Touch*> lastTouches;
    // Platform ids, not slot numbers. A test that calls the view directly must add its ids itself.
    std::set<intptr_t> used;
};

TEST_F(GLViewTouchTest, FifteenSlotsFilledLowestFirstAndTheSixteenthTouchIgnored) {
    // Ids 101 to 115 take slots 0 to 14 across the two reports. Id 116 finds none free and is left
    // out, while the other five in its report still begin.
    report(Phase::BEGIN, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110});
    report(Phase::BEGIN, {111, 112, 113, 114, 115, 116});
    EXPECT_EQ(take(), (Log{"began 0 1 2 3 4 5 6 7 8 9", "began 10 11 12 13 14"}));

    // Ending the touch in slot 3 frees it for the next touch that begins.
    report(Phase::END, {104});
    report(Phase::BEGIN, {117});
    EXPECT_EQ(take(), (Log{"ended 3", "began 3"}));

    // Full again: a further touch gets no slot and no event.
    report(Phase::BEGIN, {118});
    EXPECT_EQ(take(), Log{});

    // The ignored ones never became touches: their moves are dropped.
    report(Phase::MOVE, {116, 118, 117, 101});
    // The order follows the report, not the slots: 117 sits in slot 3 and 101 in slot 0.
    EXPECT_EQ(take(), (Log{"moved 3 0"}));

    // 104 has ended and is not listed; 116 and 118 are listed but hold no slot. Seventeen ids
    // therefore give fifteen touches, with slot 3 last because 117 comes late in the report.
    report(Phase::CANCEL,
           {101, 102, 103, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118});
    EXPECT_EQ(take(), (Log{"cancelled 0 1 2 4 5 6 7 8 9 10 11 12 13 14 3"}));

    // Everything is free again.
    report(Phase::BEGIN, {200});
    EXPECT_EQ(take(), (Log{"began 0"}));
}

TEST_F(GLViewTouchTest, EndedAndCancelledIdsMayBeginAgainAndSlotsAreReused) {
    // Ids 7 and 8 take slots 0 and 1. Slot 0 is freed and goes to 7 again, then both are cancelled
    // in report order, 1 before 0. Id 8 returns after 9 and still gets slot 1, as the lowest free
    // slot counts and not the id's earlier one.
    report(Phase::BEGIN, {7, 8});
    report(Phase::END, {7});
    report(Phase::BEGIN, {7});
    report(Phase::CANCEL, {8, 7});
    report(Phase::BEGIN, {9});
    report(Phase::BEGIN, {8});
    EXPECT_EQ(take(), (Log{"began 0 1", "ended 0", "began 0", "cancelled 1 0", "began 0", "began 1"}));
}

TEST_F(GLViewTouchTest, ARepeatedBeganForALiveIdGetsNoSecondTouch) {
    report(Phase::BEGIN, {5});
    // The only id is live: nothing is dispatched.
    report(Phase::BEGIN, {5});
    // A live id and a new one reported twice: the new one, once.
    report(Phase::BEGIN, {5, 6, 6});
    // The second report leaves no entry at all. In the third, 5 is skipped, 6 takes slot 1, and by
    // its second mention 6 is already live.
    EXPECT_EQ(take(), (Log{"began 0", "began 1"}));
    // Still one touch per id.
    report(Phase::END, {5, 6});
    EXPECT_EQ(take(), (Log{"ended 0 1"}));
}

TEST_F(GLViewTouchTest, ReportsForIdsWithoutASlotDispatchNothing) {
    report(Phase::MOVE, {40});
    report(Phase::END, {41});
    report(Phase::CANCEL, {42, 43});
    report(Phase::BEGIN, {44});
    report(Phase::END, {44});
    // Ended once: a second end is for an id without a slot.
    report(Phase::END, {44});
    report(Phase::CANCEL, {44});
    // Slot 0 for id 44 also shows that the three reports before it, all for unknown ids, took
    // nothing from the table.
    EXPECT_EQ(take(), (Log{"began 0", "ended 0"}));
}

TEST_F(GLViewTouchTest, EmptyOrMissingArraysAreIgnored) {
    intptr_t id = 3;
    float x = 10.0f;
    float y = 20.0f;
    // Each of these calls breaks one argument and keeps the others valid, so no check can hide
    // behind another.
    view->handleTouchesBegin(0, &id, &x, &y);
    view->handleTouchesBegin(-4, &id, &x, &y);
    view->handleTouchesBegin(1, nullptr, &x, &y);
    view->handleTouchesBegin(1, &id, nullptr, &y);
    view->handleTouchesBegin(1, &id, &x, nullptr);
    EXPECT_EQ(take(), Log{});

    // Direct calls bypass report(), so the id is noted by hand. The touch is still live when the
    // test returns, since the malformed end and cancel are ignored, and teardown removes it.
    used.insert(id);
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesMove(1, nullptr, &x, &y);
    view->handleTouchesEnd(1, &id, nullptr, &y);
    view->handleTouchesCancel(-1, &id, &x, &y);
    EXPECT_EQ(take(), (Log{"began 0"}));
}

TEST_F(GLViewTouchTest, MovesCarryForcesOfMappedIdsOnly) {
    report(Phase::BEGIN, {1, 2});
    take();

    // Ids 2 and 1 hold slots 1 and 0; 99 and 98 hold none. Positions and forces must be taken by
    // an id's place in the report: 2 is entry 1, so it gets force 0.5 and not the 0.1 of the
    // dropped entry before it.
    intptr_t ids[] = {99, 2, 98, 1};
    float xs[] = {0, 300, 0, 400};
    float ys[] = {0, 200, 0, 100};
    float fs[] = {0.1f, 0.5f, 0.2f, 0.75f};
    float ms[] = {1.0f, 2.0f, 3.0f, 4.0f};
    used.insert({99, 98});
    view->handleTouchesMove(4, ids, xs, ys, fs, ms);
    EXPECT_EQ(take(), (Log{"moved 1 0"}));
    ASSERT_EQ(lastTouches.size(), 2u);
    // Plain equality works because 0.5 and 0.75 are exact in binary and the scale is 2: pixel
    // (300, 200) becomes (150, 100).
    EXPECT_EQ(lastTouches[0]->getCurrentForce(), 0.5f);
    EXPECT_EQ(lastTouches[0]->getMaxForce(), 2.0f);
    EXPECT_EQ(lastTouches[0]->getLocationInView(), Vec2(150, 100));
    EXPECT_EQ(lastTouches[1]->getCurrentForce(), 0.75f);
    EXPECT_EQ(lastTouches[1]->getMaxForce(), 4.0f);
    EXPECT_EQ(lastTouches[1]->getLocationInView(), Vec2(200, 50));

    // The form without forces, and null force arrays, both give 0.
    view->handleTouchesMove(4, ids, xs, ys, nullptr, ms);
    EXPECT_EQ(lastTouches[0]->getCurrentForce(), 0.0f);
    // A missing force array does not affect the other one: the maximum still comes from entry 1.
    EXPECT_EQ(lastTouches[0]->getMaxForce(), 2.0f);
    view->handleTouchesMove(4, ids, xs, ys);
    EXPECT_EQ(lastTouches[1]->getCurrentForce(), 0.0f);
    EXPECT_EQ(lastTouches[1]->getMaxForce(), 0.0f);
}

TEST_F(GLViewTouchTest, AnEndedTouchIsReleasedByTheTableAfterItsEvent) {
    std::vector<Touch*> kept;
    auto* keeper = EventListenerTouchAllAtOnce::create();
    keeper->onTouchesBegan = [&kept](const std::vector<Touch*>& touches, Event*) {
        for (Touch* touch : touches) {
            // This reference keeps the object valid after the table lets go, so its count can
            // still be read at the end.
            touch->retain();
            kept.push_back(touch);
        }
    };
    std::vector<unsigned int> countsDuringEnd;
    keeper->onTouchesEnded = [&countsDuringEnd](const std::vector<Touch*>& touches, Event*) {
        for (Touch* touch : touches) {
            countsDuringEnd.push_back(touch->getReferenceCount());
        }
    };
    keeper->onTouchesCancelled = keeper->onTouchesEnded;
    dispatcher->addEventListenerWithFixedPriority(keeper, 2);

    report(Phase::BEGIN, {11, 12});
    ASSERT_EQ(kept.size(), 2u);
    // One reference belongs to the slot table and one to the listener above; the dispatch itself
    // leaves none behind.
    EXPECT_EQ(kept[0]->getReferenceCount(), 2u);

    report(Phase::END, {11});
    report(Phase::CANCEL, {12});
    // Alive while the listeners see them, the table's reference gone after.
    EXPECT_EQ(countsDuringEnd, (std::vector<unsigned int>{2u, 2u}));
    EXPECT_EQ(kept[0]->getReferenceCount(), 1u);
    EXPECT_EQ(kept[1]->getReferenceCount(), 1u);
    for (Touch* touch : kept) {
        touch->release();
    }
}

TEST_F(GLViewTouchTest, PositionsBecomeDesignUnitsWithHistoryKept) {
    purgeDirectorIfAny();
    // Scale 1.8028169, design area 191.09863 pixels below the top of the frame.
    attach(2048, 1536, 1136, 640, ResolutionPolicy::SHOW_ALL);

    // 2048 / 1136 = 1.8028 is less than 1536 / 640 = 2.4, so the width sets the scale. The design
    // area is then 640 * 1.8028 = 1153.8 pixels high, with (1536 - 1153.8) / 2 = 191.1 above it,
    // and pixel x 1024 is 1024 / 1.8028 = 568.
    intptr_t id = 77;
    used.insert(id);
    float x = 1024.0f;
    float y = 191.09863f;
    view->handleTouchesBegin(1, &id, &x, &y);
    ASSERT_EQ(lastTouches.size(), 1u);
    Touch* touch = lastTouches[0];
    EXPECT_NEAR(touch->getLocationInView().x, 568.0f, 1e-3f);
    EXPECT_NEAR(touch->getLocationInView().y, 0.0f, 1e-3f);
    // A touch that has just begun has no earlier position, so previous and start both equal the
    // current one.
    EXPECT_EQ(touch->getPreviousLocationInView(), touch->getLocationInView());
    EXPECT_EQ(touch->getStartLocationInView(), touch->getLocationInView());

    // Above the design area: a negative design y.
    x = 0.0f;
    y = 0.0f;
    view->handleTouchesMove(1, &id, &x, &y);
    EXPECT_NEAR(touch->getLocationInView().x, 0.0f, 1e-3f);
    // (0 - 191.1) / 1.8028 = -106: a point in the border is converted, neither clamped to the
    // design area nor dropped.
    EXPECT_NEAR(touch->getLocationInView().y, -106.0f, 1e-3f);
    EXPECT_NEAR(touch->getPreviousLocationInView().x, 568.0f, 1e-3f);
    EXPECT_NEAR(touch->getStartLocationInView().x, 568.0f, 1e-3f);

    x = 2048.0f;
    y = 1536.0f;
    view->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_EQ(take(), (Log{"began 0", "moved 0", "ended 0"}));
}

TEST_F(GLViewTouchTest, TouchesReachAOneByOneListenerOnASceneNodeInDesignCoordinates) {
    purgeDirectorIfAny();
    attach(2048, 1536, 1136, 640, ResolutionPolicy::SHOW_ALL);
    Node* button = Node::create();
    scene->addChild(button);

    Log seen;
    std::vector<Vec2> locations;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        seen.push_back("began " + std::to_string(touch->getID()));
        // getLocation counts y from the bottom, while getLocationInView counts from the top, so
        // the top-left corner's y of 0 becomes 640 - 0 = 640.
        locations.push_back(touch->getLocation());
        // Returning true claims the touch; otherwise this listener would get no moved or ended
        // calls for it.
        return true;
    };
    listener->onTouchMoved = [&](Touch* touch, Event*) {
        seen.push_back("moved " + std::to_string(touch->getID()));
        locations.push_back(touch->getLocation());
    };
    listener->onTouchEnded = [&](Touch* touch, Event*) {
        seen.push_back("ended " + std::to_string(touch->getID()));
        locations.push_back(touch->getLocation());
    };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, button);

    intptr_t ids[] = {1000, 2000};
    used.insert({1000, 2000});
    // The top-left corner of the design area, and its centre.
    float xs[] = {0.0f, 1024.0f};
    float ys[] = {191.09863f, 768.0f};
    view->handleTouchesBegin(2, ids, xs, ys);
    // The bottom-right corner of the design area.
    float endX[] = {2048.0f, 2048.0f};
    float endY[] = {1344.9014f, 1344.9014f};
    // Passing the address of the second id reports touch 2000 alone. Touch 1000 never moves and
    // only reaches the corner through its end report.
    view->handleTouchesMove(1, &ids[1], endX, endY);
    view->handleTouchesEnd(2, ids, endX, endY);

    EXPECT_EQ(seen, (Log{"began 0", "began 1", "moved 1", "ended 0", "ended 1"}));
    ASSERT_EQ(locations.size(), 5u);
    // Design units with the origin at the bottom-left.
    const Vec2 expected[] = {{0, 640}, {568, 320}, {1136, 0}, {1136, 0}, {1136, 0}};
    for (size_t i = 0; i < locations.size(); ++i) {
        EXPECT_NEAR(locations[i].x, expected[i].x, 1e-2f) << i;
        EXPECT_NEAR(locations[i].y, expected[i].y, 1e-2f) << i;
    }
}

TEST_F(GLViewTouchTest, AListenerEndingATouchWhileItBeginsLeavesTheOthersALiveTouch) {
    // The first listener cancels the touch from inside its began callback;
    // the second one still reads it afterwards.
    Log seen;
    auto* canceller = EventListenerTouchOneByOne::create();
    canceller->onTouchBegan = [&](Touch* touch, Event*) {
        seen.push_back("first began " + std::to_string(touch->getID()));
        // A nested report: the slot is freed while the outer began dispatch is still running, so
        // the touch object must outlive its slot for the second listener to read its id.
        report(Phase::CANCEL, {55});
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(canceller, -2);
    auto* reader = EventListenerTouchOneByOne::create();
    reader->onTouchBegan = [&](Touch* touch, Event*) {
        seen.push_back("second began " + std::to_string(touch->getID()));
        return false;
    };
    dispatcher->addEventListenerWithFixedPriority(reader, -1);

    report(Phase::BEGIN, {55});
    EXPECT_EQ(seen, (Log{"first began 0", "second began 0"}));
    // The cancellation went out (inside the began dispatch) and freed the slot.
    EXPECT_EQ(take(), (Log{"cancelled 0", "began 0"}));
    // Id 56 gets the freed slot 0. The first listener cancels 55 again, which now has no slot, so
    // no cancelled entry appears.
    report(Phase::BEGIN, {56});
    EXPECT_EQ(take(), (Log{"began 0"}));
}

TEST_F(GLViewTouchTest, TheTableKeepsWorkingWithoutADirector) {
    purgeDirectorIfAny();
    BareGLView* lone = BareGLView::create(2048, 1536);
    // Ids 1 and 2 take slots 0 and 1 although nobody can be told. The recorder went away with the
    // old director, so the log stays empty.
    report(Phase::BEGIN, {1, 2}, lone);
    report(Phase::END, {1}, lone);
    EXPECT_EQ(take(), Log{});

    // Touch 2 still holds slot 1; slot 0 is free again.
    attach(2048, 1536, 1024, 768, ResolutionPolicy::EXACT_FIT);
    // The new view cancels a touch that began on the lone view, which works because slots do not
    // belong to one view.
    report(Phase::BEGIN, {3});
    report(Phase::CANCEL, {2, 3});
    EXPECT_EQ(take(), (Log{"began 0", "cancelled 1 0"}));
}

} // namespace
} // namespace testing_glview
} // namespace engine
