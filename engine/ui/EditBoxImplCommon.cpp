/*
 * Runs the platform-independent half of an edit box, which has two faces: a pair of idle labels
 * and a native control shown while the user types. Most setters store their value, pass it to the
 * native operation of the subclass and mirror it on the labels. Opening the keyboard hides the
 * labels and shows the control; the end of editing does the reverse, with _editingMode telling
 * which face is due. initWithSize has to run before the setters, since they use the labels without
 * a null check.
 */
#include "engine/ui/EditBoxImpl.h"

#include "engine/text/Label.h"
#include "engine/ui/EngUITextInput.h"
#include "engine/ui/UIHelper.h"

namespace engine {
namespace ui {

namespace {

// The idle labels sit above the box's own children.
constexpr int kLabelZOrder = 9999;
// The idle labels' margin above and below; at the sides they keep the text
// field's own inset (textFieldSideInset), so the text stands where the
// field being edited puts it.
constexpr float kLabelMargin = 5.0f;
const char* const kPasswordDot = "\xe2\x97\x8f";

} // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

// The order matters: initInactiveLabels asks the native control for its default font, and
// setContentSize places labels that must exist by then.
bool EditBoxImplCommon::initWithSize(const Size& size) {
    createNativeControl(Rect(0.0f, 0.0f, size.width, size.height));
    initInactiveLabels(size);
    setContentSize(size);
    return true;
}

void EditBoxImplCommon::initInactiveLabels(const Size& size) {
    const std::string defaultFont = getNativeDefaultFontName();

    // The edit box takes the label as its child; _label is then used without a check throughout.
    _label = Label::create();
    _label->setAnchorPoint(Vec2(0.0f, 1.0f));
    _label->setOverflow(Label::Overflow::CLAMP);
    _label->setVisible(false);
    _editBox->addChild(_label, kLabelZOrder);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->setAnchorPoint(Vec2(0.0f, 1.0f));
    _labelPlaceHolder->setTextColor(Color4B::GRAY);
    _labelPlaceHolder->enableWrap(false);
    _editBox->addChild(_labelPlaceHolder, kLabelZOrder);

    // Two thirds of the box's height, cut to a whole number: a box 50 high gets size 33. Both
    // labels must exist by now, because the font setters read their transforms.
    const int fontSize = static_cast<int>(size.height * 2.0f / 3.0f);
    setFont(defaultFont.c_str(), fontSize);
    setPlaceholderFont(defaultFont.c_str(), fontSize);
}

// Both labels hang from their top left corner. Every mode but ANY is laid out as one centred line;
// ANY wraps from the top down. The size passed in already lacks the side insets.
void EditBoxImplCommon::placeInactiveLabels(const Size& size) {
    _label->setDimensions(size.width, size.height);
    const float placeholderHeight = _labelPlaceHolder->getContentSize().height;
    if (_editBoxInputMode != EditBox::InputMode::ANY) {
        _label->enableWrap(false);
        _label->setPosition(Vec2(textFieldSideInset(), size.height));
        _label->setVerticalAlignment(TextVAlignment::CENTER);
        // The placeholder is centred by its own height, as it is given no dimensions here: in a
        // box 40 high, a placeholder 20 high has its top at 30 and fills 10 to 30.
        _labelPlaceHolder->setPosition(Vec2(textFieldSideInset(), (size.height + placeholderHeight) / 2.0f));
        _labelPlaceHolder->setVerticalAlignment(TextVAlignment::CENTER);
    } else {
        _label->setPosition(Vec2(textFieldSideInset(), size.height - kLabelMargin));
        _label->setVerticalAlignment(TextVAlignment::TOP);
        _label->enableWrap(true);
        _labelPlaceHolder->setPosition(Vec2(textFieldSideInset(), size.height - kLabelMargin));
        _labelPlaceHolder->setVerticalAlignment(TextVAlignment::TOP);
    }
}

// The native control gets sizes as the box is scaled on screen.
static float worldScaleX(Node* node) {
    // The first matrix element is the horizontal scale as long as the node isn't rotated.
    return node->getNodeToWorldTransform().m[0];
}

// The native control gets the size multiplied by the world scale, while the label keeps the plain
// size because its parents scale it anyway: size 24 under a scale of 1.5 goes out as 36. A null
// name counts as empty, and an empty name or a size of zero or less leaves that part of the
// label's font alone.
void EditBoxImplCommon::setFont(const char* fontName, int fontSize) {
    _fontName = fontName ? fontName : "";
    _fontSize = fontSize;
    setNativeFont(_fontName.c_str(), static_cast<int>(static_cast<float>(fontSize) * worldScaleX(_label)));
    if (!_fontName.empty()) {
        _label->setSystemFontName(_fontName);
    }
    if (fontSize > 0) {
        _label->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplCommon::setPlaceholderFont(const char* fontName, int fontSize) {
    _placeholderFontName = fontName ? fontName : "";
    _placeholderFontSize = fontSize;
    setNativePlaceholderFont(_placeholderFontName.c_str(),
                             static_cast<int>(static_cast<float>(fontSize) * worldScaleX(_labelPlaceHolder)));
    if (!_placeholderFontName.empty()) {
        _labelPlaceHolder->setSystemFontName(_placeholderFontName);
    }
    if (fontSize > 0) {
        _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
    }
}

void EditBoxImplCommon::setFontColor(const Color4B& color) {
    _colText = color;
    setNativeFontColor(color);
    _label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Color4B& color) {
    _colPlaceHolder = color;
    setNativePlaceholderFontColor(color);
    _labelPlaceHolder->setTextColor(color);
}

void EditBoxImplCommon::setInputMode(EditBox::InputMode inputMode) {
    _editBoxInputMode = inputMode;
    setNativeInputMode(inputMode);
    // The mode has to be stored by now, since it picks the layout.
    placeInactiveLabels(_contentSize);
}

void EditBoxImplCommon::setInputFlag(EditBox::InputFlag inputFlag) {
    _editBoxInputFlag = inputFlag;
    setNativeInputFlag(inputFlag);
}

void EditBoxImplCommon::setReturnType(EditBox::KeyboardReturnType returnType) {
    _keyboardReturnType = returnType;
    setNativeReturnType(returnType);
}

void EditBoxImplCommon::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    setNativeMaxLength(maxLength);
}

void EditBoxImplCommon::setTextHorizontalAlignment(TextHAlignment alignment) {
    _alignment = alignment;
    setNativeTextHorizontalAlignment(alignment);
    _label->setHorizontalAlignment(alignment);
    _labelPlaceHolder->setHorizontalAlignment(alignment);
}

// Null leaves the old text in place; an empty string clears it and brings the placeholder back
// when the box is idle.
void EditBoxImplCommon::setText(const char* text) {
    if (!text) {
        return;
    }
    setNativeText(text);
    _text = text;
    refreshInactiveText();
}

void EditBoxImplCommon::setPlaceHolder(const char* text) {
    if (!text) {
        return;
    }
    _placeHolder = text;
    setNativePlaceHolder(text);
    _labelPlaceHolder->setString(_placeHolder);
}

// Showing brings back only a label; the native control waits for openKeyboard. Hiding takes away
// all three.
void EditBoxImplCommon::setVisible(bool visible) {
    if (visible) {
        refreshInactiveText();
    } else {
        setNativeVisible(false);
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(false);
    }
}

void EditBoxImplCommon::setContentSize(const Size& size) {
    // The inset is taken off both sides: with an inset of 5, a box 200 wide leaves the labels 190.
    _contentSize = Size(size.width - 2.0f * textFieldSideInset(), size.height);
    placeInactiveLabels(_contentSize);
}

void EditBoxImplCommon::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    // Non-zero flags mean that the transform changed, so a box at rest doesn't send its frame
    // again.
    if (flags) {
        updateNativeFrame(Helper::convertBoundingBoxToScreen(_editBox));
    }
}

void EditBoxImplCommon::onEnter() {
    // The text comes from the native control here, not from _text, and which label is visible
    // stays as it was.
    if (const char* text = getText()) {
        setInactiveText(text);
    }
}

void EditBoxImplCommon::setInactiveText(const char* text) {
    if (_editBoxInputFlag == EditBox::InputFlag::PASSWORD) {
        std::string dots;
        for (const char* p = text; *p; ++p) {
            dots += kPasswordDot;
        }
        _label->setString(dots);
    } else {
        _label->setString(text);
    }
    const Size box = _editBox->getContentSize();
    const Size shown = _label->getContentSize();
    const float room = box.width - 2.0f * textFieldSideInset();
    // A text larger than the box pins the label to the room between the insets, where its CLAMP
    // overflow cuts off the rest.
    if (shown.width > room || shown.height > box.height) {
        _label->setDimensions(room, box.height);
    }
}

void EditBoxImplCommon::refreshInactiveText() {
    setInactiveText(_text.c_str());
    _label->setHorizontalAlignment(_alignment);
    _labelPlaceHolder->setHorizontalAlignment(_alignment);
    // During editing the labels stay hidden, so a setText from a delegate doesn't draw a second
    // text over the control. Otherwise exactly one of the two is shown.
    if (!_editingMode) {
        _label->setVisible(!_text.empty());
        _labelPlaceHolder->setVisible(_text.empty());
    }
}

void EditBoxImplCommon::openKeyboard() {
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    // Set before the native calls, so that a refresh they cause can't bring the labels back.
    _editingMode = true;
    setNativeVisible(true);
    nativeOpenKeyboard();
}

// This doesn't restore the labels; onEndEditing does that when the end of editing is reported.
void EditBoxImplCommon::closeKeyboard() {
    nativeCloseKeyboard();
    _editingMode = false;
}

void EditBoxImplCommon::onEndEditing(const std::string& text) {
    (void)text;
    // Must be cleared before refreshInactiveText, which leaves visibility alone while editing.
    _editingMode = false;
    setNativeVisible(false);
    refreshInactiveText();
}

// The box is held while its delegate is told, so that the delegate may remove it.
void EditBoxImplCommon::editBoxEditingDidBegin() {
    _editBox->retain();
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidBegin(_editBox);
    }
    _editBox->release();
}

void EditBoxImplCommon::editBoxEditingChanged(const std::string& text) {
    // Stored first, so that the box's own copy is up to date when the delegate hears of the
    // change.
    _text = text;
    _editBox->retain();
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxTextChanged(_editBox, text);
    }
    _editBox->release();
}

void EditBoxImplCommon::editBoxEditingDidEnd(const std::string& text, EditBoxDelegate::EditBoxEndAction action) {
    _text = text;
    _editBox->retain();
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidEndWithAction(_editBox, action);
        delegate->editBoxEditingDidEnd(_editBox);
        delegate->editBoxReturn(_editBox);
    }
    // Runs after the delegate and shows _text as it then stands, so a text the delegate sets in
    // these calls is the one displayed. The box is released only afterwards, because the labels
    // touched here are its children.
    onEndEditing(_text);
    _editBox->release();
}

} // namespace ui
} // namespace engine
