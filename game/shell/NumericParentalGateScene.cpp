/*
 * Asks for five random digits spelt as words and compares them with the digits tapped on a picture
 * pad. Entering the scene draws the question first, then the slots, the pad and the back button,
 * and only then turns touch on. A key's selector carries just the touch state, so each key has a
 * handler of its own; they meet in onKeyTouched, which edits an array of boxed digits and has
 * showAnswer redraw and judge it. That array lives from addEntrySlots to onExit, and while it is
 * null keys do nothing.
 */
#include "game/shell/NumericParentalGateScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/foundation/__Integer.h"
#include "engine/text/Label.h"
#include "game/shell/GameLabel.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/EngActionShake.h"
#include "game/base/FrameInstance.h"
#include "game/base/ZorvantaRandom.h"

#include <string>

namespace {

// The pad's and the slots' pictures are one sixteenth of the width wide.
float sixteenthOfWidth(IconWithText* icon, float width) {
    // The scale is measured from the unscaled picture: on a width of 1024 the goal is 64 points,
    // so a picture 128 wide gets 0.5. A missing or empty picture gets 1, which avoids a division
    // by zero.
    engine::Sprite* sprite = icon ? icon->getIconSprite() : nullptr;
    const float own = sprite ? sprite->getContentSize().width : 0.0f;
    return own > 0 ? width * 0.0625f / own : 1.0f;
}

// Null and objects of another type give -1, which is neither a digit nor the 1 of a began touch,
// so callers need no check of their own.
int boxedValue(engine::Ref* object) {
    auto* boxed = dynamic_cast<engine::__Integer*>(object);
    return boxed ? boxed->getValue() : -1;
}

} // namespace

NumericParentalGateScene* NumericParentalGateScene::create() { return createAutoreleased<NumericParentalGateScene>(); }

NumericParentalGateScene::~NumericParentalGateScene() { releaseEntries(); }

// Clearing the pointer lets onExit, addEntrySlots and the destructor all call this without a
// second release.
void NumericParentalGateScene::releaseEntries() {
    if (_entries) _entries->release();
    _entries = nullptr;
}

// The question must be drawn before a key can be judged against it, and the slots must exist
// before showAnswer writes in them.
void NumericParentalGateScene::onEnter() {
    BaseParentalGateScene::onEnter();
    showQuestion();
    addEntrySlots();
    addKeypad();
    addBackButton();
    setTouchEnabled(true);
}

void NumericParentalGateScene::onExit() {
    BaseParentalGateScene::onExit();
    setTouchEnabled(false);
    releaseEntries();
}

void NumericParentalGateScene::showQuestion() {
    const engine::Size size = getVisibleSize();
    const float w = size.width;
    const float h = size.height;
    // The lines below hang from this point. With h = 768 the title is at 652.8, the subtitle 64
    // lower at 588.8 and the digits about 110 lower at 543.
    const engine::Vec2 titleAt(w * 0.5f, h * 0.85f);
    if (engine::Label* title = createGameLabel(
            LocalizationSystem::localizeString(engine::__String::create("Grown-Ups Only!"))->getCString(),
            fontFontdinerSwanky()->getCString(), fontSizeMedium())) {
        title->setColor(engine::Color3B::WHITE);
        title->setPosition(titleAt);
        addChild(title, kPartsZ);
    }
    if (engine::Label* subtitle = createGameLabel(
            LocalizationSystem::localizeString(engine::__String::create("Please enter the numbers"))->getCString(),
            fontDosisRegular()->getCString(), fontSizeNormal())) {
        subtitle->setColor(engine::Color3B::WHITE);
        subtitle->setPosition(engine::Vec2(w * 0.5f, titleAt.y - h / 12));
        addChild(subtitle, kPartsZ);
    }
    std::string text;
    for (int k = 0; k < kDigits; ++k) {
        // Each digit is drawn on its own, so the same one may come up more than once.
        _question[k] = ZorvantaRandom::getInstance()->randomInt(0, 9);
        // The word is looked up under "N" and the digit: 7 asks for the text "N7".
        text += LocalizationSystem::localize("N" + std::to_string(_question[k]))->getCString();
        if (k < kDigits - 1) text += ", ";
    }
    if (engine::Label* digits =
            createGameLabel(text, fontDosisRegular()->getCString(), fontSizeNormal())) {
        digits->setColor(engine::Color3B::WHITE);
        digits->setPosition(engine::Vec2(w * 0.5f, titleAt.y - 2 * h / 14));
        addChild(digits, kPartsZ);
    }
}

void NumericParentalGateScene::addEntrySlots() {
    const engine::Size size = getVisibleSize();
    const float w = size.width;
    const float h = size.height;
    // i = 0 is the middle slot, so the tags run from 763 - 2 = 761 to 765. With w = 1024 the slots
    // stand about 73 points apart, from x = 366 to x = 658.
    for (int i = -2; i <= 2; ++i) {
        IconWithText* slot = IconWithText::create();
        if (!slot || !slot->initWithIconLabelAndOffset(
                         engine::__String::create(""), fontDosisRegular(), fontSizeSmall(),
                         engine::Vec2(w * 0.5f + w * i / 14, h * 0.85f - h * 2.8f / 12), kFirstSlotTag + 2 + i,
                         engine::Color3B::BLACK, engine::__String::create("blank"),
                         engine::__String::create(kPictureFormat), engine::Vec2::ZERO)) {
            continue;
        }
        slot->addToParent(this, kPartsZ);
        slot->setIconScale(sixteenthOfWidth(slot, w));
    }
    // An answer left from an earlier call is let go first; the new array is retained here to match
    // the release in releaseEntries.
    releaseEntries();
    _entries = engine::__Array::create();
    _entries->retain();
}

void NumericParentalGateScene::addKeypad() {
    const engine::Size size = getVisibleSize();
    const float w = size.width;
    const float h = size.height;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The last row has no left key: 0 stands under 8 and delete under 9.
            if (r == 3 && c == 0) continue;
            // The cell names the picture, not the key. On the last row the cells are 11 and 12,
            // yet they stand for the digit 0 and for delete, whose key index is 11.
            const int cell = 3 * r + c + 1;
            // Lowers the last row by a further 0.15 of a row: its height is 0.48h - 3.15 * 0.12h =
            // 0.102h.
            const float f = r == 3 ? 0.15f : 0.0f;
            IconWithText* key = IconWithText::create();
            // The key's label stays empty; it takes the slots' size, since
            // no face opens at size 0.
            if (!key || !key->initWithIconLabelAndOffset(
                            engine::__String::create(""), fontDosisRegular(), fontSizeSmall(),
                            engine::Vec2(w * 0.5f + w * (c - 1) / 10, h * 0.48f - (r + f) * h * 0.12f),
                            kFirstKeyTag + 3 * r + c, engine::Color3B::WHITE,
                            engine::__String::create(std::to_string(cell)), engine::__String::create(kPictureFormat),
                            engine::Vec2::ZERO)) {
                continue;
            }
            const int index = r < 3 ? cell : (c == 1 ? 0 : kDeleteKey);
            key->setTarget(this);
            key->setPressSelector(getKeyHandler(index));
            key->setIconScale(sixteenthOfWidth(key, w));
            key->addToParent(this, kPartsZ);
        }
    }
}

engine::SEL_CallFuncO NumericParentalGateScene::getKeyHandler(int index) {
    using Handler = void (NumericParentalGateScene::*)(engine::Ref*);
    // The order is the mapping: the handler at place n must be the one that passes n to
    // onKeyTouched.
    static const Handler digits[10] = {
        &NumericParentalGateScene::onKey0, &NumericParentalGateScene::onKey1, &NumericParentalGateScene::onKey2,
        &NumericParentalGateScene::onKey3, &NumericParentalGateScene::onKey4, &NumericParentalGateScene::onKey5,
        &NumericParentalGateScene::onKey6, &NumericParentalGateScene::onKey7, &NumericParentalGateScene::onKey8,
        &NumericParentalGateScene::onKey9,
    };
    // The cast drops the class from the pointer's type, so the handler may only be called on a
    // NumericParentalGateScene; addKeypad sees to that by making this scene the target.
    if (index >= 0 && index <= 9) return static_cast<engine::SEL_CallFuncO>(digits[index]);
    if (index == kDeleteKey) return static_cast<engine::SEL_CallFuncO>(&NumericParentalGateScene::onDeleteKey);
    return nullptr;
}

void NumericParentalGateScene::onKey0(engine::Ref* sender) { onKeyTouched(0, sender); }
void NumericParentalGateScene::onKey1(engine::Ref* sender) { onKeyTouched(1, sender); }
void NumericParentalGateScene::onKey2(engine::Ref* sender) { onKeyTouched(2, sender); }
void NumericParentalGateScene::onKey3(engine::Ref* sender) { onKeyTouched(3, sender); }
void NumericParentalGateScene::onKey4(engine::Ref* sender) { onKeyTouched(4, sender); }
void NumericParentalGateScene::onKey5(engine::Ref* sender) { onKeyTouched(5, sender); }
void NumericParentalGateScene::onKey6(engine::Ref* sender) { onKeyTouched(6, sender); }
void NumericParentalGateScene::onKey7(engine::Ref* sender) { onKeyTouched(7, sender); }
void NumericParentalGateScene::onKey8(engine::Ref* sender) { onKeyTouched(8, sender); }
void NumericParentalGateScene::onKey9(engine::Ref* sender) { onKeyTouched(9, sender); }
void NumericParentalGateScene::onDeleteKey(engine::Ref* sender) { onKeyTouched(kDeleteKey, sender); }

void NumericParentalGateScene::onKeyTouched(int key, engine::Ref* sender) {
    // The key acts as the finger goes down; the lift (0) is ignored.
    if (boxedValue(sender) != 1 || !_entries) return;
    ZorvantaUtil::getInstance()->playClickSound();
    if (key == kDeleteKey) {
        // Delete on an empty answer removes nothing and merely redraws the empty slots.
        if (_entries->count() > 0) _entries->removeLastObject();
    } else {
        // A sixth digit leaves before showAnswer, so tapping on after five right digits does not
        // schedule the passing again.
        if (_entries->count() >= kDigits) return;
        _entries->addObject(engine::__Integer::create(key));
    }
    showAnswer();
}

// Gives null when addEntrySlots could not build that slot; showAnswer then judges the digit
// without showing it.
IconWithText* NumericParentalGateScene::slot(int k) {
    return dynamic_cast<IconWithText*>(getChildByTag(kFirstSlotTag + k));
}

// Draws and judges in one pass. For the question 3 1 4 1 5 and the keys 3 1, two slots are filled,
// three are blanked and the method stops, since two digits are no full answer yet.
void NumericParentalGateScene::showAnswer() {
    if (!_entries) return;
    const ssize_t count = _entries->count();
    bool correct = true;
    for (int k = 0; k < kDigits; ++k) {
        IconWithText* box = slot(k);
        engine::Label* label = box ? box->getLabel() : nullptr;
        if (k < count) {
            const int digit = boxedValue(_entries->getObjectAtIndex(k));
            if (digit != _question[k]) correct = false;
            if (label) label->setString(std::to_string(digit));
        } else if (label) {
            label->setString("");
        }
    }
    if (count < kDigits) return;
    if (correct) {
        // By now the fifth digit is in its slot, so it can be seen before the gate reports that it
        // was cleared.
        performSelectorAfterDelay(static_cast<SEL_CallFunc>(&BaseParentalGateScene::onGateCleared), 0.2f);
        return;
    }
    const float w = getVisibleSize().width;
    for (int k = 0; k < kDigits; ++k) {
        IconWithText* box = slot(k);
        engine::Sprite* icon = box ? box->getIconSprite() : nullptr;
        if (!icon) continue;
        // The callback runs after the wait and the shake; the held reference keeps the slot alive
        // until then.
        auto held = holdReference(box);
        icon->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.2f), EngActionShake::create(0.25f, engine::Vec2(w / 75, 0), true, 10),
            engine::CallFunc::create([held]() {
                if (engine::Label* label = held->getLabel()) label->setString("");
            }),
            nullptr));
    }
    // Only the answer is emptied. The question stays, so the next try is for the same five digits.
    _entries->removeAllObjects();
}
