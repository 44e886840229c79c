// The demo's controls page, taken from the page table, built on a headless
// view, touched through the view and read back.

#include "app/DemoPages.h"
#include "app/pages/ControlsPage.h"
#include "tests/app/HeadlessDemoTest.h"

#include "engine/math/AffineTransform.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;
using demo::ControlsPage;

// The design size that SetUp gives the view; viewPoint divides by the same numbers, so tap and
// colourAt are right only while that size is in force.
constexpr float kDesignWidth = 1024;
constexpr float kDesignHeight = 768;

// Opens the controls page and lets tests work in design points: viewPoint turns these into view
// pixels, tap sends them as touches and colourAt reads the drawn frame there.
class ControlsPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        // The base class may leave no view, and then there is nothing to resize. EXACT_FIT
        // stretches each axis on its own, which is why viewPoint scales x and y separately.
        if (view) {
            view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::EXACT_FIT);
        }
    }

    // Returns null when the page is not in the table or has another type, so callers assert on the
    // result first. The frame run here means the page has been drawn once before a test reads
    // pixels.
    ControlsPage* open() {
        const int index = demo::findPage("controls");
        EXPECT_GE(index, 0) << demo::pageNames();
        if (index < 0) {
            return nullptr;
        }
        auto* page = dynamic_cast<ControlsPage*>(demo::pages()[index].create({ENGINE_DEMO_ASSET_DIR}));
        if (page) {
            director->runWithScene(page);
            runFrames(1);
        }
        return page;
    }

    // The view pixel (y down) under a design point.
    void viewPoint(const Vec2& design, float* x, float* y) const {
        *x = design.x * view->getPlatformView()->getWidth() / kDesignWidth;
        *y = (kDesignHeight - design.y) * view->getPlatformView()->getHeight() / kDesignHeight;
    }

    // A press and release at one point under the same touch id, with no frame between them. The
    // handlers act during these calls, so callers can check status texts straight away.
    void tap(const Vec2& design) {
        intptr_t id = 0;
        float x = 0;
        float y = 0;
        viewPoint(design, &x, &y);
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    Color4B colourAt(const Vec2& design) const {
        float x = 0;
        float y = 0;
        viewPoint(design, &x, &y);
        // Touches count y downwards but pixelAt counts it upwards, so the row is flipped. In a
        // view 320 pixels high, the design's top, y = 768, becomes 0 in viewPoint and row 319
        // here.
        return pixelAt(Vec2(x, view->getPlatformView()->getHeight() - 1 - y));
    }

    // Converts from the node's own space, so the result holds however deeply the node is nested,
    // as with a tab's header or container.
    static Vec2 centreOf(Node* node) {
        const Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
    }
};

TEST_F(ControlsPageTest, ShowsButtonsBoxesTabsAPanelAndBars) {
    ControlsPage* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->getButtons().size(), 4u);
    ASSERT_EQ(page->getCheckBoxes().size(), 4u);
    ASSERT_EQ(page->getBars().size(), 2u);
    ASSERT_NE(page->getTabs(), nullptr);
    ASSERT_NE(page->getImage(), nullptr);

    // Nine-sliced to different widths, titled; the last one grey.
    EXPECT_NE(page->getButtons()[0]->getContentSize().width, page->getButtons()[1]->getContentSize().width);
    EXPECT_EQ(page->getButtons()[1]->getTitleText(), "Subtract");
    const Color4B blue = colourAt(page->getButtons()[0]->convertToWorldSpace(Vec2(8, 26)));
    EXPECT_LT(demotest::colourDistance(blue, Color4B(61, 127, 217, 255)), 40);
    const Color4B grey = colourAt(page->getButtons()[3]->convertToWorldSpace(Vec2(8, 26)));
    // Sums the gaps between neighbouring channels, which are small for any grey whatever its
    // brightness: (120, 122, 125) gives 2 + 3 = 5 and passes, while the blue above, (61, 127,
    // 217), would give 66 + 90 = 156.
    EXPECT_LE(std::abs(grey.r - grey.g) + std::abs(grey.g - grey.b), 8);
    EXPECT_FALSE(page->getButtons()[2]->isPressedTextureLoaded());
    EXPECT_EQ(page->getImage()->getContentSize(), Size(180, 120));

    // The bars fill with the frames: a second in, a quarter of the way round.
    runFrames(60);
    for (ui::LoadingBar* bar : page->getBars()) {
        EXPECT_NEAR(bar->getPercent(), 50.0f, 1.0f);
    }
    const Color4B green = colourAt(page->getBars()[0]->convertToWorldSpace(Vec2(20, 16)));
    EXPECT_LT(demotest::colourDistance(green, Color4B(168, 217, 87, 255)), 40);
    // If 60 frames are a quarter of the cycle, 120 more reach three quarters, where the level is
    // 50 again.
    runFrames(120);
    EXPECT_NEAR(page->getBars()[0]->getPercent(), 50.0f, 1.0f) << "on its way down again";
}

TEST_F(ControlsPageTest, TapsClickButtonsToggleBoxesAndSwitchTabs) {
    ControlsPage* page = open();
    ASSERT_NE(page, nullptr);
    tap(centreOf(page->getButtons()[0]));
    EXPECT_EQ(page->getStatus()->getString(), "Clicked Add");
    // Relies on the tap before it: the status must still name the first button, which shows that
    // this tap changed nothing.
    tap(centreOf(page->getButtons()[3]));
    EXPECT_EQ(page->getStatus()->getString(), "Clicked Add") << "the disabled button does not click";

    ui::CheckBox* box = page->getCheckBoxes()[0];
    ASSERT_FALSE(box->isSelected());
    tap(centreOf(box));
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(page->getStatus()->getString(), "Box 1 ticked");

    ui::TabControl* tabs = page->getTabs();
    ASSERT_EQ(tabs->getSelectedTabIndex(), 0);
    tap(centreOf(tabs->getTabHeader(1)));
    EXPECT_EQ(tabs->getSelectedTabIndex(), 1);
    EXPECT_TRUE(tabs->getTabContainer(1)->isVisible());
    EXPECT_FALSE(tabs->getTabContainer(0)->isVisible());
    EXPECT_EQ(page->getStatus()->getString(), "Tab 2");
    // The tap has already switched the tab's state, but colourAt reads the last drawn frame, so
    // one must be drawn before the colour check.
    runFrames(1);
    const Color4B pears = colourAt(centreOf(tabs->getTabContainer(1)) + Vec2(-100, -40));
    EXPECT_LT(demotest::colourDistance(pears, Color4B(168, 217, 87, 255)), 30);
}

// On a phone's screen (480 x 320 points, its high-resolution form too) as on
// a pad's, every control lies on the screen and the status line clear of the
// texts beside it.
TEST_F(ControlsPageTest, EveryControlFitsOnTheScreenAndNoTextCoversAnother) {
    for (const Size screen : {Size(480, 320), Size(568, 320), Size(1024, 768)}) {
        SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
        // The fixture has already been set up once for this test, so each round tears that down
        // and starts afresh. The last round is left standing for the framework's own TearDown.
        TearDown();
        SetUp();
        ASSERT_NE(view, nullptr);
        // Replaces the size SetUp has just set, and must come before open so that the page is
        // built for this screen.
        view->setDesignResolutionSize(screen.width, screen.height, ResolutionPolicy::EXACT_FIT);
        ControlsPage* page = open();
        ASSERT_NE(page, nullptr);
        const Rect visible(Director::getInstance()->getVisibleOrigin(), Director::getInstance()->getVisibleSize());
        ASSERT_NE(page->getStatus(), nullptr);
        Node* box = page->getStatus()->getParent();
        // The node's content rectangle carried into world space, with its own and its ancestors'
        // scale and position applied, so that boxes can be compared with each other and with the
        // visible area.
        const auto worldBox = [](Node* node) {
            return RectApplyTransform(Rect(Vec2::ZERO, node->getContentSize()), node->getNodeToWorldTransform());
        };
        for (Node* control : box->getChildren()) {
            const Rect placed = worldBox(control);
            // Half a point of slack on each side lets a control sit exactly on the screen's edge
            // despite rounding.
            EXPECT_GE(placed.getMinX(), visible.getMinX() - 0.5f) << control->getDescription();
            EXPECT_GE(placed.getMinY(), visible.getMinY() - 0.5f) << control->getDescription();
            EXPECT_LE(placed.getMaxX(), visible.getMaxX() + 0.5f) << control->getDescription();
            EXPECT_LE(placed.getMaxY(), visible.getMaxY() + 0.5f) << control->getDescription();
            // The status line is itself one of the children and would always overlap its own box.
            if (control != page->getStatus()) {
                EXPECT_FALSE(placed.intersectsRect(worldBox(page->getStatus()))) << control->getDescription();
            }
        }
        // A longer text can widen the status line, so the overlap check is repeated with it; a
        // layout that is clear with the opening text might not be clear with this one.
        page->getStatus()->setString("Clicked Grows when held");
        for (Node* control : box->getChildren()) {
            if (control != page->getStatus()) {
                EXPECT_FALSE(worldBox(control).intersectsRect(worldBox(page->getStatus()))) << control->getDescription();
            }
        }
    }
}

} // namespace
