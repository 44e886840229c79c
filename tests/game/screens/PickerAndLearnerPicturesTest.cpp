// The level picker, the learner list, its add-learner popup and the
// parental gate drawn headless on every device profile and read back: at
// each element's centre as its layout places it the pixel is its picture's
// own, and every element lies inside the visible area. The frames go to the
// review sheet "screens".

#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/ScrollView.h"
#include "game/app/IconWithText.h"
#include "game/data/StudentFacade.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/PageControl.h"
#include "game/screens/SelectUserLayer.h"
#include "tests/game/screens/PictureChecks.h"
#include "tests/game/screens/ScreenTestSupport.h"
#include "tests/support/ReviewSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {


class PickerPicturesTest : public screentest::ScreenTest {
protected:

    engine::Vec2 centreOf(const engine::Rect& box) { return engine::Vec2(box.getMidX(), box.getMidY()); }

    void expectPixel(const engine::Vec2& at, const engine::Color4B& colour, const std::string& what) {
        const engine::Color4B pixel = pixelAt(at);
        EXPECT_EQ(pixel, colour) << what << " at " << at.x << "," << at.y << ": " << int(pixel.r) << ","
                                 << int(pixel.g) << "," << int(pixel.b);
    }

    void expectIcon(IconWithText* icon, const engine::Color4B& colour, const std::string& what) {
        ASSERT_NE(icon, nullptr) << what;
        expectPixel(centreOf(screentest::placedInVisibleArea(director, icon->getIconSprite())), colour, what);
    }

    void keep(const std::string& name) {
        readFrame();
        const int width = view->getPlatformView()->getWidth();
        const int height = view->getPlatformView()->getHeight();
        testsupport::saveReviewPicture("screens", name, lastFrame().data(), width, height, false);
    }

    std::vector<CustomUIButton*> buttonsOf(engine::ui::ScrollView* pages) {
        std::vector<CustomUIButton*> out;
        for (engine::Node* page : pages->getChildren()) {
            for (engine::Node* child : page->getChildren()) {
                if (auto* button = dynamic_cast<CustomUIButton*>(child)) out.push_back(button);
            }
        }
        return out;
    }

    // A captioned button's own picture at its centre.
    void expectButton(CustomUIButton* button, const std::string& frame) {
        expectPixel(centreOf(screentest::placedInVisibleArea(director, button)), screentest::colourOf(frame), frame);
    }

    // The captions are drawn far larger than the buttons on these profiles
    // and cover their centres: the review sheet keeps them, the pixel checks
    // read a frame drawn without them.
    void hideCaptions(engine::Node* node) {
        for (engine::Node* child : node->getChildren()) {
            if (dynamic_cast<engine::Label*>(child)) child->setVisible(false);
            hideCaptions(child);
        }
    }

    // The back button is drawn at 40 % opacity over what lies beneath it.
    void expectBackButton(engine::Node* back, const engine::Color4B& under) {
        ASSERT_NE(back, nullptr);
        const engine::Color4B own = screentest::colourOf("red_back.png");
        const float a = back->getOpacity() / 255.0f;
        const engine::Color4B pixel = pixelAt(centreOf(screentest::placedInVisibleArea(director, back)));
        const uint8_t parts[3][3] = {{pixel.r, own.r, under.r}, {pixel.g, own.g, under.g}, {pixel.b, own.b, under.b}};
        for (const auto& part : parts) EXPECT_NEAR(part[0], part[1] * a + part[2] * (1 - a), 1.5f) << "back";
    }

    void expectDots(PageControl* dots) {
        ASSERT_NE(dots, nullptr);
        screentest::placedInVisibleArea(director, dots->getSelectedDot());
        expectPixel(centreOf(screentest::placedInVisibleArea(director, dots->getSelectedDot())), screentest::colourOf("selected_page.png"), "current dot");
    }
};

TEST_F(PickerPicturesTest, TheLevelPicker) {
    seedLevels(12);
    setRecord(1, "COMPLETED", false, 2);
    setRecord(2, "IN_PROGRESS", true);
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        reopen(profile);
        director->pushScene(LevelPickerScene::createScene());
        frames(4);
        auto* picker = dynamic_cast<LevelPickerScene*>(
            director->getRunningScene()->getChildByTag(LevelPickerScene::kLayerTag));
        ASSERT_NE(picker, nullptr);
        keep(std::string("level_picker_") + profile);
        hideCaptions(picker);
        frame();
        readFrame();
        auto* pages = dynamic_cast<engine::ui::ScrollView*>(picker->getChildByName(LevelPickerScene::kScrollViewName));
        std::vector<CustomUIButton*> buttons = buttonsOf(pages);
        const size_t shown = static_cast<size_t>(picker->getLevelsPerPage());
        ASSERT_GE(buttons.size(), shown);
        for (size_t i = 0; i < shown; ++i) {
            const char* frame = i == 0 ? "cleared_level.png" : i == 1 ? "not_cleared_level.png" : "locked_level.png";
            expectButton(buttons[i], frame);
        }
        // Two stars won, one blank.
        std::vector<engine::Sprite*> stars;
        for (engine::Node* child : buttons[0]->getChildren()) {
            if (child->getLocalZOrder() == 1) stars.push_back(dynamic_cast<engine::Sprite*>(child));
        }
        ASSERT_EQ(stars.size(), 3u);
        const char* starFrames[] = {"star.png", "star.png", "star_blank.png"};
        for (int k = 0; k < 3; ++k) expectPixel(centreOf(screentest::placedInVisibleArea(director, stars[k])), screentest::colourOf(starFrames[k]), starFrames[k]);
        expectBackButton(picker->getBackButton(), engine::Color4B(0, 0, 0, 255));
        expectDots(dynamic_cast<PageControl*>(picker->getChildByName(LevelPickerScene::kPageControlName)));
        // The outro background at the left edge, half-way up.
        const engine::Size visible = picker->getVisibleSize();
        expectPixel(engine::Vec2(visible.width * 0.01f, visible.height / 2), screentest::kOutroColour, "background");
    }
}

class ListDelegate : public SelectUserDelegate {
public:
    void onStudentSelected(StudentModel*) override {}
    bool canDismissStudentList() override { return true; }
};

TEST_F(PickerPicturesTest, TheLearnerListItsPopupAndTheGate) {
    seedLevels(1);
    for (const char* login : {"anna", "ben"}) {
        ASSERT_NE(StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create(login), 6), nullptr);
    }
    ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
    ListDelegate delegate;
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        reopen(profile);
        director->pushScene(
            SelectUserLayer::createScene(&delegate, nullptr, engine::__String::create("Change Learner"), true));
        frames(3);
        auto* list = dynamic_cast<SelectUserLayer*>(
            director->getRunningScene()->getChildByTag(SelectUserLayer::kLayerTag));
        ASSERT_NE(list, nullptr);
        keep(std::string("learner_list_") + profile);
        hideCaptions(list);
        frame();
        readFrame();
        std::vector<CustomUIButton*> buttons = buttonsOf(list->getScrollView());
        const char* frames3[] = {"green_button.png", "orange_button.png", "offwhite_button.png"};
        const size_t perPage = ZorvantaUtil::getInstance()->isTablet() ? 3 : 2;
        for (size_t i = 0; i < perPage; ++i) expectButton(buttons[i], frames3[i]);
        expectBackButton(list->getBackButton(), screentest::colourOf("popup_background.png"));
        expectIcon(dynamic_cast<IconWithText*>(list->getChildByTag(SelectUserLayer::kNewLearnerTag)),
                   screentest::colourOf("new_player.png"), "new learner");
        expectDots(list->getPageControl());

        // The popup over the list.
        list->showAddPopup(engine::__Integer::create(1));
        frames(2);
        keep(std::string("add_learner_popup_") + profile);
        expectIcon(list->getGoButton(), screentest::colourOf("go_button.png"), "go");
        const engine::Rect field = screentest::placedInVisibleArea(director, list->getNameEditBox());
        expectPixel(engine::Vec2(field.getMaxX() - field.size.width * 0.05f, field.getMidY()),
                    engine::Color4B(255, 255, 255, 255), "name field");
        screentest::placedInVisibleArea(director, list->getChildByTag(SelectUserLayer::kGradeRowTag)->getChildren().at(0));
        tap(engine::Vec2(3, 3));
        frame();

        // The gate, as a delete badge asks for it.
        gatetest::FixedDigits digits({1, 2, 3, 4, 5});
        list->onDeleteStudentRequested(buttons[1]);
        frames(30);
        keep(std::string("parental_gate_") + profile);
        NumericParentalGateScene* gate = nullptr;
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* found = dynamic_cast<NumericParentalGateScene*>(child)) gate = found;
        }
        ASSERT_NE(gate, nullptr);
        for (int key = 0; key <= 9; ++key) {
            const int cell = key == 0 ? 11 : key;
            expectIcon(gatetest::keyOf(gate, key), gatetest::keyColour(cell), "key " + std::to_string(key));
        }
        expectIcon(gatetest::keyOf(gate, NumericParentalGateScene::kDeleteKey), gatetest::keyColour(12), "delete");
        for (int k = 0; k < NumericParentalGateScene::kDigits; ++k) {
            expectIcon(gatetest::slotOf(gate, k), gatetest::kSlotColour, "slot " + std::to_string(k));
        }
        expectBackButton(gate->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag),
                         screentest::colourOf("popup_background.png"));
        gate->handleBack(nullptr);
        frame();
    }
}

} // namespace
