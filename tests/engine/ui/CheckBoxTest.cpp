/*
 * Exercises CheckBox in a live scene: toggling by touch, the pressed and disabled looks, fitting
 * to a custom size, and cloning. Boxes made by the fixture write their selection changes and ended
 * touches to one shared list, so a test can check both what was reported and in which order. Looks
 * are checked through the visibility, scale and shader state of the box's renderers rather than by
 * reading pixels.
 */
#include "UiTestSupport.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/CheckBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::CheckBox;

const Vec2 kMiddle(240, 160);

class CheckBoxTest : public UiViewFixture {
protected:
    std::string picture(const std::string& name) { return pictures.solid(name + ".png", 32, 32, Color4B(250, 200, 40, 255)); }

    // A running box in the middle of the view whose changes go to events.
    CheckBox* runningBox(const std::string& selectedBackground = "", const std::string& disabledBackground = "",
                         const std::string& disabledCross = "") {
        CheckBox* box = CheckBox::create(picture("box"), selectedBackground, picture("cross"), disabledBackground,
                                         disabledCross);
        EXPECT_NE(box, nullptr);
        box->setPosition(kMiddle);
        box->addEventListener([this](Ref*, CheckBox::EventType type) {
            events.push_back(type == CheckBox::EventType::SELECTED ? "selected" : "unselected");
        });
        // Only ENDED is logged, so the list shows whether the touch event came before the
        // selection change. Other touch phases leave no trace, which is why a touch that slides
        // off must leave the list empty.
        box->addTouchEventListener([this](Ref*, ui::Widget::TouchEventType type) {
            if (type == ui::Widget::TouchEventType::ENDED) {
                events.push_back("ended");
            }
        });
        scene->addChild(box);
        runFrames(1);
        return box;
    }

    // Compares shader states by identity. This relies on the lookup returning the same shared
    // state for the same program and texture, so a sprite counts as grey only if it uses that very
    // state.
    static bool drawsGrey(Sprite* sprite) {
        return sprite->getGLProgramState() ==
               GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE,
                                                            sprite->getTexture());
    }

    std::vector<std::string> events;
    PictureWriter pictures;
};

TEST_F(CheckBoxTest, ATapTogglesTheBoxAndReportsAfterTheEndedEvent) {
    CheckBox* box = runningBox();
    EXPECT_FALSE(box->isSelected());
    EXPECT_FALSE(box->getRendererFrontCross()->isVisible());

    int widgetEvents = 0;
    // Adding 10 for each call counts the calls and sums their types in one number: 0 and then 1
    // give 10 + 11 = 21, while a missed call would leave 10 or 11.
    box->addEventCallback([&widgetEvents](Ref*, int type) { widgetEvents += 10 + type; });
    tap(kMiddle);
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    tap(kMiddle);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(events, (std::vector<std::string>{"ended", "selected", "ended", "unselected"}));
    EXPECT_EQ(widgetEvents, 10 + 11) << "the widget's event callback hears 0 then 1";
}

TEST_F(CheckBoxTest, ATouchThatSlidesOffBeforeEndingChangesNothing) {
    CheckBox* box = runningBox();
    touch(Phase::Begin, kMiddle);
    touch(Phase::Move, Vec2(400, 300));
    touch(Phase::End, Vec2(400, 300));
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(events, std::vector<std::string>{});
}

TEST_F(CheckBoxTest, WithoutASelectedBackgroundThePressedBoxGrowsByItsZoom) {
    CheckBox* box = runningBox();
    box->setContentSize(Size(64, 64));
    box->setIgnoreSize(false);
    runFrames(1);
    // The 32 x 32 picture is stretched to 64, giving scale 2. The zoom of 0.1 is added to that
    // scale, not multiplied with it, so the held box reaches 2.1 and not 2.2.
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.0f);
    touch(Phase::Begin, kMiddle);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.1f);
    EXPECT_FLOAT_EQ(box->getRendererFrontCross()->getScaleY(), 2.1f);
    touch(Phase::End, kMiddle);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 2.0f);

    CheckBox* withSelected = runningBox(picture("box-selected"));
    // The fixture puts this box in the middle, on top of the first one. Moving it away lets the
    // touch at the new place concern this box alone.
    withSelected->setPosition(Vec2(100, 100));
    runFrames(1);
    touch(Phase::Begin, Vec2(100, 100));
    EXPECT_FALSE(withSelected->getRendererBackground()->isVisible());
    EXPECT_TRUE(withSelected->getRendererBackgroundSelected()->isVisible());
    EXPECT_FLOAT_EQ(withSelected->getRendererBackground()->getScaleX(), 1.0f);
    touch(Phase::End, Vec2(100, 100));
}

TEST_F(CheckBoxTest, DisabledLooksDependOnWhichDisabledPicturesExist) {
    struct Case {
        const char* what;
        bool background;
        bool cross;
        bool grey;
    };
    // The grey column also tells which background is visible. Disabled pictures replace the
    // background only when both exist; with one or none, the normal background stays and is drawn
    // grey.
    const Case cases[] = {
        {"neither", false, false, true},
        {"background only", true, false, true},
        {"cross only", false, true, true},
        {"both", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CheckBox* box = runningBox("", c.background ? picture("box-off") : "", c.cross ? picture("cross-off") : "");
        // Selecting comes before disabling because the disabled look picks the cross when it is
        // applied. The end of this test shows the other order, which leaves the normal cross
        // visible.
        box->setSelected(true);
        box->setEnabled(false);
        EXPECT_EQ(drawsGrey(box->getRendererBackground()), c.grey);
        EXPECT_EQ(box->getRendererBackground()->isVisible(), c.grey);
        EXPECT_EQ(box->getRendererBackgroundDisabled()->isVisible(), !c.grey);
        EXPECT_FALSE(box->getRendererFrontCross()->isVisible());
        EXPECT_TRUE(box->getRendererFrontCrossDisabled()->isVisible()) << "selected: the disabled cross, even empty";
        box->setEnabled(true);
        EXPECT_FALSE(drawsGrey(box->getRendererBackground()));
        EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
        box->removeFromParent();
    }

    // A disabled box that is selected afterwards shows the normal cross until the next look.
    CheckBox* box = runningBox();
    box->setEnabled(false);
    box->setSelected(true);
    EXPECT_TRUE(box->getRendererFrontCross()->isVisible());
    EXPECT_FALSE(box->getRendererFrontCrossDisabled()->isVisible());
}

TEST_F(CheckBoxTest, AnEmptyPictureLeavesTheFittedRendererAlone) {
    CheckBox* box = CheckBox::create();
    box->setIgnoreSize(false);
    box->setContentSize(Size(50, 50));
    // An unusual position, set by hand, reveals any fitting that moves the renderer. With no
    // picture there is no width to divide the 50 by, so scale 1 and this position must both
    // survive the frame.
    box->getRendererBackground()->setPosition(Vec2(3, 4));
    scene->addChild(box);
    runFrames(1);
    EXPECT_FLOAT_EQ(box->getRendererBackground()->getScaleX(), 1.0f);
    EXPECT_EQ(box->getRendererBackground()->getPosition(), Vec2(3, 4));
}

TEST_F(CheckBoxTest, ACloneHasTheModelsPicturesSelectionAndCallbacks) {
    CheckBox* model = runningBox(picture("box-selected"), picture("box-off"), picture("cross-off"));
    model->setSelected(true);
    auto* copy = dynamic_cast<CheckBox*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_EQ(copy->getDescription(), "CheckBox");
    EXPECT_EQ(copy->getRendererBackground()->getTexture(), model->getRendererBackground()->getTexture());
    EXPECT_EQ(copy->getRendererBackgroundSelected()->getTexture(),
              model->getRendererBackgroundSelected()->getTexture());
    EXPECT_EQ(copy->getRendererFrontCrossDisabled()->getTexture(),
              model->getRendererFrontCrossDisabled()->getTexture());
    EXPECT_EQ(copy->getContentSize(), Size(32, 32));
    // The model stays in the middle, so a tap here reaches the copy alone. The copy starts out
    // selected, which makes its first tap report "unselected".
    copy->setPosition(Vec2(100, 100));
    scene->addChild(copy);
    runFrames(1);
    tap(Vec2(100, 100));
    EXPECT_FALSE(copy->isSelected());
    EXPECT_EQ(events, (std::vector<std::string>{"ended", "unselected"})) << "the copy reports to the same callbacks";
    // The disabled background shows only when both disabled pictures are loaded, so this one check
    // covers the copying of both.
    copy->setEnabled(false);
    EXPECT_TRUE(copy->getRendererBackgroundDisabled()->isVisible()) << "both disabled pictures were copied";
}

} // namespace
} // namespace uitest
} // namespace engine
