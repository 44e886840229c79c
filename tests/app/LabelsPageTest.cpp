// The demo's labels page, taken from the page table, built on a headless view
// and read back.

#include "app/DemoPages.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/text/TextFieldTTF.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

class LabelsPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (view) {
            view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
        }
    }

    // Pixels of rows [top, bottom) (counted from the top) that `match` accepts.
    template <class Match> int count(int top, int bottom, Match match) const {
        const int width = view->getPlatformView()->getWidth();
        const int height = view->getPlatformView()->getHeight();
        int n = 0;
        for (int y = top * height / 768; y < bottom * height / 768; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &frame()[(static_cast<size_t>(y) * width + x) * 4];
                n += match(p[0], p[1], p[2]);
            }
        }
        return n;
    }

    static TextFieldTTF* findField(Node* node) {
        for (Node* child : node->getChildren()) {
            if (auto* field = dynamic_cast<TextFieldTTF*>(child)) {
                return field;
            }
        }
        return nullptr;
    }
};

TEST_F(LabelsPageTest, ShowsTheTitleTheGreetingsAndAFieldThatTakesText) {
    const int index = demo::findPage("labels");
    ASSERT_GE(index, 0) << demo::pageNames();
    Scene* page = demo::pages()[index].create({ENGINE_DEMO_ASSET_DIR});
    ASSERT_NE(page, nullptr);
    director->runWithScene(page);
    runFrames(2);

    // The gold title with its brown outline at the top.
    const int gold = count(0, 40, [](int r, int g, int b) { return r > 220 && g > 180 && b < 140; });
    const int brown = count(0, 40, [](int r, int g, int b) { return r > 90 && r < 160 && g < 80 && b < 40; });
    EXPECT_GT(gold, 100);
    EXPECT_GT(brown, 30);
    // The greetings' white ink, the four of them across their row.
    const int greetings = count(185, 215, [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
    EXPECT_GT(greetings, 120);
    // Green shrunk text and pink clamped text.
    EXPECT_GT(count(140, 180, [](int r, int g, int b) { return g > 200 && r < 220 && b < 220 && g - r > 30; }), 4);
    EXPECT_GT(count(140, 180, [](int r, int g, int) { return r > 200 && r - g > 30; }), 50);

    TextFieldTTF* field = findField(page);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Label::getString(), "your name");
    ASSERT_TRUE(field->attachWithIME());
    IMEDispatcher::getInstance()->dispatchInsertText("Ada", 3);
    runFrames(1);
    EXPECT_EQ(field->getString(), "Ada");
    field->setSecureTextEntry(true);
    EXPECT_EQ(field->Label::getString(), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\b|");
}

} // namespace
