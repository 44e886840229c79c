/*
 * Builds a pad of twelve picture buttons and turns each finished touch into an edit of the
 * attached field. The field's text is the only record of the number: a key parses it, changes it,
 * writes it back and then reports the result through the callbacks. Without a field the keys still
 * work, but only the key and delete callbacks run.
 */
#include "game/levels/lockscreens/NumberPad.h"

#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kKeyPicture = "Game-Assets/image/zorvanta/parental_gate/numbers/%d.png";

std::string keyPicture(int number) {
    char path[96];
    std::snprintf(path, sizeof(path), kKeyPicture, number);
    return path;
}

} // namespace

NumPad* NumPad::create() { return createAutoreleased<NumPad>(); }

NumPad::~NumPad() {
    // Gives back the reference the pad holds on its field.
    setEditBox(nullptr);
    _onKeyPressed = nullptr;
    _onNumberChanged = nullptr;
    _onDelete = nullptr;
}

void NumPad::setEditBox(engine::ui::EditBox* field) {
    if (field == _editBox) return;
    // The new field is retained before the old one is released, so letting go of the old cannot
    // free the new.
    if (field) field->retain();
    if (_editBox) _editBox->release();
    _editBox = field;
}

bool NumPad::init() {
    if (!ZorvantaLayerBase::init()) return false;
    // An eighth of the visible height, so the four rows fill half of it: a height of 640 gives
    // keys of 80.
    const float side = getVisibleSize().height * 0.5f * 0.25f;
    _keySize = engine::Size(side, side);
    for (int digit = 1; digit <= 9; ++digit) addKey(digit, digit, getKeyPosition(digit));
    addKey(kZeroPicture, 0, getKeyPosition(0));
    addKey(kDeletePicture, -1, getKeyPosition(-1));
    setTag(kTag);
    return true;
}

engine::Vec2 NumPad::getKeyPosition(int key) const {
    const float side = _keySize.width;
    // Three rows of three digits over the zero and the delete key.
    if (key < 0) return engine::Vec2(2.0f * side, 0.0f);
    if (key == 0) return engine::Vec2(side, 0.0f);
    // Rows count upwards from the zero key's row: key 5 gives row 3 - 4 / 3 = 2 and column 4 % 3 =
    // 1.
    const int row = 3 - (key - 1) / 3;
    const int column = (key - 1) % 3;
    return engine::Vec2(static_cast<float>(column) * side, static_cast<float>(row) * side);
}

void NumPad::addKey(int picture, int digit, const engine::Vec2& position) {
    engine::ui::Button* key = engine::ui::Button::create(keyPicture(picture));
    if (!key) return;
    const engine::Size size = key->getContentSize();
    // An empty picture would make the scale divide by zero.
    if (size.width > 0.0f && size.height > 0.0f) {
        key->setScaleX(_keySize.width / size.width);
        key->setScaleY(_keySize.height / size.height);
    }
    key->setPosition(position);
    if (digit >= 0) {
        // onNumberTouched reads the digit back from this tag.
        key->setActionTag(digit);
        key->addTouchEventListener(
            [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { onNumberTouched(sender, type); });
    } else {
        key->addTouchEventListener(
            [this](engine::Ref* sender, engine::ui::Widget::TouchEventType type) { onDeleteTouched(sender, type); });
    }
    addChild(key);
}

void NumPad::reportNumber(int number) {
    if (_onNumberChanged) _onNumberChanged(engine::__Integer::create(number));
}

void NumPad::onNumberTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
    if (type != engine::ui::Widget::TouchEventType::ENDED || !sender || !isTouchEnabled()) return;
    auto* key = dynamic_cast<engine::ui::Widget*>(sender);
    const int digit = key ? key->getActionTag() : 0;
    if (_editBox) {
        const std::string text = std::string(_editBox->getText()) + std::to_string(digit);
        // A digit that would fill the field to its limit is ignored.
        if (static_cast<int>(text.size()) < _editBox->getMaxLength()) {
            // Going through an integer drops leading zeros: "0" and then 5 makes "05", shown as
            // "5".
            const int number = ZorvantaUtil::parseInteger(text);
            _editBox->setText(std::to_string(number).c_str());
            reportNumber(number);
        }
    }
    // Runs for an ignored digit too, unlike the number callback.
    if (_onKeyPressed) _onKeyPressed(engine::__Integer::create(digit));
    gameLog("number pressed is %d", digit);
}

void NumPad::onDeleteTouched(engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
    if (type != engine::ui::Widget::TouchEventType::ENDED || !sender || !isTouchEnabled()) return;
    if (_editBox) {
        const int value = ZorvantaUtil::parseInteger(_editBox->getText());
        gameLog("old value %s %d", _editBox->getText(), value);
        // Integer division drops the last digit: 47 becomes 4, and 4 becomes 0, which is shown as
        // "0".
        _editBox->setText(std::to_string(value / 10).c_str());
        reportNumber(value / 10);
    }
    if (_onDelete) _onDelete();
    gameLog("delete key is pressed");
}
