/*
 * Joins a widget to an EditBoxImpl: the widget handles touches, the background sprite and the
 * scene callbacks, while text, fonts and input settings are forwarded to the implementation and
 * read back from it. The implementation is null until initWithSizeAndBackgroundSprite creates it,
 * hence the checks before its use; getters then answer with fixed fallbacks. Once the box enters a
 * scene, a timer calls the implementation regularly, and keyboard notifications are turned into a
 * distance for it to move by.
 */
#include "engine/ui/EditBox.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/math/AffineTransform.h"
#include "engine/ui/EditBoxImpl.h"
#include "engine/ui/Scale9Sprite.h"

#include <new>

namespace engine {
namespace ui {

namespace {

// How often the implementation may follow the box.
constexpr float kUpdatePositionInterval = 0.1f;
const char* const kUpdatePositionKey = "editBoxUpdatePosition";
// A box this close above the keyboard still counts as covered.
constexpr float kKeyboardMargin = 4.0f;

} // namespace

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite) {
    return autoreleasedIfInitialised(new (std::nothrow) EditBox(), [&](EditBox* box) {
        return box->initWithSizeAndBackgroundSprite(size, normalSprite);
    });
}

// The box owns its implementation, which in turn holds a plain pointer back to the box. The
// background sprite was handed over as a protected child and is not deleted here.
EditBox::~EditBox() {
    delete _editBoxImpl;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite) {
    if (!Widget::init()) {
        return false;
    }
    // Must come before setContentSize and setPosition below: their overrides pass the values on
    // only if the implementation already exists.
    _editBoxImpl = createSystemEditBox(this);
    _editBoxImpl->initWithSize(size);
    _editBoxImpl->setInputMode(InputMode::ANY);
    _backgroundSprite = normalSprite;
    setContentSize(size);
    setPosition(Vec2::ZERO);
    // A null sprite is allowed and gives a box without a background. For a size of 200 by 40 the
    // sprite is placed at (100, 20), the middle of the box.
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
        _backgroundSprite->setContentSize(size);
        addProtectedChild(_backgroundSprite);
    }
    // Records the size the sprite was fitted to, so adaptRenderers leaves it alone until the
    // content size differs.
    _backgroundSize = size;
    setTouchEnabled(true);
    addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
    return true;
}

void EditBox::touchDownAction(Ref* sender, TouchEventType controlEvent) {
    (void)sender;
    // The listener passes on every touch type it is given, and only ENDED has an effect.
    if (controlEvent == TouchEventType::ENDED && _editBoxImpl) {
        _editBoxImpl->openKeyboard();
    }
}

// The pointer is stored twice, here for getDelegate and in the implementation for its own use. The
// box does not own the delegate, so clear it with null before destroying the delegate.
void EditBox::setDelegate(EditBoxDelegate* delegate) {
    _delegate = delegate;
    if (_editBoxImpl) {
        _editBoxImpl->setDelegate(delegate);
    }
}

void EditBox::setText(const char* text) {
    if (text && _editBoxImpl) {
        _editBoxImpl->setText(text);
    }
}

// Never returns null: a missing implementation or a null text both give an empty string. With
// EditBoxImplCommon the pointer leads into its stored text, so copy the characters before changing
// the text.
const char* EditBox::getText() const {
    if (_editBoxImpl) {
        if (const char* text = _editBoxImpl->getText()) {
            return text;
        }
    }
    return "";
}

void EditBox::setPlaceHolder(const char* text) {
    if (text && _editBoxImpl) {
        _editBoxImpl->setPlaceHolder(text);
    }
}

const char* EditBox::getPlaceHolder() const {
    return _editBoxImpl ? _editBoxImpl->getPlaceHolder() : "";
}

// A null name drops the whole call, the size included.
void EditBox::setFont(const char* fontName, int fontSize) {
    if (_editBoxImpl && fontName) {
        _editBoxImpl->setFont(fontName, fontSize);
    }
}

void EditBox::setFontName(const char* fontName) {
    if (_editBoxImpl) {
        setFont(fontName, _editBoxImpl->getFontSize());
    }
}

// The name goes back to the object it came from. EditBoxImplCommon returns a pointer into its own
// string, so a setFont must cope with an argument that aliases the name it is about to replace.
void EditBox::setFontSize(int fontSize) {
    if (_editBoxImpl) {
        setFont(_editBoxImpl->getFontName(), fontSize);
    }
}

// A colour without alpha is made fully opaque, so it also undoes a transparency set earlier
// through the Color4B overload.
void EditBox::setFontColor(const Color3B& color) {
    setFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setFontColor(const Color4B& color) {
    if (_editBoxImpl) {
        _editBoxImpl->setFontColor(color);
    }
}

void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    if (_editBoxImpl && fontName) {
        _editBoxImpl->setPlaceholderFont(fontName, fontSize);
    }
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    if (_editBoxImpl) {
        setPlaceholderFont(fontName, _editBoxImpl->getPlaceholderFontSize());
    }
}

// Works as setFontSize does, with the same aliasing of the stored name.
void EditBox::setPlaceholderFontSize(int fontSize) {
    if (_editBoxImpl) {
        setPlaceholderFont(_editBoxImpl->getPlaceholderFontName(), fontSize);
    }
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    if (_editBoxImpl) {
        _editBoxImpl->setPlaceholderFontColor(color);
    }
}

const char* EditBox::getFontName() const {
    return _editBoxImpl ? _editBoxImpl->getFontName() : "";
}

// Here -1 means there is no implementation. It is also the value EditBoxImplCommon's size field
// starts with, so a caller cannot tell the two apart.
int EditBox::getFontSize() const {
    return _editBoxImpl ? _editBoxImpl->getFontSize() : -1;
}

// The fallback is static because a reference is returned; an ordinary local would be gone by the
// time the caller used it.
const Color4B& EditBox::getFontColor() const {
    static const Color4B kWhite(255, 255, 255, 255);
    return _editBoxImpl ? _editBoxImpl->getFontColor() : kWhite;
}

void EditBox::setInputMode(InputMode inputMode) {
    if (_editBoxImpl) {
        _editBoxImpl->setInputMode(inputMode);
    }
}

// The fallback differs from what a freshly initialised box is given, since initialisation sets
// ANY.
EditBox::InputMode EditBox::getInputMode() const {
    return _editBoxImpl ? _editBoxImpl->getInputMode() : InputMode::SINGLE_LINE;
}

void EditBox::setInputFlag(InputFlag inputFlag) {
    if (_editBoxImpl) {
        _editBoxImpl->setInputFlag(inputFlag);
    }
}

EditBox::InputFlag EditBox::getInputFlag() const {
    return _editBoxImpl ? _editBoxImpl->getInputFlag() : InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
}

void EditBox::setMaxLength(int maxLength) {
    if (_editBoxImpl) {
        _editBoxImpl->setMaxLength(maxLength);
    }
}

int EditBox::getMaxLength() const {
    return _editBoxImpl ? _editBoxImpl->getMaxLength() : -1;
}

void EditBox::setReturnType(KeyboardReturnType returnType) {
    if (_editBoxImpl) {
        _editBoxImpl->setReturnType(returnType);
    }
}

EditBox::KeyboardReturnType EditBox::getReturnType() const {
    return _editBoxImpl ? _editBoxImpl->getReturnType() : KeyboardReturnType::DEFAULT;
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (_editBoxImpl) {
        _editBoxImpl->setTextHorizontalAlignment(alignment);
    }
}

TextHAlignment EditBox::getTextHorizontalAlignment() const {
    return _editBoxImpl ? _editBoxImpl->getTextHorizontalAlignment() : TextHAlignment::LEFT;
}

void EditBox::openKeyboard() const {
    if (_editBoxImpl) {
        _editBoxImpl->openKeyboard();
    }
}

void EditBox::closeKeyboard() const {
    if (_editBoxImpl) {
        _editBoxImpl->closeKeyboard();
    }
}

bool EditBox::isEditing() const {
    return _editBoxImpl && _editBoxImpl->isEditing();
}

// The base class is updated first and the implementation told afterwards, as in setVisible,
// setContentSize and setAnchorPoint. A call made before the implementation exists reaches the base
// class only.
void EditBox::setPosition(const Vec2& pos) {
    Widget::setPosition(pos);
    if (_editBoxImpl) {
        _editBoxImpl->setPosition(pos);
    }
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (_editBoxImpl) {
        _editBoxImpl->setVisible(visible);
    }
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_editBoxImpl) {
        _editBoxImpl->setContentSize(size);
    }
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl) {
        _editBoxImpl->setAnchorPoint(anchorPoint);
    }
}

std::string EditBox::getDescription() const {
    return "EditBox";
}

// Refits the background only when the size has really changed. Going from 200 by 40 to 300 by 60
// resizes the sprite and moves it to (150, 30); a second call with the same size does nothing.
void EditBox::adaptRenderers() {
    if (_backgroundSprite && !_backgroundSize.equals(_contentSize)) {
        _backgroundSprite->setContentSize(_contentSize);
        _backgroundSprite->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        _backgroundSize = _contentSize;
    }
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    if (_editBoxImpl) {
        // Only the transform-dirty bit is passed on, so an implementation cannot rely on any other
        // flag here.
        _editBoxImpl->draw(renderer, transform, flags & kFlagTransformDirty);
    }
}

void EditBox::onEnter() {
    Widget::onEnter();
    if (_editBoxImpl) {
        _editBoxImpl->onEnter();
    }
    // A box that moves because its parent moved gets no setPosition call of its own. The repeated
    // call gives an implementation the chance to notice this and bring its control along.
    schedule([this](float dt) { updatePosition(dt); }, kUpdatePositionInterval, kUpdatePositionKey);
}

void EditBox::updatePosition(float dt) {
    if (_editBoxImpl) {
        _editBoxImpl->updatePosition(dt);
    }
}

// Closes the keyboard so that typing does not go on for a box that has left the scene.
void EditBox::onExit() {
    Widget::onExit();
    if (_editBoxImpl) {
        _editBoxImpl->closeKeyboard();
    }
}

// Works in world coordinates, comparing the box with the keyboard's final rectangle. Say the box's
// bottom is at 100 and the keyboard's top at 300: the margin lowers the bottom to 96, so the
// distance is 204 and a box raised by that much sits 4 above the keyboard. A bottom at 302 becomes
// 298, still overlaps, and gives 2.
void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
    Rect rect = RectApplyTransform(Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height),
                                   getNodeToWorldTransform());
    rect.origin.y -= kKeyboardMargin;
    if (!rect.intersectsRect(info.end)) {
        return;
    }
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_editBoxImpl) {
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
    }
}

// Sends the distance last stored by keyboardWillShow with its sign reversed, so 204 becomes -204.
void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info) {
    if (_editBoxImpl) {
        _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
    }
}

} // namespace ui
} // namespace engine
