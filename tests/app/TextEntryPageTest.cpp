// The demo's text-entry page, taken from the page table, built on a headless
// view, clicked through the view and typed through the shell's input mapper.

#include "app/DemoPages.h"

#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/EditBoxImpl.h"
#include "engine/shell/Application.h"
#include "engine/ui/UITextField.h"
#include "engine/ui/WebView.h"
#include "tests/app/HeadlessDemoTest.h"
#include "tests/support/FakeOpener.h"
#include "tests/support/FakeWebPageDriver.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace engine;

// GLFW's key and action codes, as the input mapper takes them.
constexpr int kKeyEnter = 257;
constexpr int kKeyBackspace = 259;
constexpr int kPress = 1;

// Plays the page as a user would: clicks enter through the view's touch handlers, letters and keys
// through the platform view's input mapper. Results are read back from the widgets, the status
// label or the pixels of the last frame.
class TextEntryPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (view) {
            // EXACT_FIT scales each axis on its own, so 1024x768 on the 480x320 frame gives
            // 0.46875 across and about 0.4167 up. Points must therefore be scaled with getScaleX
            // and getScaleY separately.
            view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
        }
    }

    // A click at the middle of a node, through the view (pixels, y down).
    void click(Node* node) {
        const Size size = node->getContentSize();
        const Vec2 world = node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
        intptr_t id = 0;
        float x = world.x * view->getScaleX();
        // World y runs up and touch y runs down, so y is flipped before it is scaled. World (512,
        // 192) becomes pixel (240, 240).
        float y = (768 - world.y) * view->getScaleY();
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    void type(const std::u32string& text) {
        // One call per code point, which is why the text is UTF-32: an accented letter arrives as
        // a single typed character.
        for (char32_t c : text) {
            view->getPlatformView()->input().textTyped(static_cast<unsigned int>(c));
        }
    }
    // Only a press is sent, with no release, so whatever the tests expect of Enter or Backspace
    // has to come from the press.
    void key(int code) { view->getPlatformView()->input().keyEvent(code, kPress); }

    // The page from the table, running.
    Scene* showPage() { return HeadlessDemoTest::showPage("text-entry", ENGINE_DEMO_ASSET_DIR); }

    // The page's status line.
    static std::string status(Scene* page) {
        // Takes the first direct child label whose text has a colon. A label with a colon placed
        // earlier among the children would be returned instead; with none the result is empty.
        for (Node* child : page->getChildren()) {
            auto* label = dynamic_cast<Label*>(child);
            if (label && label->getString().find(':') != std::string::npos) {
                return label->getString();
            }
        }
        return std::string();
    }

    // Pixels of the last frame inside a node's box lighter than the box.
    int inkInside(Node* node) const {
        // The box is in the parent's coordinates but is used as world coordinates, so this suits
        // nodes placed directly on an unmoved, unscaled page.
        const Rect box = node->getBoundingBox();
        const int width = view->getPlatformView()->getWidth();
        int n = 0;
        // The steps, 2.4 units up and about 2.13 across, are one frame pixel each, so the count is
        // roughly a number of pixels. The outermost unit of the box is left out.
        for (float y = box.getMinY() + 1; y < box.getMaxY() - 1; y += 768.0f / 320) {
            for (float x = box.getMinX() + 1; x < box.getMaxX() - 1; x += 1024.0f / 480) {
                const int px = static_cast<int>(x * view->getScaleX());
                // The frame's rows start at the top: y 0 falls on row 319 and y 767 on row 0.
                const int py = 319 - static_cast<int>(y * view->getScaleY());
                const uint8_t* p = &frame()[(static_cast<size_t>(py) * width + px) * 4];
                // A pixel counts only when red, green and blue all exceed 150; the comparison adds
                // 1 or 0.
                n += p[0] > 150 && p[1] > 150 && p[2] > 150;
            }
        }
        return n;
    }
};

TEST_F(TextEntryPageTest, TypedTextAndBulletsComeBackInTheBoxes) {
    Scene* page = showPage();
    ASSERT_NE(page, nullptr);

    auto* email = dynamic_cast<ui::EditBox*>(page->getChildByName("E-mail box"));
    auto* password = dynamic_cast<ui::EditBox*>(page->getChildByName("Password box"));
    auto* field = dynamic_cast<ui::TextField*>(page->getChildByName("Text field"));
    ASSERT_NE(email, nullptr);
    ASSERT_NE(password, nullptr);
    ASSERT_NE(field, nullptr);

    click(email);
    ASSERT_TRUE(email->isEditing());
    // The extra g is there for Backspace to remove.
    type(U"kid@example.orgg");
    key(kKeyBackspace);
    // inkInside reads the last frame, so one has to be drawn after the typing.
    runFrames(1);
    EXPECT_GT(inkInside(email), 20) << "the text control draws what is typed";
    key(kKeyEnter); // next: on to the password box
    EXPECT_EQ(std::string(email->getText()), "kid@example.org");
    EXPECT_FALSE(email->isEditing());
    ASSERT_TRUE(password->isEditing());
    type(U"s\u00e9same");
    key(kKeyEnter);
    EXPECT_FALSE(password->isEditing());
    EXPECT_EQ(std::string(password->getText()), "s\xc3\xa9same");
    // static_cast checks nothing at run time: this holds only while the box's implementation
    // derives from EditBoxImplCommon.
    auto* common = static_cast<ui::EditBoxImplCommon*>(password->getImpl());
    std::string dots;
    // Seven dots are expected: the password has six letters but seven bytes in UTF-8, the accented
    // one taking two.
    for (int i = 0; i < 7; ++i) {
        dots += "\xe2\x97\x8f";
    }
    EXPECT_EQ(common->getLabel()->getString(), dots);
    runFrames(1);
    EXPECT_GT(inkInside(email), 20) << "the e-mail address is back in its box";
    EXPECT_GT(inkInside(password), 10) << "so are the dots";

    click(field);
    type(U"Hello");
    key(kKeyEnter);
    runFrames(1);
    EXPECT_EQ(field->getString(), "Hello");
    EXPECT_GT(inkInside(field), 20);
}

TEST_F(TextEntryPageTest, TheButtonOpensTheWebPagePanel) {
    testsupport::FakeWebPageDriver* driver = nullptr;
    // Installed before the page is built, so that its web view gets the fake driver; the pointer
    // is checked only once the page is up.
    testsupport::FakeWebPageDriver::Install install(&driver);
    Scene* page = showPage();
    ASSERT_NE(page, nullptr);
    Node* button = page->getChildByName("Web page button");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(driver, nullptr);
    EXPECT_FALSE(driver->isVisible());
    click(button);
    runFrames(1);
    EXPECT_TRUE(driver->isVisible());
    EXPECT_EQ(driver->loads, std::vector<std::string>({"https://example.org/"}));
    EXPECT_GT(driver->getFrame().size.width, 50);
    driver->finish("https://example.org/");
    EXPECT_EQ(status(page), "Web page: opened in your browser");
}

// An application object for the desktop browser.
class DemoApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(TextEntryPageTest, TheDesktopPanelShowsAndTheBrowserGetsThePage) {
    testsupport::FakeOpener opener;
    ASSERT_FALSE(opener.folder.empty());
    // While this is in scope PATH holds just the opener's folder, so a program started by name is
    // looked up there.
    testsupport::ScopedEnv path("PATH", opener.folder.c_str());
    DemoApplication application;
    Scene* page = showPage();
    ASSERT_NE(page, nullptr);
    Node* button = page->getChildByName("Web page button");
    ASSERT_NE(button, nullptr);
    // The panel's place: right of the boxes, light where nothing else is.
    const Vec2 panel(900, 500);
    // pixelAt wants frame pixels with y up, so the point is scaled but not flipped as in click:
    // (900, 500) becomes about (422, 208).
    EXPECT_LT(pixelAt(Vec2(panel.x * view->getScaleX(), panel.y * view->getScaleY())).r, 100);
    click(button);
    runFrames(2);
    EXPECT_GT(pixelAt(Vec2(panel.x * view->getScaleX(), panel.y * view->getScaleY())).r, 200);
    EXPECT_EQ(opener.waitForArguments(), "https://example.org/\n");
    EXPECT_EQ(status(page), "Web page: opened in your browser");
}

} // namespace
