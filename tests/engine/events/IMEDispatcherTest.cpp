/*
 * Checks how the process-wide input method dispatcher picks one attached delegate for text and
 * tells all registered delegates about the keyboard. A delegate registers itself on construction
 * and leaves on destruction; attaching is a separate step that needs its consent and that of any
 * delegate attached before it. Recording delegates write each call to a log, and the tests compare
 * the exact sequence. As the dispatcher outlives each test, delegates are locals whose destructors
 * leave nothing attached or registered for the next one.
 */
#include "engine/events/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using Log = std::vector<std::string>;

// A delegate that records every call it receives, with its name.
class RecordingDelegate : public IMEDelegate {
public:
    // The log is held by reference, so it must outlive the delegate; the tests declare it first
    // for that reason. Both consents default to yes.
    RecordingDelegate(std::string name, Log& log, bool canAttach = true, bool canDetach = true)
        : name(std::move(name)), log(log), canAttach(canAttach), canDetach(canDetach) {}

    bool canAttachWithIME() override {
        record("canAttach");
        return canAttach;
    }
    void didAttachWithIME() override {
        record("didAttach");
        // The hook runs after the record is written, so anything it triggers appears later in the
        // log than the notification itself.
        if (onDidAttach) onDidAttach();
    }
    bool canDetachWithIME() override {
        record("canDetach");
        return canDetach;
    }
    void didDetachWithIME() override {
        record("didDetach");
        if (onDidDetach) onDidDetach();
    }
    void insertText(const char* text, size_t len) override { record("insert " + std::string(text, len)); }
    void deleteBackward() override { record("deleteBackward"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { keyboard("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { keyboard("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { keyboard("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { keyboard("didHide", info); }

    std::string name;
    Log& log;
    bool canAttach;
    bool canDetach;
    // Holds the address of the record last received, which lets a test check identity; it is valid
    // only while the sender's record lives.
    IMEKeyboardNotificationInfo* lastInfo = nullptr;
    std::function<void()> onDidAttach;
    std::function<void()> onDidDetach;

private:
    void record(const std::string& what) { log.push_back(name + " " + what); }
    void keyboard(const char* what, IMEKeyboardNotificationInfo& info) {
        lastInfo = &info;
        record(what);
    }
};

IMEDispatcher* dispatcher() {
    return IMEDispatcher::getInstance();
}

void type(const char* text) {
    // The length is counted in chars, so a letter encoded in several bytes counts as several.
    dispatcher()->dispatchInsertText(text, std::char_traits<char>::length(text));
}

TEST(IMEDispatcherTest, IsOneProcessWideObject) {
    EXPECT_NE(dispatcher(), nullptr);
    EXPECT_EQ(dispatcher(), IMEDispatcher::getInstance());
}

TEST(IMEDispatcherTest, DefaultDelegateRefusesToAttachAndIgnoresEverything) {
    // Overrides nothing, so the test exercises the base class defaults.
    struct Plain : IMEDelegate {};
    Plain plain;
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_FALSE(plain.detachWithIME());
    EXPECT_EQ(plain.getContentText(), "");
    plain.controlKey(6);
    type("ignored");
}

TEST(IMEDispatcherTest, AttachAsksTheDelegateAndNotifiesItOnce) {
    Log log;
    RecordingDelegate refusing("R", log, /*canAttach=*/false);
    RecordingDelegate willing("W", log);

    EXPECT_FALSE(refusing.attachWithIME());
    // Only the question is logged: a refusal ends the attempt before didAttach.
    EXPECT_EQ(log, (Log{"R canAttach"}));
    type("a");
    EXPECT_EQ(log.size(), 1u) << "nothing attached, text dropped";

    log.clear();
    EXPECT_TRUE(willing.attachWithIME());
    EXPECT_EQ(log, (Log{"W canAttach", "W didAttach"}));

    log.clear();
    EXPECT_TRUE(willing.attachWithIME()) << "already attached";
    EXPECT_TRUE(dispatcher()->attachDelegateWithIME(&willing));
    EXPECT_TRUE(log.empty()) << "no question and no second didAttach";
}

TEST(IMEDispatcherTest, NullAndUnregisteredDelegatesAreRefused) {
    Log log;
    RecordingDelegate d("D", log);
    EXPECT_FALSE(dispatcher()->attachDelegateWithIME(nullptr));
    EXPECT_FALSE(dispatcher()->detachDelegateWithIME(nullptr));

    // The constructor has already registered the delegate, so it has to be taken out before an
    // unregistered one can be tried.
    dispatcher()->removeDelegate(&d);
    dispatcher()->removeDelegate(&d); // not in the list any more: ignored
    dispatcher()->removeDelegate(nullptr);
    EXPECT_FALSE(d.attachWithIME());
    EXPECT_TRUE(log.empty()) << "an unregistered delegate is not asked";

    // A null entry must not get in the way of the real registration that follows.
    dispatcher()->addDelegate(nullptr);
    dispatcher()->addDelegate(&d);
    EXPECT_TRUE(d.attachWithIME());
    EXPECT_TRUE(d.detachWithIME());
}

TEST(IMEDispatcherTest, TakeOverNeedsBothConsents) {
    struct Case {
        const char* label;
        bool oldCanDetach;
        bool newCanAttach;
        bool expected;
        Log calls;
    };
    // The old delegate is asked first, and its refusal spares the new one the question. Only after
    // both agree do the notifications go out, the old one's before the new one's.
    const Case cases[] = {
        {"old refuses to leave", false, true, false, {"A canDetach"}},
        {"new refuses to come", true, false, false, {"A canDetach", "B canAttach"}},
        {"both agree", true, true, true, {"A canDetach", "B canAttach", "A didDetach", "B didAttach"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Log log;
        // Both delegates live for one pass of the loop, so their destructors leave nothing
        // attached when the next case starts.
        RecordingDelegate a("A", log, true, c.oldCanDetach);
        RecordingDelegate b("B", log, c.newCanAttach, true);
        ASSERT_TRUE(a.attachWithIME());
        log.clear();

        EXPECT_EQ(b.attachWithIME(), c.expected);
        EXPECT_EQ(log, c.calls);

        log.clear();
        type("x");
        dispatcher()->dispatchDeleteBackward();
        // After a refused take-over the old delegate must still be attached and receive input; the
        // typed text shows who really holds the place.
        const std::string receiver = c.expected ? "B" : "A";
        EXPECT_EQ(log, (Log{receiver + " insert x", receiver + " deleteBackward"}));
    }
}

TEST(IMEDispatcherTest, DetachOnlyTheAttachedDelegateWithItsConsent) {
    Log log;
    RecordingDelegate attached("A", log, true, /*canDetach=*/false);
    RecordingDelegate other("O", log);
    ASSERT_TRUE(attached.attachWithIME());
    log.clear();

    EXPECT_FALSE(other.detachWithIME()) << "not attached";
    EXPECT_TRUE(log.empty()) << "a delegate that is not attached is not asked";

    EXPECT_FALSE(attached.detachWithIME());
    EXPECT_EQ(log, (Log{"A canDetach"}));
    log.clear();
    type("still");
    EXPECT_EQ(log, (Log{"A insert still"}));

    // Consent is asked for at each attempt, so the earlier refusal does not stick.
    attached.canDetach = true;
    log.clear();
    EXPECT_TRUE(attached.detachWithIME());
    EXPECT_EQ(log, (Log{"A canDetach", "A didDetach"}));

    log.clear();
    type("gone");
    dispatcher()->dispatchDeleteBackward();
    EXPECT_TRUE(log.empty()) << "nothing attached after the detach";
    EXPECT_FALSE(attached.detachWithIME()) << "no longer attached";
}

TEST(IMEDispatcherTest, TextReachesTheAttachedDelegateOnlyAndEmptyTextNobody) {
    Log log;
    RecordingDelegate first("F", log);
    RecordingDelegate second("S", log);
    // The delegate attached is the later of the two, and the earlier one must stay silent although
    // it is registered too.
    ASSERT_TRUE(second.attachWithIME());
    log.clear();

    type("héllo");
    dispatcher()->dispatchInsertText("abc", 2); // only the given length is delivered
    dispatcher()->dispatchInsertText("abc", 0);
    dispatcher()->dispatchInsertText(nullptr, 3);
    dispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(log, (Log{"S insert héllo", "S insert ab", "S deleteBackward"}));
}

TEST(IMEDispatcherTest, DelegatesSeeTheNewStateInsideTheirNotifications) {
    Log log;
    RecordingDelegate a("A", log);
    RecordingDelegate b("B", log);
    // Typing from inside a notification shows which delegate the dispatcher regards as attached at
    // that moment.
    a.onDidAttach = [] { type("in didAttach"); };
    a.onDidDetach = [] { type("in didDetach"); };

    ASSERT_TRUE(a.attachWithIME());
    EXPECT_EQ(log, (Log{"A canAttach", "A didAttach", "A insert in didAttach"}));

    log.clear();
    ASSERT_TRUE(b.attachWithIME());
    // Had the old delegate still been attached when told, its own text would appear after "A
    // didDetach"; had the new one already been in place, it would show up as a B insert.
    EXPECT_EQ(log, (Log{"A canDetach", "B canAttach", "A didDetach", "B didAttach"}))
        << "text typed while the old delegate is told of the detach reaches nobody";
}

TEST(IMEDispatcherTest, DestroyingTheAttachedDelegateLeavesNoneAttached) {
    Log log;
    RecordingDelegate next("N", log);
    {
        // The inner scope destroys the delegate while it is attached, and the dispatcher must then
        // forget the pointer or the next typed text would go to a dead object.
        auto doomed = std::make_unique<RecordingDelegate>("D", log);
        ASSERT_TRUE(doomed->attachWithIME());
        log.clear();
    }
    EXPECT_TRUE(log.empty()) << "no detach notification from a destructor";

    type("lost");
    dispatcher()->dispatchDeleteBackward();
    EXPECT_TRUE(log.empty()) << "typed text is dropped";

    EXPECT_TRUE(next.attachWithIME());
    EXPECT_EQ(log, (Log{"N canAttach", "N didAttach"})) << "nobody else is asked to leave";
}

TEST(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
    Log log;
    RecordingDelegate oldest("1", log);
    RecordingDelegate middle("2", log);
    RecordingDelegate newest("3", log);
    // Attaching the middle one shows that attachment changes neither who is notified nor the
    // order.
    ASSERT_TRUE(middle.attachWithIME());
    log.clear();

    IMEKeyboardNotificationInfo info{Rect(0, -100, 320, 100), Rect(0, 0, 320, 100), 0.25f};
    dispatcher()->dispatchKeyboardWillShow(info);
    dispatcher()->dispatchKeyboardDidShow(info);
    dispatcher()->dispatchKeyboardWillHide(info);
    dispatcher()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (Log{"3 willShow", "2 willShow", "1 willShow", "3 didShow", "2 didShow", "1 didShow",
                        "3 willHide", "2 willHide", "1 willHide", "3 didHide", "2 didHide", "1 didHide"}));
    EXPECT_EQ(oldest.lastInfo, &info) << "the record is passed by reference";
    EXPECT_EQ(newest.lastInfo, &info);
}

TEST(IMEDispatcherTest, RegisteringTwiceKeepsOneEntry) {
    Log log;
    RecordingDelegate d("D", log);
    // Construction has registered it once already, so these are the second and third attempts and
    // must add nothing.
    dispatcher()->addDelegate(&d);
    dispatcher()->addDelegate(&d);
    IMEKeyboardNotificationInfo info{};
    dispatcher()->dispatchKeyboardDidShow(info);
    EXPECT_EQ(log, (Log{"D didShow"}));

    // One removal takes it out for good.
    dispatcher()->removeDelegate(&d);
    log.clear();
    dispatcher()->dispatchKeyboardDidShow(info);
    EXPECT_TRUE(log.empty());
}

TEST(IMEDispatcherTest, ADelegateRemovedDuringANotificationIsNotCalledAfterwards) {
    Log log;
    RecordingDelegate second("2", log);
    auto doomed = std::make_unique<RecordingDelegate>("D", log);
    // Destroys another delegate from inside its own notification, which changes the dispatcher's
    // list while it is being walked.
    struct Remover : RecordingDelegate {
        using RecordingDelegate::RecordingDelegate;
        std::unique_ptr<RecordingDelegate>* victim = nullptr;
        void keyboardWillHide(IMEKeyboardNotificationInfo& info) override {
            RecordingDelegate::keyboardWillHide(info);
            victim->reset();
        }
    } remover("R", log);
    remover.victim = &doomed;

    IMEKeyboardNotificationInfo info{};
    // Newest first, the order would be R, D, 2. R destroys D before its turn, so D must be skipped
    // and the walk must still go on to 2.
    dispatcher()->dispatchKeyboardWillHide(info);
    EXPECT_EQ(log, (Log{"R willHide", "2 willHide"}));
}

TEST(IMEDispatcherTest, ACopyIsADelegateOfItsOwn) {
    Log log;
    RecordingDelegate original("O", log);
    // The copy shares the original's log through the copied reference, so the two need different
    // names to be told apart. Copying has to register the new object in its own right, and as the
    // newer one it is notified first.
    RecordingDelegate copy(original);
    copy.name = "C";
    IMEKeyboardNotificationInfo info{};
    dispatcher()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(log, (Log{"C didHide", "O didHide"}));
}

} // namespace
} // namespace engine
