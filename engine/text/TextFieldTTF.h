#pragma once

#include "engine/events/IMEDelegate.h"
#include "engine/text/Label.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class TextFieldTTF;

// Asked by a text field before each change; returning true refuses it.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) {
        (void)sender;
        (void)text;
        (void)nLen;
        return false;
    }
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) {
        (void)sender;
        (void)delText;
        (void)nLen;
        return false;
    }
    // True skips drawing the field this frame.
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) {
        (void)sender;
        (void)renderer;
        (void)transform;
        (void)flags;
        return false;
    }
};

// A label that takes typed text from the input-method dispatcher: a
// placeholder while empty, optional secure entry and an optional blinking
// insertion cursor moved by the cursor keys.
class TextFieldTTF : public Label, public IMEDelegate {
public:
    // Key codes of the control keys the cursor obeys.
    static constexpr int kKeyBack = 6;
    static constexpr int kKeyHome = 21;
    static constexpr int kKeyEnd = 24;
    static constexpr int kKeyLeft = 26;
    static constexpr int kKeyRight = 27;
    static constexpr int kKeyDelete = 23;
    static constexpr int kKeyPadHome = 36;
    static constexpr int kKeyPadDelete = 46;

    // A field in a TrueType font, or in the system font when the file gives no atlas.
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const Size& dimensions,
                                                  TextHAlignment alignment, const std::string& fontName,
                                                  float fontSize);
    static TextFieldTTF* textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                  float fontSize);
    ~TextFieldTTF() override;

    bool initWithPlaceHolder(const std::string& placeholder, const Size& dimensions, TextHAlignment alignment,
                             const std::string& fontName, float fontSize);
    bool initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize);

    bool attachWithIME() override;
    bool detachWithIME() override;

    TextFieldDelegate* getDelegate() const { return _delegate; }
    void setDelegate(TextFieldDelegate* delegate) { _delegate = delegate; }

    int getCharCount() const { return static_cast<int>(_charCount); }
    virtual const Color4B& getColorSpaceHolder() const { return _colorSpaceHolder; }
    virtual void setColorSpaceHolder(const Color3B& color);
    virtual void setColorSpaceHolder(const Color4B& color);
    void setTextColor(const Color4B& textColor) override;
    const Color4B& getTextFieldColor() const { return _colorText; }

    // Typed text at the cursor (or at the end), as if typed.
    virtual void appendString(const std::string& text);
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _inputText; }
    virtual void setPlaceHolder(const std::string& text);
    virtual const std::string& getPlaceHolder() const { return _placeHolder; }
    virtual void setSecureTextEntry(bool value);
    virtual void setPasswordTextStyle(const std::string& text);
    const std::string& getPasswordTextStyle() const { return _passwordStyleText; }
    virtual bool isSecureTextEntry() const { return _secureTextEntry; }
    bool isAttached() const { return _isAttachWithIME; }

    // Switches the insertion cursor on or off; on, the field's blink update
    // runs every frame while it is on the stage.
    void setCursorEnabled(bool enabled);
    bool isCursorEnabled() const { return _cursorEnabled; }
    void setCursorChar(char cursor);
    void setCursorPosition(std::size_t cursorPosition);
    std::size_t getCursorPosition() const { return _cursorPosition; }
    float getCursorShowingTime() const { return _cursorShowingTime; }

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Label::visit;
    void update(float delta) override;

    bool canAttachWithIME() override;
    bool canDetachWithIME() override;
    void didAttachWithIME() override;
    void didDetachWithIME() override;
    void insertText(const char* text, size_t len) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _inputText; }
    void controlKey(int keyCode) override;

protected:
    TextFieldTTF();

    void applyColor(const Color4B& color);
    void makeStringSupportCursor(std::string& displayText);
    void updateCursorDisplayText();

    TextFieldDelegate* _delegate = nullptr;
    int64_t _charCount = 0;
    std::string _inputText;
    std::string _placeHolder;
    Color4B _colorSpaceHolder{127, 127, 127, 255};
    Color4B _colorText{255, 255, 255, 255};
    bool _secureTextEntry = false;
    std::string _passwordStyleText = "\xe2\x80\xa2";
    bool _cursorEnabled = false;
    std::size_t _cursorPosition = 0;
    char _cursorChar = '|';
    float _cursorShowingTime = 0.0f;
    bool _isAttachWithIME = false;
};

} // namespace engine
