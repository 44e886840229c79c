// The add-learner popup of the learner list: a name field, the grade row, a
// go button and a title over a mask. A valid name goes the same way as a
// chosen learner.

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/GameLog.h"
#include "game/data/GradeFacade.h"
#include "game/data/GradeModel.h"
#include "game/data/StudentFacade.h"
#include "game/screens/GradeView.h"
#include "game/screens/LearnerName.h"
#include "game/screens/SelectUserLayer.h"

namespace {

// Drawn through a Scale9Sprite, which stretches the middle of the picture and keeps its corners,
// so the field can later take the width of the grade row without looking distorted.
const char* const kNameFieldPicture = "Assets/image/zorvanta/buttons/text_field.9.png";
// Dark enough to read on the light field (the edit box's own grey is not).
const engine::Color3B kNameFieldPlaceholderColour(60, 60, 60);

// Falls back to the key itself when there is no translation. The keys are plain English sentences,
// so the player still gets readable text.
std::string localized(const char* key) {
    engine::__String* text = LocalizationSystem::localize(key);
    return text ? text->getCString() : key;
}

} // namespace

// Builds the popup from the front fields to the mask and title. A sender that is not a boxed
// integer, or holds another value, leaves the list as it is.
void SelectUserLayer::showAddPopup(engine::Ref* sender) {
    auto* value = dynamic_cast<engine::__Integer*>(sender);
    if (!value || value->getValue() != 1) return;
    gameLog("Showing Add Player Popup!");
    ZorvantaUtil::getInstance()->playClickSound();
    // The name field has to come first: addGradeView reads its position and height to place the
    // grade row, then sets its width.
    addNameEditBox();
    addGradeView();
    const engine::Size visible = getVisibleSize();
    if (IconWithText* go = addGoButton(engine::Vec2(visible.width / 1.1f, visible.height / 1.35f))) {
        go->setTarget(this);
        go->setPressSelector(static_cast<engine::SEL_CallFuncO>(&SelectUserLayer::onGoPressed));
        setGoButton(go);
    }
    // The finger that opened the popup must not close the list at once.
    if (auto* back = dynamic_cast<engine::ui::Button*>(getChildByTag(kRedBackButtonTag))) {
        // The empty listener swallows touches for 0.7 seconds, then the delayed call puts the
        // normal exit handler back. The sequence holds references to both layer and button, so
        // neither can be freed while it waits.
        back->addTouchEventListener([](engine::Ref*, engine::ui::Widget::TouchEventType) {});
        auto self = holdReference(this);
        auto held = holdReference(back);
        runAction(engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(0.7f), engine::CallFunc::create([self, held]() {
                SelectUserLayer* layer = self.get();
                // The listener takes the plain layer pointer. The button is a child of this layer,
                // so a held reference stored in its listener would make the two keep each other
                // alive.
                held->addTouchEventListener([layer](engine::Ref* button, engine::ui::Widget::TouchEventType type) {
                    layer->onExitButtonClicked(button, type);
                });
            })));
    }
    engine::__Array* nodes = engine::__Array::create();
    if (engine::Sprite* background = engine::Sprite::createWithSpriteFrameName("popup_background.png")) {
        const engine::Size own = background->getContentSize();
        // Width and height are scaled separately to fill the visible area, whatever the picture's
        // proportions. The test keeps an empty picture from causing a division by zero.
        if (own.width > 0 && own.height > 0) {
            background->setScaleX(visible.width / own.width);
            background->setScaleY(visible.height / own.height);
        }
        background->setPosition(engine::Vec2(visible.width / 2, visible.height / 2));
        addChild(background, kPopupBackgroundZ);
        nodes->addObject(background);
    }
    addOverlayMask(nodes);
    addTitle(LocalizationSystem::localize(getOpponentOf() ? "Add New Opponent to play against" : "Add New Learner"),
             kPopupZ, kPopupTitleTag);
}

// Makes the name field and stores it as the current one before the delayed keyboard call needs it.
// If the field cannot be made, the popup is still built and addGradeView falls back to the same
// layout figures.
void SelectUserLayer::addNameEditBox() {
    const engine::Size visible = getVisibleSize();
    engine::ui::Scale9Sprite* background = engine::ui::Scale9Sprite::create(kNameFieldPicture);
    engine::ui::EditBox* box =
        engine::ui::EditBox::create(engine::Size(visible.width * 2 / 3, visible.height / 12), background);
    if (!box) {
        gameLog("The name field cannot be made");
        return;
    }
    box->setPosition(engine::Vec2(visible.width / 20, visible.height / 1.35f));
    // With the anchor at the middle of the left edge, x is where the field starts and y is its
    // centre line. A later change of width therefore grows it to the right only.
    box->setAnchorPoint(engine::Vec2(0, 0.5f));
    box->setInputMode(engine::ui::EditBox::InputMode::SINGLE_LINE);
    box->setInputFlag(engine::ui::EditBox::InputFlag::SENSITIVE);
    box->setColor(engine::Color3B::WHITE);
    box->setFontColor(engine::Color3B::BLACK);
    box->setPlaceHolder(localized("New Player's Name").c_str());
    box->setPlaceholderFontColor(kNameFieldPlaceholderColour);
    const int fontSize = ZorvantaUtil::getInstance()->getFontSize(0.25f);
    box->setPlaceholderFontSize(fontSize);
    box->setFontSize(fontSize);
    box->setDelegate(this);
    setNameEditBox(box);
    auto self = holdReference(this);
    // The keyboard opens half a second later, by which time the field is in the scene. The popup
    // may have been closed meanwhile, which clears the field, so it is looked up again then
    // instead of being captured here.
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.5f),
                                                     engine::CallFunc::create([self]() {
                                                         if (self->getNameEditBox()) {
                                                             self->getNameEditBox()->openKeyboard();
                                                         }
                                                     })));
    addChild(box, kPopupZ);
}

void SelectUserLayer::addGradeView() {
    engine::ui::EditBox* box = getNameEditBox();
    const engine::Size visible = getVisibleSize();
    // Kindergarten, whatever grade was chosen before.
    GradeModel* grade = GradeFacade::getInstance()->findByEntityId(engine::__Integer::create(6));
    GradeView* row = GradeView::create();
    if (!row) return;
    const engine::Vec2 at = box ? box->getPosition() : engine::Vec2(visible.width / 20, visible.height / 1.35f);
    const float height = box ? box->getContentSize().height : visible.height / 12;
    // The row hangs below the field: half the field's height down to its lower edge, then a tenth
    // of the screen. On a visible height of 1080 the field is centred at 800 and is 90 high, so
    // the row goes to 800 - 45 - 108 = 647.
    row->initWithViewWithOffsetWithGrade(engine::Vec2(at.x, at.y - height / 2 - visible.height / 10), grade);
    row->setTag(kGradeRowTag);
    row->setPositionX(0);
    // The two thirds of the screen given at creation are provisional; the field ends up as wide as
    // the row of grades beneath it.
    if (box) box->setContentSize(engine::Size(row->getTotalWidth(), height));
    addChild(row, kPopupZ);
}

void SelectUserLayer::onGoPressed(engine::Ref* sender) {
    auto* value = dynamic_cast<engine::__Integer*>(sender);
    if (!value || value->getValue() != 1) return;
    // Once a name is accepted the field stops calling back into this layer. It is fetched again
    // after the call, since passing on the learner may have cleared it. A refused name keeps the
    // delegate, so typing can go on.
    if (addStudentFromPopup() && getNameEditBox()) getNameEditBox()->setDelegate(nullptr);
}

bool SelectUserLayer::addStudentFromPopup() { return validateAndCreateStudent(); }

bool SelectUserLayer::validateAndCreateStudent() {
    const std::string text = getNameEditBox() && getNameEditBox()->getText() ? getNameEditBox()->getText() : "";
    // The check is given the text as typed and asks this callback whether a login is taken. Only
    // after it passes is the name cleaned for creation, so cleaning has no effect on the verdict.
    const learnername::LoginCheck check = learnername::checkLogin(text, [](const std::string& lower) {
        return StudentFacade::getInstance()->fetchStudentByLogin(engine::__String::create(lower)) != nullptr;
    });
    if (check == learnername::LoginCheck::Valid) {
        auto* row = dynamic_cast<GradeView*>(getChildByTag(kGradeRowTag));
        // Without a grade row the learner is passed on with grade id 0.
        const int gradeId = row ? row->getSelectedGradeId() : 0;
        // A child's name never goes to the log.
        gameLog("Nmae before making changes");
        const std::string name = learnername::cleanName(text);
        gameLog("Name after making chnages");
        gameLog("Creating a student with name");
        createOrFetchStudent(engine::__String::create(name), gradeId);
        return true;
    }
    // Blank input has its own message; every other refusal is reported as an existing login. The
    // popup stays open with the text in place, so the player can correct it.
    engine::NativeAlert::show(localized("Invalid Learner Name"),
                              localized(check == learnername::LoginCheck::Blank
                                            ? "Login ID cannot be blank"
                                            : "Make sure that you do not enter an existing login id"),
                              "Ok");
    return false;
}

void SelectUserLayer::removePopupFields() {
    // The field leaves the scene before the member is cleared, because the member is how it is
    // found. The grade row has no member and is found by its tag.
    if (getNameEditBox()) getNameEditBox()->removeFromParentAndCleanup(true);
    setNameEditBox(nullptr);
    if (engine::Node* row = getChildByTag(kGradeRowTag)) row->removeFromParentAndCleanup(true);
}

void SelectUserLayer::removeOverlayNodes(engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
    // The first learner cannot be skipped.
    if (getListedCount() == 0) return;
    removePopupFields();
    // The popup's fields go first, then whatever the base screen removes, then the title and go
    // button. Each removal here tests for its node, so a repeated call finds nothing left to do.
    ZorvantaLayerBase::removeOverlayNodes(sender, type);
    if (engine::Node* title = getChildByTag(kPopupTitleTag)) title->removeFromParentAndCleanup(true);
    if (getGoButton()) getGoButton()->removeFromParentAndCleanup(true);
    setGoButton(nullptr);
}
