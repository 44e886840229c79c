/*
 * Drives a native text control on behalf of an edit box and passes the control's editing events
 * back to it. One control exists at a time, single-line or multi-line; when the input mode needs
 * the other kind, setTextInput carries text, fonts and colours over and retires the old control.
 * Input flag and return type are remembered here so they can be applied again to the replacement.
 * During editing the callbacks enforce the length limit, and the way editing ended is worked out
 * from whether Return was pressed and from the return type.
 */
#include "engine/ui/UIEditBoxImplLinux.h"

#include "engine/ui/EditBoxImplLinux.h"
#include "engine/ui/NativeViewHost.h"

#include <new>

namespace engine {
namespace ui {

namespace {

// Return key types of the phone keyboard, by the box's return type.
int returnKeyFor(int returnType) {
    switch (returnType) {
    case 1: return 9; // done
    case 2: return 7; // send
    case 3: return 6; // search
    case 4: return 1; // go
    case 5: return 4; // next
    default: return 0;
    }
}

const Color4B kLightGray(170, 170, 170, 255);

} // namespace

UIEditBoxImplLinux* UIEditBoxImplLinux::createWithFrame(const Rect& frameRect, EditBoxImplLinux* editBox) {
    return new (std::nothrow) UIEditBoxImplLinux(frameRect, editBox);
}

UIEditBoxImplLinux::UIEditBoxImplLinux(const Rect& frameRect, EditBoxImplLinux* editBox)
    : _editBox(editBox), _frameRect(frameRect) {
    // A control exists from construction on, so the setters can use _textInput without testing it.
    createMultiLineTextField();
}

UIEditBoxImplLinux::~UIEditBoxImplLinux() {
    // Passing null runs only the retiring half of setTextInput: the delegate is cleared before
    // this object goes, and the control is removed and released.
    setTextInput(nullptr);
}

void UIEditBoxImplLinux::setTextInput(EngUITextInput* textInput) {
    // Setting the same control again must not go on, or it would be retired right after being set
    // up.
    if (textInput == _textInput) {
        return;
    }
    EngUITextInput* old = _textInput;
    if (textInput) {
        textInput->setHidden(true);
        textInput->setReturnKeyType(0);
        textInput->engui_setDelegate(this);
        textInput->engui_setTextColor(old ? old->engui_textColor() : Color4B(255, 255, 255, 255));
        textInput->engui_setText(old ? old->engui_text() : std::string());
        textInput->engui_setPlaceholder(old ? old->engui_placeholder() : std::string());
        // Without a predecessor the font fills two thirds of the frame's height: a height of 30
        // gives size 20.
        EngUIFont font = old ? old->engui_font() : EngUIFont{std::string(), _frameRect.size.height * 2.0f / 3.0f};
        textInput->engui_setFont(font);
        // The fallback reads back the font set just above, so the order of these two calls
        // matters.
        textInput->engui_setPlaceholderFont(old ? old->engui_placeholderFont() : textInput->engui_font());
        textInput->engui_setPlaceholderTextColor(old ? old->engui_placeholderTextColor() : kLightGray);
        // This reference belongs to _textInput and is given back by the release when the control
        // is replaced or the object destroyed.
        textInput->retain();
    }
    if (old) {
        // The old control goes quietly: its end of editing is not the box's.
        old->engui_setDelegate(nullptr);
        old->resignFirstResponder();
        NativeViewHost::getInstance()->removeSubview(old);
        old->release();
    }
    _textInput = textInput;
    if (textInput) {
        // Both work on _textInput, so they have to wait until it points to the new control; they
        // restore what was asked of the old one.
        setInputFlag(_dataInputMode);
        setReturnType(_keyboardReturnType);
    }
}

void UIEditBoxImplLinux::createSingleLineTextField() {
    setTextInput(EngUISingleLineTextField::create(Rect(Vec2::ZERO, _frameRect.size)));
}

void UIEditBoxImplLinux::createMultiLineTextField() {
    setTextInput(EngUIMultilineTextField::create(Rect(Vec2::ZERO, _frameRect.size)));
}

void UIEditBoxImplLinux::setFont(const EngUIFont& font) {
    _textInput->engui_setFont(font);
}

void UIEditBoxImplLinux::setTextColor(const Color4B& color) {
    _textInput->engui_setTextColor(color);
}

void UIEditBoxImplLinux::setPlaceholderFont(const EngUIFont& font) {
    _textInput->engui_setPlaceholderFont(font);
}

void UIEditBoxImplLinux::setPlaceholderTextColor(const Color4B& color) {
    _textInput->engui_setPlaceholderTextColor(color);
}

void UIEditBoxImplLinux::setText(const std::string& text) {
    _textInput->engui_setText(text);
}

const std::string& UIEditBoxImplLinux::getText() const {
    return _textInput->engui_text();
}

void UIEditBoxImplLinux::setPlaceHolder(const std::string& text) {
    _textInput->engui_setPlaceholder(text);
}

void UIEditBoxImplLinux::setTextHorizontalAlignment(int alignment) {
    _textInput->engui_setTextHorizontalAlignment(alignment);
}

void UIEditBoxImplLinux::setInputMode(int inputMode) {
    EngUIKeyboardType keyboard = EngUIKeyboardType::DEFAULT;
    switch (inputMode) {
    case 1: keyboard = EngUIKeyboardType::EMAIL_ADDRESS; break;
    case 2:
    case 5: keyboard = EngUIKeyboardType::DECIMAL_PAD; break;
    case 3: keyboard = EngUIKeyboardType::PHONE_PAD; break;
    case 4: keyboard = EngUIKeyboardType::URL; break;
    default: break;
    }
    // Mode 0 needs a multi-line control and other modes a single-line one. The control is replaced
    // only when its kind differs, because a replacement starts hidden and ends any editing in the
    // old one.
    if (inputMode == 0) {
        if (!_textInput->isMultiline()) {
            createMultiLineTextField();
        }
    } else if (_textInput->isMultiline()) {
        createSingleLineTextField();
    }
    // Set last, since a swap above does not carry the keyboard type over. Going from mode 0 to 3
    // first creates a single-line control, then gives it the phone pad.
    _textInput->setKeyboardType(keyboard);
}

void UIEditBoxImplLinux::setInputFlag(int inputFlag) {
    // Remembered even for a value the switch does not know, and applied again by setTextInput
    // after a swap.
    _dataInputMode = inputFlag;
    switch (inputFlag) {
    case 0: _textInput->engui_setSecureTextEntry(true); break;
    case 1: _textInput->setAutocorrectionOff(true); break;
    case 2: _textInput->setAutocapitalizationType(EngUIAutocapitalization::WORDS); break;
    case 3: _textInput->setAutocapitalizationType(EngUIAutocapitalization::SENTENCES); break;
    case 4: _textInput->setAutocapitalizationType(EngUIAutocapitalization::ALL_CHARACTERS); break;
    case 5: _textInput->setAutocapitalizationType(EngUIAutocapitalization::NONE); break;
    default: break;
    }
}

void UIEditBoxImplLinux::setReturnType(int returnType) {
    _keyboardReturnType = returnType;
    _textInput->setReturnKeyType(returnKeyFor(returnType));
}

void UIEditBoxImplLinux::setVisible(bool visible) {
    _textInput->setHidden(!visible);
}

std::string UIEditBoxImplLinux::getDefaultFontName() const {
    return _textInput->engui_font().name;
}

void UIEditBoxImplLinux::updateFrame(const Rect& frame) {
    _textInput->setFrame(frame);
}

void UIEditBoxImplLinux::openKeyboard() {
    // The control has to be in the host before it can take the input focus.
    NativeViewHost::getInstance()->addSubview(_textInput);
    _textInput->becomeFirstResponder();
}

void UIEditBoxImplLinux::closeKeyboard() {
    EngUITextInput* input = _textInput;
    // Ending the editing can call back into the edit box, and a handler there may replace the
    // control, which releases it. The local pointer and the extra reference keep this one alive
    // until it is removed.
    input->retain();
    input->resignFirstResponder();
    NativeViewHost::getInstance()->removeSubview(input);
    input->release();
}

void UIEditBoxImplLinux::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    NativeViewHost::getInstance()->doAnimationWhenKeyboardMove(duration, distance);
}

int UIEditBoxImplLinux::getEndAction() const {
    // Editing that ended without Return gives 0 whatever the return type. After Return, type 5
    // gives 1, types 2 to 4 give 3, and others 0.
    if (!_returnPressed) {
        return 0;
    }
    switch (_keyboardReturnType) {
    case 5: return 1;
    case 2:
    case 3:
    case 4: return 3;
    default: return 0;
    }
}

// --- the control's callbacks ---------------------------------------------------------

bool UIEditBoxImplLinux::textInputShouldBeginEditing(EngUITextInput* input) {
    (void)input;
    _editState = true;
    // Cleared for each new session, so a Return from the previous one does not colour this one's
    // end action.
    _returnPressed = false;
    _editBox->editBoxEditingDidBegin();
    return true;
}

bool UIEditBoxImplLinux::textInputShouldChangeText(EngUITextInput* input, size_t location, size_t length,
                                                   const std::string& replacement) {
    const int maxLength = _editBox->getMaxLength();
    // A negative maximum means no limit.
    if (maxLength < 0) {
        return true;
    }
    const size_t current = EngUITextInput::utf16Length(input->engui_text());
    // The range must lie within the text; otherwise the unsigned subtraction below could wrap
    // round to a huge number.
    if (location + length > current) {
        return false;
    }
    // Lengths are in UTF-16 units. With a maximum of 10 and 8 units present, replacing 2 by 4
    // gives 10 and is allowed; replacing 2 by 5 gives 11 and is refused.
    return current - length + EngUITextInput::utf16Length(replacement) <= static_cast<size_t>(maxLength);
}

void UIEditBoxImplLinux::textInputDidChange(EngUITextInput* input) {
    const int maxLength = _editBox->getMaxLength();
    // Catches text that got into the control over the limit. With a maximum of 5, four letters and
    // an emoji of two units make 6, and the cut leaves the four letters.
    if (maxLength >= 0 && EngUITextInput::utf16Length(input->engui_text()) > static_cast<size_t>(maxLength)) {
        // Cut on a character boundary: half a surrogate pair is no text.
        input->engui_setText(EngUITextInput::prefixInUTF16Units(input->engui_text(), static_cast<size_t>(maxLength)));
    }
    // The text is read again from the control, so the box hears the shortened version.
    _editBox->editBoxEditingChanged(input->engui_text());
}

bool UIEditBoxImplLinux::textInputShouldReturn(EngUITextInput* input) {
    if (input == _textInput) {
        // Has to be set before the focus is given up, because the end-of-editing callback reads it
        // through getEndAction.
        _returnPressed = true;
        input->resignFirstResponder();
    }
    return false;
}

bool UIEditBoxImplLinux::textInputShouldEndEditing(EngUITextInput* input) {
    _editState = false;
    // The box receives the final text and the end action in one call; the action is taken from the
    // Return flag as it stands now.
    _editBox->editBoxEditingDidEnd(input->engui_text(),
                                   static_cast<EditBoxDelegate::EditBoxEndAction>(getEndAction()));
    return true;
}

} // namespace ui
} // namespace engine
