// The level picker, the learner list, its add-learner popup and the
// parental gate drawn headless on every device profile and read back: at
// each element's centre as its layout places it the pixel is its picture's
// own, and every element lies inside the visible area. The frames go to the
// review sheet "screens". Then the same screens on the game's own pictures,
// as the build draws them, at the game's design size: each caption lies on
// the part of its picture drawn for it and reads there.

#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "game/shell/IconWithText.h"
#include "game/data/StudentFacade.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/GradeView.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/PageControl.h"
#include "game/screens/SelectUserLayer.h"
#include "tests/game/screens/PictureChecks.h"
#include "tests/game/screens/ScreenTestSupport.h"
#include "tests/support/ContrastRatio.h"
#include "tests/support/ReviewSheet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {


class ListDelegate : public SelectUserDelegate {
public:
    void onStudentSelected(StudentModel*) override {}
    bool canDismissStudentList() override { return true; }
};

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

    // The level records and these learners besides the tester; the gate the
    // delete badges ask for.
    void seedLearners(std::initializer_list<const char*> logins) {
        seedLevels(1);
        for (const char* login : logins) {
            ASSERT_NE(StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create(login), 6), nullptr);
        }
        ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
    }

    // The learner list pushed as the home screen pushes it, or null.
    SelectUserLayer* pushLearnerList() {
        director->pushScene(
            SelectUserLayer::createScene(&delegate, nullptr, engine::__String::create("Change Learner"), true));
        frames(3);
        return dynamic_cast<SelectUserLayer*>(director->getRunningScene()->getChildByTag(SelectUserLayer::kLayerTag));
    }

    // The parental gate on the running scene, or null.
    NumericParentalGateScene* gateOnStage() {
        NumericParentalGateScene* gate = nullptr;
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* found = dynamic_cast<NumericParentalGateScene*>(child)) gate = found;
        }
        return gate;
    }

    ListDelegate delegate;

    // The picker pushed and built, or null.
    LevelPickerScene* pushPicker() {
        director->pushScene(LevelPickerScene::createScene());
        frames(4);
        return dynamic_cast<LevelPickerScene*>(
            director->getRunningScene()->getChildByTag(LevelPickerScene::kLayerTag));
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
        LevelPickerScene* picker = pushPicker();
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

TEST_F(PickerPicturesTest, TheLearnerListItsPopupAndTheGate) {
    seedLearners({"anna", "ben"});
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        reopen(profile);
        SelectUserLayer* list = pushLearnerList();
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
        NumericParentalGateScene* gate = gateOnStage();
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

// The screens on the bundle's pictures and fonts, at the profile's design
// size with the launch's sprite sheets, as the game starts.
class BundlePicturesTest : public PickerPicturesTest {
protected:
    void startOnBundle(const char* profile) { startOnGameBundle(profile, GAME_BUNDLE_DIR); }

    // A part of a picture's box, its edges given as shares of the box's
    // width and height from the bottom left.
    static engine::Rect partOf(const engine::Rect& box, float left, float bottom, float right, float top) {
        return engine::Rect(box.getMinX() + box.size.width * left, box.getMinY() + box.size.height * bottom,
                            box.size.width * (right - left), box.size.height * (top - bottom));
    }

    static void expectWithin(const engine::Rect& inner, const engine::Rect& outer, const std::string& what) {
        const float slack = 0.5f;
        EXPECT_GE(inner.getMinX(), outer.getMinX() - slack) << what;
        EXPECT_GE(inner.getMinY(), outer.getMinY() - slack) << what;
        EXPECT_LE(inner.getMaxX(), outer.getMaxX() + slack) << what;
        EXPECT_LE(inner.getMaxY(), outer.getMaxY() + slack) << what;
    }

    static engine::Label* captionOf(CustomUIButton* button) {
        for (engine::Node* inner : button->getChildren()) {
            for (engine::Node* child : inner->getChildren()) {
                if (auto* label = dynamic_cast<engine::Label*>(child)) return label;
            }
        }
        return nullptr;
    }

    // The caption's box read on the frame drawn without captions: the
    // lowest contrast of its colour there.
    double contrastUnder(const engine::Rect& box, const engine::Color4B& text, float opacity = 1.0f) {
        return testsupport::lowestContrastUnder([this](const engine::Vec2& at) { return pixelAt(at); }, box, text,
                                                opacity);
    }

    const engine::Color4B kWhite{255, 255, 255, 255};
    // The plates the numbers and names are written on.
    const engine::Color4B kPlate{43, 40, 64, 255};
};

TEST_F(BundlePicturesTest, EachLevelsNumberSitsOnItsCardsPlateAndTheDotsStayInTheWindow) {
    // Every level of the game: sixteen pages of five on a phone.
    seedLevels(78);
    setRecord(1, "COMPLETED", false, 3);
    setRecord(2, "IN_PROGRESS", true);
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        startOnBundle(profile);
        LevelPickerScene* picker = pushPicker();
        ASSERT_NE(picker, nullptr);
        keep(std::string("bundle_level_picker_") + profile);
        auto* pages = dynamic_cast<engine::ui::ScrollView*>(picker->getChildByName(LevelPickerScene::kScrollViewName));
        std::vector<CustomUIButton*> buttons = buttonsOf(pages);
        ASSERT_EQ(buttons.size(), 78u);
        const size_t shown = static_cast<size_t>(picker->getLevelsPerPage());
        std::vector<engine::Rect> numbers;
        for (size_t i = 0; i < shown; ++i) {
            const std::string what = "level " + std::to_string(i + 1);
            const engine::Rect card = screentest::placedInVisibleArea(director, buttons[i]);
            // The plate: 100 of the card's 128 units across, from 62 to 154
            // of its 192 up.
            const engine::Rect plate = partOf(card, 14 / 128.0f, 62 / 192.0f, 114 / 128.0f, 154 / 192.0f);
            engine::Label* number = captionOf(buttons[i]);
            ASSERT_NE(number, nullptr) << what;
            numbers.push_back(screentest::placedInVisibleArea(director, number));
            expectWithin(numbers.back(), plate, what + " on its plate");
            for (engine::Node* child : buttons[i]->getChildren()) {
                if (child->getLocalZOrder() != 1) continue; // the stars
                EXPECT_LE(screentest::placedInVisibleArea(director, child).getMaxY(), plate.getMinY() + 0.5f) << what;
            }
        }
        auto* dots = dynamic_cast<PageControl*>(picker->getChildByName(LevelPickerScene::kPageControlName));
        ASSERT_NE(dots, nullptr);
        for (engine::Node* dot : dots->getChildren()) screentest::placedInVisibleArea(director, dot);

        hideCaptions(picker);
        frame();
        readFrame();
        for (size_t i = 0; i < numbers.size(); ++i) {
            const engine::Color4B under = pixelAt(engine::Vec2(numbers[i].getMidX(), numbers[i].getMidY()));
            EXPECT_NEAR(under.r, kPlate.r, 1) << "level " << i + 1;
            EXPECT_NEAR(under.b, kPlate.b, 1) << "level " << i + 1;
            EXPECT_GE(contrastUnder(numbers[i], kWhite), 4.5) << "level " << i + 1;
        }
        director->popScene();
        frames(2);
    }
}

TEST_F(BundlePicturesTest, ElevenLetterNamesFitOnTheirCardsAndTheCaptionsReadOnThePopupBackground) {
    // Eleven letters is the longest a name is shown.
    seedLearners({"Christopher", "Maximiliano", "Anna"});
    for (const char* profile : screentest::kPictureProfiles) {
        SCOPED_TRACE(profile);
        startOnBundle(profile);
        SelectUserLayer* list = pushLearnerList();
        ASSERT_NE(list, nullptr);
        keep(std::string("bundle_learner_list_") + profile);
        std::vector<engine::Rect> names;
        for (CustomUIButton* button : buttonsOf(list->getScrollView())) {
            if (button->getParent()->getPositionX() != 0.0f) continue; // on a later page
            const engine::Rect card = screentest::placedInVisibleArea(director, button);
            // The plate: 180 of the card's 200 units across, 52 of its 72 up.
            const engine::Rect plate = partOf(card, 10 / 200.0f, 10 / 72.0f, 190 / 200.0f, 62 / 72.0f);
            engine::Label* name = captionOf(button);
            ASSERT_NE(name, nullptr);
            names.push_back(screentest::placedInVisibleArea(director, name));
            expectWithin(names.back(), plate, name->getString() + " on its plate");
        }
        ASSERT_FALSE(names.empty());
        std::vector<engine::Rect> titles = {
            screentest::placedInVisibleArea(director, list->getChildByTag(SelectUserLayer::kTitleTag))};
        hideCaptions(list);
        frame();
        readFrame();
        for (const engine::Rect& name : names) EXPECT_GE(contrastUnder(name, kWhite), 4.5);
        EXPECT_GE(contrastUnder(titles[0], kWhite), 4.5) << "title";

        // The popup: its title, and the grade row's titles on their buttons.
        list->showAddPopup(engine::__Integer::create(1));
        frames(2);
        keep(std::string("bundle_add_learner_popup_") + profile);
        engine::Node* grades = list->getChildByTag(SelectUserLayer::kGradeRowTag)->getChildren().at(0);
        std::vector<engine::Rect> gradeTitles;
        for (int i = 0; i < GradeView::kButtons; ++i) {
            auto* button = dynamic_cast<engine::ui::Button*>(grades->getChildByTag(GradeView::kFirstButtonTag + i));
            ASSERT_NE(button, nullptr);
            gradeTitles.push_back(screentest::placedInVisibleArea(director, button->getTitleRenderer()));
            button->getTitleRenderer()->setVisible(false);
        }
        engine::Node* popupTitle = list->getChildByTag(SelectUserLayer::kPopupTitleTag);
        const engine::Rect popupTitleBox = screentest::placedInVisibleArea(director, popupTitle);
        popupTitle->setVisible(false);
        frame();
        readFrame();
        for (int i = 0; i < GradeView::kButtons; ++i) {
            EXPECT_GE(contrastUnder(gradeTitles[static_cast<size_t>(i)], kWhite), 4.5) << "grade " << i;
        }
        EXPECT_GE(contrastUnder(popupTitleBox, kWhite), 4.5) << "popup title";
        tap(engine::Vec2(3, 3));
        frame();

        // The gate's title, request and digits.
        gatetest::FixedDigits digits({1, 2, 3, 4, 5});
        list->onDeleteStudentRequested(buttonsOf(list->getScrollView())[0]);
        frames(30);
        keep(std::string("bundle_parental_gate_") + profile);
        NumericParentalGateScene* gate = gateOnStage();
        ASSERT_NE(gate, nullptr);
        std::vector<engine::Rect> questions;
        for (engine::Node* child : gate->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) {
                questions.push_back(screentest::placedInVisibleArea(director, label));
                label->setVisible(false);
            }
        }
        EXPECT_EQ(questions.size(), 3u);
        frame();
        readFrame();
        for (const engine::Rect& question : questions) EXPECT_GE(contrastUnder(question, kWhite), 4.5);
        gate->handleBack(nullptr);
        frame();
        director->popScene();
        frames(2);
    }
}

} // namespace
