/*
 * Checks the path of an alert from NativeAlert::show or showWithCallback through the registered
 * NativeAlertPresenter to the callback. TestPresenter takes the place of the screen: it retains
 * what it is given, and press() answers the newest alert. Besides titles, indices and tags, the
 * tests watch ownership, using the alert's reference count and a shared_ptr captured by the
 * callback to see when each is let go.
 */
#include "engine/platform/NativeAlert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// Stands for the in-window modal layer: keeps the alerts it is given until
// the test presses a button.
class TestPresenter : public NativeAlertPresenter {
public:
    // Registered for as long as the object lives. Keep one at a time, because the destructor
    // clears the registration whichever presenter holds it.
    TestPresenter() { NativeAlertPresenter::set(this); }
    ~TestPresenter() override {
        // Unregisters first, so that nothing running while the alerts are released can still reach
        // this presenter.
        NativeAlertPresenter::set(nullptr);
        for (NativeAlertView* alert : shown) alert->release();
    }

    // Takes a reference of its own, since the showing code keeps none once the call is over.
    void present(NativeAlertView* alert) override {
        alert->retain();
        shown.push_back(alert);
    }

    // Presses the button and takes the alert off screen.
    void press(int buttonIndex) {
        NativeAlertView* alert = shown.back();
        // Removed before the dismissal runs the callback: an alert shown from inside that callback
        // would otherwise be the one popped. The reference is dropped last, so the alert outlives
        // its own dismissal.
        shown.pop_back();
        alert->dismissWithButtonIndex(buttonIndex);
        alert->release();
    }

    // Each pointer here stands for one reference; code that takes one out must release it.
    std::vector<NativeAlertView*> shown;
};

struct Answer {
    int tag;
    NativeAlert::ButtonType button;
};

TEST(NativeAlertTest, ButtonsFollowTheGivenTitlesAndEachTellsItsType) {
    struct Case {
        const char* what;
        const char *cancel, *ret, *other;
        std::vector<std::string> buttons;
        int cancelIndex;
        std::vector<NativeAlert::ButtonType> pressed; // the type of each button, by index
    };
    // An empty title adds no button and later ones move up, so an index alone does not tell the
    // type: index 0 is RETURN for "return and other" but CANCEL for "all three". The cancel index
    // is -1 when there is no cancel title.
    const Case cases[] = {
        {"cancel and return", "Review", "Maybe later!", "", {"Review", "Maybe later!"}, 0,
         {NativeAlert::CANCEL, NativeAlert::RETURN}},
        {"all three", "No", "Yes", "Later", {"No", "Yes", "Later"}, 0,
         {NativeAlert::CANCEL, NativeAlert::RETURN, NativeAlert::OTHER}},
        {"only other", "", "", "Fine", {"Fine"}, -1, {NativeAlert::OTHER}},
        {"only return", "", "OK", "", {"OK"}, -1, {NativeAlert::RETURN}},
        {"cancel and other", "Stop", "", "Go on", {"Stop", "Go on"}, 0, {NativeAlert::CANCEL, NativeAlert::OTHER}},
        {"return and other", "", "Yes", "Later", {"Yes", "Later"}, -1, {NativeAlert::RETURN, NativeAlert::OTHER}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t index = 0; index < c.buttons.size(); ++index) {
            // An alert can be answered once, so every button gets its own presenter and alert.
            TestPresenter presenter;
            std::vector<Answer> answers;
            NativeAlert::showWithCallback("Title", "Message", c.cancel, c.ret, c.other, 30239,
                                          [&](int tag, NativeAlert::ButtonType button) {
                                              answers.push_back({tag, button});
                                          });
            ASSERT_EQ(presenter.shown.size(), 1u);
            NativeAlertView* alert = presenter.shown.back();
            EXPECT_EQ(alert->getTitle(), "Title");
            EXPECT_EQ(alert->getMessage(), "Message");
            EXPECT_EQ(alert->getButtonTitles(), c.buttons);
            EXPECT_EQ(alert->getCancelButtonIndex(), c.cancelIndex);
            // Only the presenter holds the alert once it is shown.
            EXPECT_EQ(alert->getReferenceCount(), 1u);

            presenter.press(static_cast<int>(index));
            ASSERT_EQ(answers.size(), 1u) << "button " << index;
            EXPECT_EQ(answers[0].tag, 30239);
            EXPECT_EQ(answers[0].button, c.pressed[index]) << "button " << index;
        }
    }
}

TEST(NativeAlertTest, TheCallbackRunsOnceAndItsHolderGoesAfterIt) {
    TestPresenter presenter;
    int calls = 0;
    auto counted = std::make_shared<int>(0); // lives as long as the callback's copy
    NativeAlert::showWithCallback("", "", "Cancel", "OK", "", 7, [&calls, counted](int, NativeAlert::ButtonType) {
        ++calls;
    });
    // One reference is held by the test, the other by the callback stored for the alert.
    EXPECT_EQ(counted.use_count(), 2);
    NativeAlertView* alert = presenter.shown.back();
    // press() gives up the presenter's reference; this one keeps the alert alive for the checks
    // that follow.
    alert->retain();
    presenter.press(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(counted.use_count(), 1); // the delegate released itself, and the callback with it
    EXPECT_TRUE(alert->isDismissed());
    // A second dismissal must be ignored, as the callback and its holder are already gone.
    alert->dismissWithButtonIndex(0);
    EXPECT_EQ(calls, 1);
    alert->release();

    // Pressing outside the buttons does nothing; dropping the alert unanswered frees the callback.
    NativeAlert::showWithCallback("", "", "Cancel", "", "", 8, [&calls, counted](int, NativeAlert::ButtonType) {
        ++calls;
    });
    // Called on the view directly, because press() would also take the alert down. With one
    // button, index 5 matches nothing and the alert stays open.
    presenter.shown.back()->dismissWithButtonIndex(5);
    EXPECT_FALSE(presenter.shown.back()->isDismissed());
    presenter.shown.back()->release();
    // The reference was released by hand, so the pointer must leave the list or the presenter's
    // destructor would release it again.
    presenter.shown.clear();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(counted.use_count(), 1);
}

TEST(NativeAlertTest, ShowHasOneCancelButtonAndNoCallback) {
    TestPresenter presenter;
    NativeAlert::show("No Internet Connectivity", "Connect to see the printables", "Ok");
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown.back()->getButtonTitles(), std::vector<std::string>{"Ok"});
    EXPECT_EQ(presenter.shown.back()->getCancelButtonIndex(), 0);
    EXPECT_EQ(presenter.shown.back()->getTag(), 0);
    // With no callback given, the press has nobody to tell and must simply pass.
    presenter.press(0);
}

TEST(NativeAlertTest, WithoutAPresenterNothingIsShownAndNothingIsKept) {
    NativeAlertPresenter::set(nullptr);
    auto counted = std::make_shared<int>(0);
    bool called = false;
    NativeAlert::showWithCallback("Title", "", "Cancel", "", "", 1,
                                  [&called, counted](int, NativeAlert::ButtonType) { called = true; });
    EXPECT_FALSE(called);
    // Back to the test's own reference: the callback was freed unrun rather than kept for a later
    // presenter.
    EXPECT_EQ(counted.use_count(), 1);
}

} // namespace
} // namespace engine
