// The "RaiseEvent" road: how the listener turns posted dictionaries into
// events for the platform logger, and what becomes of their references.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__String.h"
#include "game/analytics/AnalyticsPipeline.h"
#include "game/analytics/Listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zorvanta::analytics;

// Turns each call into one line of text and keeps them in call order, so a test compares a whole
// conversation with the logger as a single vector. A call too many, one too few or a changed order
// all fail the same comparison.
struct RecordingLogger : PlatformLogger {
    void updateUserProfile(const UserProfile& profile) override {
        calls.push_back("profile " + profile.userId);
    }
    void updateAppName(const UserProfile&) override { calls.push_back("appName"); }
    // Students come out as name:grade in the order the profile lists them, so the text also shows
    // how the list was ordered.
    void updateStudentsAndGrades(const UserProfile& profile) override {
        std::string text = "students";
        for (const auto& student : *profile.students)
            text += " " + student->name + ":" + student->grade;
        calls.push_back(text);
    }
    void onRaiseEvent(const AnalyticsEvent& event) override {
        std::string text = "event " + event.name;
        for (const auto& entry : *event.properties)
            text += " " + entry.first + "=" + entry.second;
        calls.push_back(text);
    }
    void onRaiseEventWithName(const std::string& name) override { calls.push_back("named " + name); }
    std::vector<std::string> calls;
};

// Answers from plain fields, which a test fills in before it posts the notification that has the
// profile built.
struct FixedData : AnalyticsDataSource {
    std::string parentEmail() override { return email; }
    std::vector<LearnerFacts> learners() override { return list; }
    std::string email;
    std::vector<LearnerFacts> list;
};

class ListenerTest : public ::testing::Test {
protected:
    // The platform gets raw pointers to the fixture's own members, which is why TearDown has to
    // install an empty one before they go.
    void SetUp() override {
        AnalyticsPlatform platform;
        platform.logger = &logger;
        platform.data = &data;
        AnalyticsPlatform::install(platform);
    }
    // The analytics instance goes first, while the logger it was given still exists. Clearing the
    // pool last frees the autoreleased dictionaries, so none reaches the next test.
    void TearDown() override {
        Analytics::destroyInstance();
        AnalyticsPlatform::install(AnalyticsPlatform());
        pool()->clear();
    }

    static engine::AutoreleasePool* pool() { return engine::PoolManager::getInstance()->getCurrentPool(); }
    static void post(engine::Ref* event) {
        engine::__NotificationCenter::getInstance()->postNotification("RaiseEvent", event);
    }

    RecordingLogger logger;
    FixedData data;
};

// The name leads the line and is not repeated among the properties. Each event is logged once
// although startListening follows start, which by itself is enough to have events heard, as the
// next test shows.
TEST_F(ListenerTest, StartingAnnouncesTheLaunchAndEventsArriveOnceWithTheirProperties) {
    Analytics::getInstance()->start();
    Listener::getInstance()->startListening();
    engine::__Dictionary* event = Listener::getInstance()->createEvent("Level Played");
    event->setObject(engine::__String::create("Win"), "End Reason");
    event->setObject(engine::__String::create("bridge-3"), "Name");
    post(event);
    post(Listener::getInstance()->createEvent("First Launch"));
    EXPECT_EQ(logger.calls, std::vector<std::string>({"named App Launched",
                                                      "event Level Played End Reason=Win Name=bridge-3",
                                                      "event First Launch"}));
}

// Follows the second reference that createEvent adds while the listener is on. The test retains
// each dictionary it wants to inspect later, so its count can still be read after the pool has let
// go.
TEST_F(ListenerTest, TheExtraReferenceIsGivenUpOnEveryPath) {
    Analytics::getInstance()->start();
    // Handled: only the pool's reference is left.
    engine::__Dictionary* handled = Listener::getInstance()->createEvent("Printables");
    // One reference is the pool's and one is the extra. The retain makes three, and handling the
    // post gives up the extra, leaving the pool's and the test's.
    EXPECT_EQ(handled->getReferenceCount(), 2u);
    handled->retain();
    post(handled);
    EXPECT_EQ(handled->getReferenceCount(), 2u);

    // No name: dropped quietly, and its reference still goes.
    engine::__Dictionary* nameless = Listener::getInstance()->createEvent("Printables");
    // The name is an ordinary entry under "EventName", so removing it leaves an event that cannot
    // be named.
    nameless->removeObjectForKey("EventName");
    nameless->setObject(engine::__String::create("x"), "Login");
    nameless->retain();
    post(nameless);
    EXPECT_EQ(nameless->getReferenceCount(), 2u);

    // A property named "EventName" is the name, not a property.
    engine::__Dictionary* renamed = Listener::getInstance()->createEvent("Printables");
    // Setting the key again replaces the name createEvent stored, so the log shows "event Renamed"
    // with no property after it.
    renamed->setObject(engine::__String::create("Renamed"), "EventName");
    post(renamed);

    // Posted twice: the second post takes nothing more.
    handled->retain();
    // The count goes from two to three with the retain and stays there, yet the event is logged a
    // second time: only the reference is guarded against repeats, not the logging.
    post(handled);
    EXPECT_EQ(handled->getReferenceCount(), 3u);
    handled->release();

    // Not a dictionary, or no object at all: nothing happens.
    post(engine::__String::create("x"));
    post(nullptr);
    EXPECT_EQ(logger.calls, std::vector<std::string>({"named App Launched", "event Printables",
                                                      "event Renamed", "event Printables"}));

    // Made while nobody listens: the pool holds its one reference.
    Analytics::destroyInstance();
    // With no listener to give it up, no extra reference is added: one at creation, two after the
    // retain, and still two after the post.
    engine::__Dictionary* unheard = Listener::getInstance()->createEvent("Printables");
    EXPECT_EQ(unheard->getReferenceCount(), 1u);
    unheard->retain();
    post(unheard);
    EXPECT_EQ(unheard->getReferenceCount(), 2u);

    // Made while listening, never posted, then the listener stops: the pool
    // takes the extra reference too.
    Listener::getInstance()->startListening();
    engine::__Dictionary* orphan = Listener::getInstance()->createEvent("Printables");
    orphan->retain();
    Listener::getInstance()->stopListening();
    // Pool, extra and the test's retain make three. Stopping only hands the extra to the pool, so
    // the count drops when the pool is cleared, by two at once.
    EXPECT_EQ(orphan->getReferenceCount(), 3u);
    pool()->clear();
    // All four are down to the test's own retain, and this release frees them.
    for (engine::__Dictionary* kept : {handled, nameless, unheard, orphan}) {
        EXPECT_EQ(kept->getReferenceCount(), 1u);
        kept->release();
    }
}

// The second Ada is dropped and the first one's grade stays. An empty name or grade becomes
// Unknown. The students come out sorted by name, since in the order given Unknown:G1 would stand
// before Bo.
TEST_F(ListenerTest, TheProfileListsEachLoginOnceWithUnknownForWhatIsMissing) {
    data.email = "parent@example.com";
    data.list = {{"Ada", "KG"}, {"Ada", "G2"}, {"", "G1"}, {"Bo", ""}};
    Analytics::getInstance()->start();
    // The notification carries no object: address and students are taken from the data source.
    engine::__NotificationCenter::getInstance()->postNotification("UserIdentifiedByEmail");
    EXPECT_EQ(logger.calls, std::vector<std::string>({"named App Launched", "profile parent@example.com",
                                                      "appName", "students Ada:KG Bo:Unknown Unknown:G1"}));
}

} // namespace
