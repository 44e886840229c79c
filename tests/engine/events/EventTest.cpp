/*
 * Checks the event objects, the touch record and the listeners without going through a dispatcher.
 * Each event kind is built directly and its type and fields are read back. Listeners come from
 * their create functions, and the tests call the function returned by getOnEvent themselves, which
 * is the path from an event to the user's callback. That wrapper has to pick the right callback,
 * cope with an empty one and ignore events of another type. Listeners are autoreleased, so the
 * fixture empties the pool after each test.
 */
#include "engine/events/Event.h"
#include "engine/events/EventAcceleration.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventFocus.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventTouch.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Touch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

class EventTest : public ::testing::Test {
protected:
    // Drops the listeners a test created, along with the lambdas they hold. Those lambdas capture
    // locals of the finished test by reference, so after this point they may be destroyed but must
    // not be called.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(EventTest, NewEventIsNotStoppedAndHasNoTarget) {
    EventCustom event("game_over");
    EXPECT_EQ(event.getType(), Event::Type::CUSTOM);
    EXPECT_FALSE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), nullptr);
    EXPECT_EQ(event.getUserData(), nullptr);
    EXPECT_EQ(event.getEventName(), "game_over");

    event.stopPropagation();
    EXPECT_TRUE(event.isStopped());
}

TEST_F(EventTest, EventKindsCarryTheirTypeAndFields) {
    // The numeric values are pinned at both ends, so inserting or reordering an enumerator between
    // them shows up here.
    EXPECT_EQ(static_cast<int>(Event::Type::TOUCH), 0);
    EXPECT_EQ(static_cast<int>(Event::Type::CUSTOM), 6);

    EventTouch touchEvent;
    EXPECT_EQ(touchEvent.getType(), Event::Type::TOUCH);
    EXPECT_TRUE(touchEvent.getTouches().empty());
    // The list starts empty but with room already reserved, so adding up to MAX_TOUCHES pointers
    // does not reallocate.
    EXPECT_GE(touchEvent.getTouches().capacity(), static_cast<size_t>(EventTouch::MAX_TOUCHES));

    EventKeyboard keyEvent(EventKeyboard::KeyCode::KEY_BACK, false);
    EXPECT_EQ(keyEvent.getType(), Event::Type::KEYBOARD);
    EXPECT_EQ(static_cast<int>(keyEvent.getKeyCode()), 6);
    EXPECT_FALSE(keyEvent.isPressed());

    Acceleration acc;
    acc.x = 0.5;
    acc.y = -1.0;
    acc.z = 0.25;
    acc.timestamp = 12.5;
    EventAcceleration accEvent(acc);
    acc.x = 9.0; // the event holds its own copy
    EXPECT_EQ(accEvent.getType(), Event::Type::ACCELERATION);
    EXPECT_DOUBLE_EQ(accEvent.getAcceleration()->x, 0.5);
    EXPECT_DOUBLE_EQ(accEvent.getAcceleration()->timestamp, 12.5);
    // The reading inside the event is a reference-counted object with a count of its own, starting
    // at 1 whatever happens to the source it was copied from.
    EXPECT_EQ(accEvent.getAcceleration()->getReferenceCount(), 1u);
}

TEST_F(EventTest, FocusEventTakesLosingWidgetFirst) {
    // Plain ints lend their addresses as two distinct widget pointers. The event only stores and
    // returns them here, so nothing may dereference them as widgets.
    int a = 0;
    int b = 0;
    auto* widgetA = reinterpret_cast<ui::Widget*>(&a);
    auto* widgetB = reinterpret_cast<ui::Widget*>(&b);
    EventFocus event(widgetA, widgetB);
    EXPECT_EQ(event.getType(), Event::Type::FOCUS);
    EXPECT_EQ(event.getWidgetGetFocus(), widgetB);
    EXPECT_EQ(event.getWidgetLoseFocus(), widgetA);
}

TEST_F(EventTest, TouchUpdatesKeepStartAndPreviousPoints) {
    Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    EXPECT_TRUE(touch.getLocationInView().isZero());
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);

    // The first update has no earlier point to keep, so the current, previous and start points all
    // become (10, 20).
    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_EQ(touch.getLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));

    // From the second update on, the current point moves into previous before being overwritten,
    // while start stays at (10, 20). The next call then shows (15, 25) as previous.
    touch.setTouchInfo(3, 15.0f, 25.0f, 0.5f, 6.6667f);
    EXPECT_EQ(touch.getLocationInView(), Vec2(15.0f, 25.0f));
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_EQ(touch.getStartLocationInView(), Vec2(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 6.6667f);

    // The short form clears the forces again.
    touch.setTouchInfo(3, 16.0f, 26.0f);
    EXPECT_EQ(touch.getPreviousLocationInView(), Vec2(15.0f, 25.0f));
    EXPECT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_EQ(touch.getMaxForce(), 0.0f);
}

TEST_F(EventTest, ListenersAreCreatedAutoreleasedWithTheirIds) {
    auto* oneByOne = EventListenerTouchOneByOne::create();
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    auto* keyboard = EventListenerKeyboard::create();
    auto* acceleration = EventListenerAcceleration::create([](Acceleration*, Event*) {});
    auto* custom = EventListenerCustom::create("score_changed", [](EventCustom*) {});

    struct Row {
        EventListener* listener;
        EventListener::Type type;
        std::string id;
    };
    // The built-in kinds have a fixed id each, whereas a custom listener uses the event name it
    // was created with.
    const Row rows[] = {
        {oneByOne, EventListener::Type::TOUCH_ONE_BY_ONE, "__eng_touch_one_by_one"},
        {allAtOnce, EventListener::Type::TOUCH_ALL_AT_ONCE, "__eng_touch_all_at_once"},
        {keyboard, EventListener::Type::KEYBOARD, "__eng_keyboard"},
        {acceleration, EventListener::Type::ACCELERATION, "__eng_acceleration"},
        {custom, EventListener::Type::CUSTOM, "score_changed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(row.listener, nullptr);
        EXPECT_EQ(row.listener->getType(), row.type);
        EXPECT_EQ(row.listener->getListenerID(), row.id);
        EXPECT_FALSE(row.listener->isRegistered());
        EXPECT_TRUE(row.listener->isEnabled());
        EXPECT_FALSE(row.listener->isPaused());
        EXPECT_EQ(row.listener->getAssociatedNode(), nullptr);
        // Autorelease only schedules a later release, so the count is still the 1 from
        // construction until the pool is cleared.
        EXPECT_EQ(row.listener->getReferenceCount(), 1u);
    }
    EXPECT_FALSE(oneByOne->isSwallowTouches());
    EXPECT_EQ(static_cast<int>(EventListener::Type::CUSTOM), 8);
}

TEST_F(EventTest, CheckAvailableNeedsTheDeciderCallbacks) {
    auto touchBegan = [](Touch*, Event*) { return true; };
    auto touchOther = [](Touch*, Event*) {};
    auto touches = [](const std::vector<Touch*>&, Event*) {};
    auto key = [](EventKeyboard::KeyCode, Event*) {};

    struct Case {
        const char* name;
        // A factory rather than a ready listener, so each one is created inside the loop under its
        // own trace. The base return type lets lambdas returning different listener classes share
        // one table; the callbacks they capture by reference are locals that outlive it.
        std::function<EventListener*()> make;
        bool available;
    };
    // One-by-one touch needs the began callback, and the other three together do not make up for
    // it. For all-at-once touch the cancelled callback alone is enough, as is the released one for
    // the keyboard. Acceleration and custom listeners depend on their single callback, and
    // creating them with an empty one still returns an object.
    const Case cases[] = {
        {"one-by-one without callbacks", [] { return EventListenerTouchOneByOne::create(); }, false},
        {"one-by-one without began",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMoved = touchOther;
             l->onTouchEnded = touchOther;
             l->onTouchCancelled = touchOther;
             return l;
         },
         false},
        {"one-by-one with began",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegan = touchBegan;
             return l;
         },
         true},
        {"all-at-once without callbacks", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with cancelled only",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = touches;
             return l;
         },
         true},
        {"keyboard without callbacks", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with released only",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyReleased = key;
             return l;
         },
         true},
        {"acceleration with empty callback", [] { return EventListenerAcceleration::create(nullptr); },
         false},
        {"acceleration with callback",
         [] { return EventListenerAcceleration::create([](Acceleration*, Event*) {}); }, true},
        {"custom with empty callback", [] { return EventListenerCustom::create("x", nullptr); }, false},
        {"custom with callback", [] { return EventListenerCustom::create("x", [](EventCustom*) {}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventListener* listener = c.make();
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->checkAvailable(), c.available);
    }
}

TEST_F(EventTest, KeyboardCallbackFollowsThePressedFlag) {
    auto* listener = EventListenerKeyboard::create();
    std::vector<std::string> calls;
    listener->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("pressed " + std::to_string(static_cast<int>(code)));
    };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        calls.push_back("released " + std::to_string(static_cast<int>(code)));
    };

    // The release is sent before the press to show that the choice rests on each event's flag and
    // not on the order of events.
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    listener->getOnEvent()(&released);
    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_BACK, true);
    listener->getOnEvent()(&pressed);
    EXPECT_EQ(calls, (std::vector<std::string>{"released 6", "pressed 6"}));

    // Only the released callback: a press reaches nothing.
    listener->onKeyPressed = nullptr;
    // The same listener is reused, so the wrapper has to look at its callback members when the
    // event arrives and not at the time of creation.
    calls.clear();
    listener->getOnEvent()(&pressed);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventTest, AccelerationCallbackGetsTheEventsOwnReading) {
    Acceleration* seen = nullptr;
    Event* seenEvent = nullptr;
    auto* listener = EventListenerAcceleration::create([&](Acceleration* acc, Event* event) {
        seen = acc;
        seenEvent = event;
    });
    Acceleration acc;
    acc.y = 0.75;
    EventAcceleration event(acc);
    listener->getOnEvent()(&event);
    // The callback gets a pointer into the event, not a copy, so it is valid only as long as the
    // event itself.
    EXPECT_EQ(seen, event.getAcceleration());
    EXPECT_EQ(seenEvent, &event);
    EXPECT_DOUBLE_EQ(seen->y, 0.75);
}

TEST_F(EventTest, AccelerationListenerWithoutCallbackDoesNotThrow) {
    auto* empty = EventListenerAcceleration::create(nullptr);
    ASSERT_NE(empty, nullptr);
    EventAcceleration event(Acceleration{});
    // Calling an empty std::function throws std::bad_function_call, so the wrapper has to test the
    // callback before it calls it.
    EXPECT_NO_THROW(empty->getOnEvent()(&event));

    // A callback cleared after creation is not called either.
    int calls = 0;
    auto* cleared = EventListenerAcceleration::create([&](Acceleration*, Event*) { ++calls; });
    // Clearing the public member must take effect on the wrapper that was already installed by
    // create.
    cleared->onAccelerationEvent = nullptr;
    EXPECT_NO_THROW(cleared->getOnEvent()(&event));
    EXPECT_EQ(calls, 0);
}

TEST_F(EventTest, CustomCallbackReceivesTheCustomEvent) {
    int data = 42;
    EventCustom* seen = nullptr;
    auto* listener = EventListenerCustom::create("level_won", [&](EventCustom* event) { seen = event; });
    EventCustom event("level_won");
    // User data is an untyped pointer that the event hands on as it is, so the receiver must cast
    // it back to the type the sender used.
    event.setUserData(&data);
    listener->getOnEvent()(&event);
    ASSERT_EQ(seen, &event);
    EXPECT_EQ(*static_cast<int*>(seen->getUserData()), 42);
}

TEST_F(EventTest, ClonesCopyOnlyTheCallbacks) {
    int began = 0;
    auto* touch = EventListenerTouchOneByOne::create();
    // The count goes up before the comparison, so the callback returns true and also records that
    // it ran.
    touch->onTouchBegan = [&](Touch*, Event*) { return ++began > 0; };
    // Every setting is moved off its default first, so the checks on the clone can tell a copied
    // value from a fresh one.
    touch->setSwallowTouches(true);
    touch->setEnabled(false);
    touch->setPaused(true);
    touch->setRegistered(true);
    touch->setFixedPriority(7);

    EventListenerTouchOneByOne* copy = touch->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, touch);
    // The swallow flag travels with the callbacks. Enabled, paused, registered and priority start
    // afresh, so a clone of a registered listener can itself be registered.
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(copy->isPaused());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(copy->getFixedPriority(), 0);
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    // The clone's callback shares the captured counter with the original, so calling it raises
    // began from 0 to 1.
    copy->onTouchBegan(nullptr, nullptr);
    EXPECT_EQ(began, 1);

    int customCalls = 0;
    auto* custom = EventListenerCustom::create("bonus", [&](EventCustom*) { ++customCalls; });
    EventListenerCustom* customCopy = custom->clone();
    ASSERT_NE(customCopy, nullptr);
    EXPECT_EQ(customCopy->getListenerID(), "bonus");
    EventCustom event("bonus");
    // Running the clone's wrapper, rather than the callback itself, shows that the clone has been
    // wired up and not just given a copy of the member.
    customCopy->getOnEvent()(&event);
    EXPECT_EQ(customCalls, 1);

    int keys = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    EventListenerKeyboard* keyboardCopy = keyboard->clone();
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    keyboardCopy->getOnEvent()(&released);
    EXPECT_EQ(keys, 1);

    auto* acceleration = EventListenerAcceleration::create(nullptr);
    // Cloning a listener with no callback still yields an object, and the clone is unavailable
    // just like its source.
    EXPECT_FALSE(acceleration->clone()->checkAvailable());

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesEnded = [](const std::vector<Touch*>&, Event*) {};
    EventListenerTouchAllAtOnce* allCopy = allAtOnce->clone();
    EXPECT_TRUE(allCopy->checkAvailable());
    EXPECT_TRUE(static_cast<bool>(allCopy->onTouchesEnded));
    EXPECT_FALSE(static_cast<bool>(allCopy->onTouchesBegan));
}

TEST_F(EventTest, ListenersIgnoreEventsOfAnotherKindFiledUnderTheirId) {
    // A custom event may carry any name, including a built-in listener id.
    int keys = 0;
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    keyboard->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { ++keys; };
    // The name equals the keyboard listener's id, so a lookup by id would bring the two together.
    // The wrapper must check the event type before casting, or it would read key fields from an
    // object that has none.
    EventCustom disguised("__eng_keyboard");
    keyboard->getOnEvent()(&disguised);
    EXPECT_EQ(keys, 0);

    int readings = 0;
    auto* acceleration = EventListenerAcceleration::create([&](Acceleration*, Event*) { ++readings; });
    EventCustom disguisedReading("__eng_acceleration");
    acceleration->getOnEvent()(&disguisedReading);
    EXPECT_EQ(readings, 0);

    int customs = 0;
    // The reverse direction: a custom listener filed under the keyboard id is handed a real key
    // event and must not treat it as a custom one.
    auto* custom = EventListenerCustom::create("__eng_keyboard", [&](EventCustom*) { ++customs; });
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
    custom->getOnEvent()(&key);
    EXPECT_EQ(customs, 0);
}

} // namespace
} // namespace engine
