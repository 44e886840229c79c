/*
 * Checks how notifications are registered, filtered, posted and removed through the process-wide
 * centre. Listeners write each call they receive to a log shared by the fixture, and the tests
 * compare that log with the expected sequence of names and objects, so both delivery and order are
 * covered. Because the centre outlives every test, the fixture removes its listeners and empties
 * the current pool afterwards. Hooks on a listener let a test remove, add or post while a post is
 * still running.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// A call seen by an observer: who was called and with which object.
struct Call {
    std::string who;
    Ref* object;
    bool operator==(const Call& other) const { return who == other.who && object == other.object; }
};

// Lets a failed log comparison show readable calls. The object appears as an address, so null and
// the two senders can be told apart.
std::ostream& operator<<(std::ostream& os, const Call& call) {
    return os << call.who << "(" << static_cast<const void*>(call.object) << ")";
}

class Listener : public Ref {
public:
    Listener(std::vector<Call>* log, std::string name) : _log(log), _name(std::move(name)) {}

    // The call is logged before the hook runs, so anything the hook triggers appears after it in
    // the log.
    void onNote(Ref* object) {
        _log->push_back({_name, object});
        if (hook) {
            hook();
        }
    }
    void onOther(Ref* object) { _log->push_back({_name + ".other", object}); }

    std::function<void()> hook;

private:
    // Not owned. The log must outlive the listener, which the fixture ensures by declaring it
    // first.
    std::vector<Call>* _log;
    std::string _name;
};

class Sender : public Ref {};

class NotificationCenterTest : public ::testing::Test {
protected:
    // The listeners are fixture members and die after this, while the centre lives on. A
    // registration left behind would reach into the next test with a dead target. The pool is
    // emptied last, so that references it still holds are dropped while the listeners exist.
    void TearDown() override {
        for (Listener* listener : {&a, &b, &c}) {
            center->removeAllObservers(listener);
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void observe(Listener& listener, const std::string& name, Ref* sender = nullptr) {
        center->addObserver(&listener, ENG_CALLFUNCO_SELECTOR(Listener::onNote), name, sender);
    }

    __NotificationCenter* center = __NotificationCenter::getInstance();
    std::vector<Call> log;
    Listener a{&log, "a"};
    Listener b{&log, "b"};
    Listener c{&log, "c"};
    Sender senderA;
    Sender senderB;
};

} // namespace

TEST_F(NotificationCenterTest, OneCentreForTheProcess) {
    EXPECT_EQ(__NotificationCenter::getInstance(), center);
    EXPECT_EQ(center->getScriptHandler(), 0);
}

TEST_F(NotificationCenterTest, CallsMatchingObserversInRegistrationOrder) {
    observe(b, "go");
    observe(a, "go");
    observe(c, "stop");
    center->postNotification("go");
    EXPECT_EQ(log, (std::vector<Call>{{"b", nullptr}, {"a", nullptr}}));

    log.clear();
    center->postNotification("Go"); // names are case-sensitive
    center->postNotification("unknown");
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, DuplicateRegistrationIsKeptOnce) {
    observe(a, "go");
    // Same target, name and sender: ignored, even with another selector.
    center->addObserver(&a, ENG_CALLFUNCO_SELECTOR(Listener::onOther), "go", nullptr);
    // A different sender makes this a separate registration, so the post reaches the listener
    // twice: once with null and once with the stored sender.
    observe(a, "go", &senderA);
    center->postNotification("go");
    EXPECT_EQ(log, (std::vector<Call>{{"a", nullptr}, {"a", &senderA}}));
}

TEST_F(NotificationCenterTest, SenderFilter) {
    observe(a, "go", &senderA);
    observe(b, "go", &senderB);
    observe(c, "go");

    // The observer bound to senderB is filtered out. The one registered without a sender accepts
    // any, and receives the posted object.
    center->postNotification("go", &senderA);
    EXPECT_EQ(log, (std::vector<Call>{{"a", &senderA}, {"c", &senderA}}));

    // No sender reaches every observer; each gets its own stored sender.
    log.clear();
    center->postNotification("go");
    EXPECT_EQ(log, (std::vector<Call>{{"a", &senderA}, {"b", &senderB}, {"c", nullptr}}));
}

TEST_F(NotificationCenterTest, RemoveObserverRemovesOnlyTheFirstRegistered) {
    observe(a, "go", &senderA);
    observe(a, "go", &senderB);
    observe(a, "stop");
    // Three registrations name this listener, two of them for "go". Only the senderA one goes,
    // which leaves senderB for "go" and the one for "stop".
    center->removeObserver(&a, "go");
    center->postNotification("go");
    center->postNotification("stop");
    EXPECT_EQ(log, (std::vector<Call>{{"a", &senderB}, {"a", nullptr}}));

    log.clear();
    center->removeObserver(&b, "go"); // nothing registered: nothing happens
    // Takes away the remaining "go" registration, so the next post finds nobody.
    center->removeObserver(&a, "go");
    center->postNotification("go");
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, RemoveAllObserversCountsWhatItRemoved) {
    EXPECT_EQ(center->removeAllObservers(&a), 0);
    observe(a, "go");
    observe(b, "go");
    observe(a, "stop");
    observe(a, "go", &senderA);
    // Counts across names and senders: two for "go" and one for "stop". The other listener's
    // registration survives.
    EXPECT_EQ(center->removeAllObservers(&a), 3);
    center->postNotification("go");
    center->postNotification("stop");
    EXPECT_EQ(log, (std::vector<Call>{{"b", nullptr}}));
    EXPECT_EQ(center->removeAllObservers(&a), 0);
}

TEST_F(NotificationCenterTest, ObserversRemovedDuringAPostAreStillCalledByIt) {
    observe(a, "go");
    observe(b, "go");
    // The first listener removes both registrations before the second has had its turn. The second
    // is still called, because the post works from the snapshot it took at the start.
    a.hook = [&] {
        center->removeObserver(&a, "go");
        center->removeObserver(&b, "go");
    };
    center->postNotification("go");
    EXPECT_EQ(log, (std::vector<Call>{{"a", nullptr}, {"b", nullptr}}));

    log.clear();
    PoolManager::getInstance()->getCurrentPool()->clear(); // the snapshot lets them go
    center->postNotification("go");
    EXPECT_TRUE(log.empty());
}

TEST_F(NotificationCenterTest, ObserversAddedDuringAPostWaitForTheNext) {
    observe(a, "go");
    a.hook = [&] {
        a.hook = nullptr;
        observe(b, "go");
    };
    // The hook registers b while this post is under way, so b first appears in the log of the
    // following post.
    center->postNotification("go");
    EXPECT_EQ(log, (std::vector<Call>{{"a", nullptr}}));

    log.clear();
    center->postNotification("go");
    EXPECT_EQ(log, (std::vector<Call>{{"a", nullptr}, {"b", nullptr}}));
}

TEST_F(NotificationCenterTest, PostingFromInsideAPost) {
    observe(a, "outer");
    observe(b, "inner");
    // The nested post finishes inside the outer listener's call, and each post keeps its own
    // sender.
    a.hook = [&] { center->postNotification("inner", &senderB); };
    center->postNotification("outer", &senderA);
    EXPECT_EQ(log, (std::vector<Call>{{"a", &senderA}, {"b", &senderB}}));
}

TEST_F(NotificationCenterTest, ObserverWithoutTargetOrSelectorDoesNothing) {
    auto* noTarget =
        new NotificationObserver(nullptr, ENG_CALLFUNCO_SELECTOR(Listener::onNote), "go", nullptr);
    // With either half missing the call is a no-op, whatever object is passed. The getters still
    // report the stored values.
    noTarget->performSelector(&senderA);
    auto* noSelector = new NotificationObserver(&a, nullptr, "go", &senderA);
    noSelector->performSelector(nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(noSelector->getSender(), &senderA);
    EXPECT_EQ(noSelector->getHandler(), 0);
    // Made with new and given to no pool, so the test drops the creation reference itself.
    noTarget->release();
    noSelector->release();

    // Null registrations posted through the centre are harmless too.
    center->addObserver(&a, nullptr, "go", nullptr);
    center->postNotification("go");
    EXPECT_TRUE(log.empty());
}
