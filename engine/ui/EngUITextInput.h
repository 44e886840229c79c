#pragma once

#include "engine/events/IMEDelegate.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class DrawNode;
class EventListenerTouchOneByOne;
class Label;

namespace ui {

class EngUITextInput;

// The space a text field keeps between its frame and its text at the sides,
// in design units: five, and never less than ten points of the device, clear
// of the border a field's background draws along its edge. The control
// being edited and the box's labels between edits both keep it, so the text
// stays where it was when the keyboard opens.
float textFieldSideInset();

// A font of the text controls: a family name (or font file) and a size in
// points of the view.
struct EngUIFont {
    std::string name;
    float size = 0.0f;
};

// The characters a control accepts, as a phone keyboard offers them.
enum class EngUIKeyboardType : int32_t {
    DEFAULT = 0,
    URL = 3,
    PHONE_PAD = 5,
    EMAIL_ADDRESS = 7,
    DECIMAL_PAD = 8
};
enum class EngUIAutocapitalization : int32_t { NONE = 0, WORDS = 1, SENTENCES = 2, ALL_CHARACTERS = 3 };

// What a text control asks and tells its owner while it is edited.
class EngUITextInputDelegate {
public:
    virtual ~EngUITextInputDelegate() = default;
    // The control took the keyboard.
    virtual bool textInputShouldBeginEditing(EngUITextInput* input) = 0;
    // Whether the units [location, location + length) of the text (UTF-16
    // units) may become the replacement.
    virtual bool textInputShouldChangeText(EngUITextInput* input, size_t location, size_t length,
                                           const std::string& replacement) = 0;
    // The text changed.
    virtual void textInputDidChange(EngUITextInput* input) = 0;
    // The return key of a one-line control; true lets a newline in (never asked
    // by a several-line control, which takes newlines as text).
    virtual bool textInputShouldReturn(EngUITextInput* input) = 0;
    // The control gave the keyboard up.
    virtual bool textInputShouldEndEditing(EngUITextInput* input) = 0;
};

// A text control drawn by the engine over the scene (through the native view
// host) and fed by the input-method dispatcher while it has the keyboard:
// typed text is inserted at the end, Backspace removes the last character,
// and a click outside the control gives the keyboard up. It shows its text
// (bullets in secure entry), its placeholder while empty and, while editing,
// a blinking caret after the text. Its frame is in view points, origin top left.
class EngUITextInput : public Node, public IMEDelegate {
public:
    ~EngUITextInput() override;

    virtual bool isMultiline() const = 0;

    const std::string& engui_text() const { return _text; }
    // Invalid UTF-8 is refused.
    void engui_setText(const std::string& text);
    virtual const std::string& engui_placeholder() const { return _placeholder; }
    virtual void engui_setPlaceholder(const std::string& text);
    const Color4B& engui_textColor() const { return _textColor; }
    void engui_setTextColor(const Color4B& color);
    const EngUIFont& engui_font() const { return _font; }
    void engui_setFont(const EngUIFont& font);
    int engui_alignment() const { return _alignment; }
    void engui_setTextHorizontalAlignment(int alignment);
    const Color4B& engui_placeholderTextColor() const { return _placeholderColor; }
    void engui_setPlaceholderTextColor(const Color4B& color);
    const EngUIFont& engui_placeholderFont() const { return _placeholderFont; }
    void engui_setPlaceholderFont(const EngUIFont& font);
    bool engui_secureTextEntry() const { return _secure; }
    void engui_setSecureTextEntry(bool secure);
    void engui_setDelegate(EngUITextInputDelegate* delegate) { _delegate = delegate; }
    EngUITextInputDelegate* engui_delegate() const { return _delegate; }

    void setKeyboardType(EngUIKeyboardType type) { _keyboardType = type; }
    EngUIKeyboardType getKeyboardType() const { return _keyboardType; }
    void setAutocapitalizationType(EngUIAutocapitalization type) { _autocapitalization = type; }
    EngUIAutocapitalization getAutocapitalizationType() const { return _autocapitalization; }
    // Kept for what a phone would do with it; typing here never corrects.
    void setAutocorrectionOff(bool off) { _autocorrectionOff = off; }
    bool isAutocorrectionOff() const { return _autocorrectionOff; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int getReturnKeyType() const { return _returnKeyType; }

    void setHidden(bool hidden);
    bool isHidden() const { return _hidden; }
    void setFrame(const Rect& frame);
    const Rect& getFrame() const { return _frame; }

    // Takes or gives up the keyboard through the input-method dispatcher.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }

    // The number of UTF-16 units of a UTF-8 text.
    static size_t utf16Length(const std::string& text);
    // The longest start of the text holding at most `units` UTF-16 units,
    // never splitting a character.
    static std::string prefixInUTF16Units(const std::string& text, size_t units);

    // What is drawn: the text or its bullets, and the placeholder.
    const std::string& getDisplayedText() const { return _displayed; }
    bool isCaretShown() const;
    Label* getTextLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _placeholderLabel; }

    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _text; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

protected:
    EngUITextInput();
    bool initControl(const Rect& frame);

    // Places the labels in the frame.
    virtual void layoutControl();
    // A newline typed into the control.
    virtual void typedReturn() = 0;
    // The placeholder shows while the text is empty.
    virtual void showPlaceholder(bool shown);

    // Offers a replacement of the end of the text to the delegate and applies it.
    void replaceEnd(size_t units, const std::string& replacement);
    std::string filterTyped(const std::u32string& typed) const;
    void refreshLabels();
    void placeCaret();
    Label* makeLabel(const EngUIFont& font) const;

    std::string _text;
    std::string _displayed;
    std::string _placeholder;
    Color4B _textColor{255, 255, 255, 255};
    Color4B _placeholderColor{170, 170, 170, 255};
    EngUIFont _font;
    EngUIFont _placeholderFont;
    int _alignment = 0;
    bool _secure = false;
    EngUITextInputDelegate* _delegate = nullptr;
    EngUIKeyboardType _keyboardType = EngUIKeyboardType::DEFAULT;
    EngUIAutocapitalization _autocapitalization = EngUIAutocapitalization::NONE;
    bool _autocorrectionOff = false;
    int _returnKeyType = 0;
    bool _hidden = false;
    Rect _frame;
    bool _firstResponder = false;
    float _caretTime = 0.0f;
    // How many characters of the end of the text the one-line control showed last.
    size_t _shownCharacters = 0;
    // How far the several-line control lifts a text taller than itself so
    // that its last line shows at the bottom.
    float _lift = 0.0f;

    Label* _label = nullptr;
    Label* _placeholderLabel = nullptr;
    DrawNode* _caret = nullptr;
    EventListenerTouchOneByOne* _outsideListener = nullptr;
};

// The one-line control: text vertically centred, Return asks the delegate.
class EngUISingleLineTextField : public EngUITextInput {
public:
    static EngUISingleLineTextField* create(const Rect& frame);
    bool isMultiline() const override { return false; }

protected:
    void layoutControl() override;
    void typedReturn() override;
};

// The several-line control: text from the top left, wrapped; Return types a newline.
class EngUIMultilineTextField : public EngUITextInput {
public:
    static EngUIMultilineTextField* create(const Rect& frame);
    bool isMultiline() const override { return true; }

protected:
    void layoutControl() override;
    void typedReturn() override;
    void showPlaceholder(bool shown) override;
};

} // namespace ui
} // namespace engine
