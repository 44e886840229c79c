// The in-window alert drawn off-screen: its buttons are where it draws them
// and a click on one dismisses the alert with that button.

#include "app/WindowAlertPresenter.h"
#include "tests/app/HeadlessDemoTest.h"

#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace engine;

// Shows alerts through NativeAlert with a WindowAlertPresenter set as presenter, then finds the
// drawn buttons by name and clicks them through the view.
class WindowAlertPresenterTest : public demotest::HeadlessDemoTest {
protected:
    void TearDown() override {
        // The presenter is a local of the test body and is already destroyed here, so the global
        // pointer to it has to be cleared.
        NativeAlertPresenter::set(nullptr);
        HeadlessDemoTest::TearDown();
    }

    void click(const Vec2& point) {
        intptr_t id = 0;
        float x = point.x;
        float y = director->getWinSize().height - point.y;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    Node* button(int index) {
        // Looks the layer up afresh on each call and gives null if the layer, panel or button is
        // absent. A scene must be running, as that pointer is not checked.
        Node* layer = director->getRunningScene()->getChildByName(WindowAlertPresenter::kLayerName);
        Node* panel = layer ? layer->getChildByName("panel") : nullptr;
        return panel ? panel->getChildByName("button" + std::to_string(index)) : nullptr;
    }

    static Vec2 centreOf(Node* node) {
        const Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
    }
};

TEST_F(WindowAlertPresenterTest, AClickOnAButtonDismissesTheAlertWithIt) {
    WindowAlertPresenter presenter(director);
    NativeAlertPresenter::set(&presenter);
    director->runWithScene(Scene::create());
    std::vector<NativeAlert::ButtonType> pressed;
    // Button 0 is Quit and answers CANCEL, button 1 is Retry and answers RETURN; the 7 is the tag
    // handed back to the callback.
    NativeAlert::showWithCallback("Title", "A message", "Quit", "Retry", "", 7,
                                  [&pressed](int tag, NativeAlert::ButtonType type) {
                                      EXPECT_EQ(tag, 7);
                                      pressed.push_back(type);
                                  });
    runFrames(2);
    Node* quit = button(0);
    Node* retry = button(1);
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(retry, nullptr);
    EXPECT_LT(
        demotest::colourDistance(pixelAt(centreOf(retry) + Vec2(0, 6)), WindowAlertPresenter::kButtonColour),
        12);

    click(Vec2(2, 2)); // outside the buttons: the alert stays
    EXPECT_TRUE(pressed.empty());
    click(centreOf(retry));
    // The vector keeps each answer, so this also shows that the callback ran exactly once.
    EXPECT_EQ(pressed, (std::vector<NativeAlert::ButtonType>{NativeAlert::RETURN}));
    // The layer has to be gone as soon as the click returns, as no frame is run in between.
    EXPECT_EQ(director->getRunningScene()->getChildByName(WindowAlertPresenter::kLayerName), nullptr);
}

TEST_F(WindowAlertPresenterTest, WithoutARunningSceneTheAlertBringsItsOwn) {
    WindowAlertPresenter presenter(director);
    NativeAlertPresenter::set(&presenter);
    bool dismissed = false;
    NativeAlert::showWithCallback(
        "Title", "A message", "Quit", "", "", 0,
        [&dismissed](int, NativeAlert::ButtonType type) { dismissed = type == NativeAlert::CANCEL; });
    // No scene was started by the test, so a frame is run before the alert's own scene is looked
    // for.
    runFrames(1);
    ASSERT_NE(director->getRunningScene(), nullptr);
    ASSERT_NE(button(0), nullptr);
    click(centreOf(button(0)));
    EXPECT_TRUE(dismissed);
}

} // namespace
