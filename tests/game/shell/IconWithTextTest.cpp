/*
 * Checks an icon with a label that takes touches and reports them to a target object. The fixture
 * writes the pictures, starts a phone view and loads the sheet; show() then puts a widget on the
 * scene, touches are sent at scene points, and a Recorder set as the target keeps what the widget
 * calls. The frames have to be in the cache before a widget asks for them. Some tests leave the
 * scene out, to check reference counts and initialisers.
 */
#include "game/shell/IconWithText.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "game/base/ZorvantaColor.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/game/shell/GameLegibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the widget calls on it.
class Recorder : public engine::Ref {
public:
    // The cast gives null for a null argument as well as for another type, and both are stored as
    // -1, so a wrong argument breaks the comparison with {1, 0} instead of passing unseen.
    void press(engine::Ref* value) {
        auto* boxed = dynamic_cast<engine::__Integer*>(value);
        presses.push_back(boxed ? boxed->getValue() : -1);
    }
    void click() { ++clicks; }
    std::vector<int> presses;
    int clicks = 0;
};

class IconWithTextTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        // When the base set-up skips or fails, this returns before the recorder exists. GoogleTest
        // still runs TearDown then, which is why that tests the pointer.
        if (IsSkipped() || HasFatalFailure()) return;
        // go has a disabled twin in the sheet, stop has one as a loose file, and plain has none:
        // the three cases of the disabled icon test below.
        writeSheet("icons", {"go.png", "go-disabled.png", "plain.png"}, 40, 40, engine::Color4B(0, 0, 255, 255));
        writePicture("Assets/icons/stop.png", 40, 40, engine::Color4B(255, 0, 0, 255));
        writePicture("Assets/icons/stop-disabled.png", 40, 40, engine::Color4B(90, 90, 90, 255));
        startView("phone");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("icons.plist");
        recorder = new Recorder();
    }
    void TearDown() override {
        if (recorder) recorder->release();
        ShellViewTest::TearDown();
    }

    // A widget on the scene at the point, scaled 2 (80 x 80 points), with a
    // long label whose right part lies beyond the icon.
    IconWithText* show(const std::string& name, const std::string& format, bool press,
                       const engine::Vec2& at = engine::Vec2(200, 150)) {
        IconWithText* icon = IconWithText::create()->initWithStrings("a label much wider than its icon", "", 20, at,
                                                                     7, engine::Color3B::WHITE, name, format);
        if (!icon) return nullptr;
        // The 40-point picture at scale 2 spans x 160 to 240 and y 110 to 190 at the default
        // place. The touch points of the tests are chosen against these edges.
        icon->setScales(2.0f, 1.0f);
        icon->setTarget(recorder);
        if (press) {
            icon->setPressSelector(ENG_CALLFUNCO_SELECTOR(Recorder::press));
        } else {
            icon->setClickSelector(static_cast<SEL_CallFunc>(&Recorder::click));
        }
        scene->addChild(icon);
        frame();
        return icon;
    }

    Recorder* recorder = nullptr;
};

TEST_F(IconWithTextTest, PressGivesOneOnBeganAndZeroOnEndWhereverTheFingerLifts) {
    IconWithText* icon = show("go", "%s.png", true);
    ASSERT_NE(icon, nullptr);
    struct Case {
        engine::Vec2 down, up;
        std::vector<int> presses;
    };
    // A finger down at 235, 185 is 5 points inside two edges, so its release counts even at 400,
    // 20. One that goes down at x 300 and lifts on the icon reports nothing, not even the 0.
    const Case cases[] = {
        {{200, 150}, {200, 150}, {1, 0}},  // on the icon
        {{235, 185}, {400, 20}, {1, 0}},   // ends far outside
        {{300, 150}, {200, 150}, {}},      // began beyond the icon
    };
    for (const Case& c : cases) {
        recorder->presses.clear();
        touch(Phase::Begin, c.down);
        touch(Phase::End, c.up);
        EXPECT_EQ(recorder->presses, c.presses) << c.down.x << "," << c.down.y;
    }
}

TEST_F(IconWithTextTest, ClickOnlyOnReleaseInsideTheScaledIcon) {
    IconWithText* icon = show("go", "%s.png", false);
    ASSERT_NE(icon, nullptr);
    // Guards the fourth case: a label centred at x 200 and wider than 160 reaches past x 280, so
    // the touch at 270 falls on the label while it misses the icon, which ends at 240.
    ASSERT_GT(icon->getLabel()->getContentSize().width, 160.0f);
    struct Case {
        engine::Vec2 down, up;
        int clicks;
    };
    // Both ends of the touch must lie on the icon. The second case runs between points 2 inside
    // opposite corners; the last begins at y 195, 5 past the edge at 190.
    const Case cases[] = {
        {{200, 150}, {200, 150}, 1},
        {{162, 112}, {238, 188}, 1},  // corners of the 80-point square
        {{200, 150}, {300, 150}, 0},  // lifted outside
        {{270, 150}, {200, 150}, 0},  // the label beyond the icon does not count
        {{200, 195}, {200, 150}, 0},
    };
    for (const Case& c : cases) {
        recorder->clicks = 0;
        touch(Phase::Begin, c.down);
        touch(Phase::End, c.up);
        EXPECT_EQ(recorder->clicks, c.clicks) << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
    }
}

TEST_F(IconWithTextTest, TransparentDisabledOrAbsentPartsClaimNothing) {
    IconWithText* icon = show("go", "%s.png", true);
    ASSERT_NE(icon, nullptr);
    icon->setOpacities(0, 0);
    tap(engine::Vec2(200, 150));
    EXPECT_TRUE(recorder->presses.empty());
    // One visible part is enough.
    icon->setOpacities(0, 1);
    tap(engine::Vec2(200, 150));
    EXPECT_EQ(recorder->presses, (std::vector<int>{1, 0}));
    recorder->presses.clear();
    icon->setEnabled(false);
    tap(engine::Vec2(200, 150));
    EXPECT_TRUE(recorder->presses.empty());
    icon->setEnabled(true);
    icon->setTarget(nullptr);
    tap(engine::Vec2(200, 150));
    EXPECT_TRUE(recorder->presses.empty());

    // A missing picture builds the widget without icon: logged, no touch.
    log.clear();
    // The point 100, 80 lies outside the first widget's square, and that widget has no target any
    // more, so a press here could come only from the new one.
    IconWithText* missing = show("nothing", "%s.png", true, engine::Vec2(100, 80));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getIconSprite(), nullptr);
    ASSERT_NE(missing->getLabel(), nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("The icon nothing.png is missing\n")), 1);
    tap(engine::Vec2(100, 80));
    EXPECT_TRUE(recorder->presses.empty());
}

TEST_F(IconWithTextTest, TheDisabledIconIsAFrameAFileOrAbsent) {
    struct Case {
        const char* name;
        const char* format;
        bool disabledIcon;
    };
    const Case cases[] = {
        {"go", "%s.png", true},                     // a frame of the sheet
        {"stop", "Assets/icons/%s.png", true},      // a file beside the icon
        {"plain", "%s.png", false},                 // none: the normal icon stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconWithText* icon = show(c.name, c.format, true);
        ASSERT_NE(icon, nullptr);
        // Disabling swaps the normal picture for the disabled one at the same place and scale.
        // Where there is none, the normal picture stays visible but the widget still takes no
        // taps.
        icon->setEnabled(false);
        engine::Sprite* disabled = icon->getDisabledIconSprite();
        EXPECT_EQ(disabled != nullptr, c.disabledIcon);
        EXPECT_EQ(icon->getIconSprite()->isVisible(), !c.disabledIcon);
        if (disabled) {
            EXPECT_TRUE(disabled->isVisible());
            EXPECT_EQ(disabled->getPosition(), icon->getIconSprite()->getPosition());
            EXPECT_FLOAT_EQ(disabled->getScale(), 2.0f);
        }
        tap(engine::Vec2(200, 150));
        EXPECT_TRUE(recorder->presses.empty());
        icon->setEnabled(true);
        EXPECT_TRUE(icon->getIconSprite()->isVisible());
        if (disabled) EXPECT_FALSE(disabled->isVisible());
        tap(engine::Vec2(200, 150));
        EXPECT_EQ(recorder->presses, (std::vector<int>{1, 0}));
        recorder->presses.clear();
        // Each case puts its widget at the same point. One left on the scene would still answer
        // the next case's taps.
        icon->removeFromParentAndCleanup(true);
    }
}

TEST_F(IconWithTextTest, AfterLeavingTheStageNoTouchUntilSwitchedOnAgain) {
    IconWithText* icon = show("go", "%s.png", true);
    ASSERT_NE(icon, nullptr);
    icon->retain();
    const unsigned int held = recorder->getReferenceCount();
    scene->removeChild(icon, false);
    // The target is released once, as the widget leaves.
    EXPECT_EQ(recorder->getReferenceCount(), held - 1);
    EXPECT_EQ(icon->getTarget(), nullptr);
    EXPECT_FALSE(icon->isTouchEnabled());
    scene->addChild(icon);
    // The target is set again but the press selector is not: the presses at the end show that the
    // widget kept it. A target alone does not bring the touches back.
    icon->setTarget(recorder);
    frame();
    tap(engine::Vec2(200, 150));
    EXPECT_TRUE(recorder->presses.empty());
    icon->setTouchEnabled(true);
    frame();
    tap(engine::Vec2(200, 150));
    EXPECT_EQ(recorder->presses, (std::vector<int>{1, 0}));
    icon->release();
}

TEST_F(IconWithTextTest, AWidgetThatNeverEnteredReleasesItsObjectsInItsDestructor) {
    const unsigned int before = recorder->getReferenceCount();
    {
        // The widget is never added to the scene, so clearing the autorelease pool destroys it.
        // The target and the user object each add one reference, hence before + 2, and the
        // destructor must give both back.
        IconWithText* icon = IconWithText::create()->initWithStrings("x", "", 20, engine::Vec2(10, 10), 1,
                                                                     engine::Color3B::WHITE, "go", "%s.png");
        ASSERT_NE(icon, nullptr);
        icon->setTarget(recorder);
        icon->setUserObject2(recorder);
        EXPECT_EQ(recorder->getReferenceCount(), before + 2);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    EXPECT_EQ(recorder->getReferenceCount(), before);
}

// A title wider than its picture (a translation, say) is kept on it:
// wrapped between words and set smaller where it must be.
TEST_F(IconWithTextTest, ALabelFittedToItsIconStaysOnThePicture) {
    IconWithText* icon = show("go", "%s.png", true);
    ASSERT_NE(icon, nullptr);
    legibility::Settings settings;
    settings.textsOnly = true;
    settings.roots = {icon};
    settings.findButton = &gamelegibility::findGameButton;
    const std::string title = "\"a label much wider than its icon\"";
    // The fault has to be found first, otherwise the empty report after fitting would prove
    // nothing.
    EXPECT_TRUE(legibility::inspect(director, settings).has(legibility::Rule::PastButton, title));
    icon->fitLabelToIcon(0.9f);
    frame();
    const legibility::Report report = legibility::inspect(director, settings);
    EXPECT_TRUE(report.problems.empty()) << report.describe();
    // The picture is 40 x 2 = 80 points on each side, and 0.9 of that is 72. Text that does not
    // fit this box when wrapped is shrunk.
    EXPECT_EQ(icon->getLabel()->getDimensions(), engine::Size(72, 72));
    EXPECT_EQ(icon->getLabel()->getOverflow(), engine::Label::Overflow::SHRINK);
}

TEST_F(IconWithTextTest, InitialisersPlaceTheLabelAndPickTheFont) {
    struct Case {
        const char* font;
        engine::Color3B color;
        ZorvantaColor* outline;
        bool outlined;
    };
    ZorvantaColor* black = ZorvantaColor::createBlack();
    const Case cases[] = {
        {"", engine::Color3B::WHITE, black, true},
        {nullptr, engine::Color3B::WHITE, nullptr, false},
    };
    for (const Case& c : cases) {
        IconWithText* icon = IconWithText::create()->initWithIconAndLabel(
            engine::__String::create("7"), c.font ? engine::__String::create(c.font) : nullptr, 20,
            engine::Vec2(50, 60), 12, c.color, c.outline, 2.6f, engine::__String::create("go"),
            engine::__String::create("%s.png"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getFontFile() ? std::string(icon->getFontFile()->getCString()) : std::string(), c.font ? c.font : "");
        EXPECT_EQ(icon->getTag(), 12);
        EXPECT_EQ(icon->getLabel()->getTag(), 12);
        // The place goes to the icon sprite, while the widget's own content size stays zero and
        // tells nothing about the picture.
        EXPECT_EQ(icon->getIconSprite()->getPosition(), engine::Vec2(50, 60));
        EXPECT_EQ(icon->getContentSize(), engine::Size::ZERO);
        EXPECT_TRUE(icon->isTouchEnabled());
        EXPECT_TRUE(icon->isEnabled());
        EXPECT_EQ(icon->getLabel()->getOutlineSize() > 0, c.outlined);
    }
    // The offset form moves the label from the icon; setPosition moves both.
    IconWithText* icon = IconWithText::create()->initWithIconLabelAndOffset(
        engine::__String::create("7"), nullptr, 20, engine::Vec2(50, 60), 3, engine::Color3B::WHITE,
        engine::__String::create("go"), engine::__String::create("%s.png"), engine::Vec2(0, 10));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getLabel()->getPosition(), engine::Vec2(50, 70));
    // The icon goes to 100, 100 and the label keeps its offset of 0, 10, so it lands on 100, 110.
    // The widget's own position stays zero, so the place must be read from its parts.
    icon->setPosition(engine::Vec2(100, 100));
    EXPECT_EQ(icon->getPosition(), engine::Vec2::ZERO);
    EXPECT_EQ(icon->getIconSprite()->getPosition(), engine::Vec2(100, 100));
    EXPECT_EQ(icon->getLabel()->getPosition(), engine::Vec2(100, 110));
    // The text, the tag and the visibility change together: false hides the icon as well as the
    // label, while both objects stay.
    icon->updateWithText(engine::__String::create("9"), 5, false);
    EXPECT_EQ(icon->getLabel()->getString(), "9");
    EXPECT_EQ(icon->getIconSprite()->getTag(), 5);
    EXPECT_FALSE(icon->getIconSprite()->isVisible());
    EXPECT_FALSE(icon->getLabel()->isVisible());
}

} // namespace
