#pragma once

#include "engine/text/TextFieldTTF.h"
#include "engine/ui/Widget.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
namespace ui {

// The text field widget's renderer: a text field label that is its own
// delegate. It notes what the keyboard did (attach, detach, insert, delete)
// as flags for the widget to turn into events once per frame, and enforces
// a maximum length in characters.
class UIEngTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    static UIEngTextField* create();

    void onEnter() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t nLen) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, size_t nLen) override;

    // Cuts typed text to what still fits before handing it to the label.
    void insertText(const char* text, size_t len) override;
    // Shows one mask per character of text (at most the maximum length),
    // leaving the input text alone.
    void setPasswordText(const std::string& text);

    void setMaxLengthEnabled(bool enable) { _maxLengthEnabled = enable; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }

    void setAttachWithIME(bool value) { _attachWithIME = value; }
    bool getAttachWithIME() const { return _attachWithIME; }
    void setDetachWithIME(bool value) { _detachWithIME = value; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setInsertText(bool value) { _insertText = value; }
    bool getInsertText() const { return _insertText; }
    void setDeleteBackward(bool value) { _deleteBackward = value; }
    bool getDeleteBackward() const { return _deleteBackward; }

protected:
    UIEngTextField() = default;

    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

// A widget that takes typed text inside the scene. A tap on it opens the
// keyboard, a tap elsewhere closes it; what the keyboard did reaches the
// listeners once per frame as at most one event of each kind.
class TextField : public Widget {
public:
    enum class EventType : int32_t { ATTACH_WITH_IME = 0, DETACH_WITH_IME = 1, INSERT_TEXT = 2, DELETE_BACKWARD = 3 };
    enum class FontType : int32_t { SYSTEM = 0, TTF = 1, BMFONT = 2 };

    using ccTextFieldCallback = std::function<void(Ref*, EventType)>;
    using SEL_TextFieldEvent = void (Ref::*)(Ref*, EventType);

    static TextField* create();
    ~TextField() override;

    bool init() override;
    std::string getDescription() const override;
    void onEnter() override;
    void update(float dt) override;

    void setString(const std::string& text);
    const std::string& getString() const;
    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    void setPlaceHolderColor(const Color4B& color) { _renderer->setColorSpaceHolder(color); }
    void setTextColor(const Color4B& color) { _renderer->setTextColor(color); }

    // A name of an existing file loads it (.fnt as a bitmap font, any other
    // as a TrueType file); any other name is a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    FontType getFontType() const { return _fontType; }

    void setMaxLengthEnabled(bool enable) { _renderer->setMaxLengthEnabled(enable); }
    bool isMaxLengthEnabled() const { return _renderer->isMaxLengthEnabled(); }
    void setMaxLength(int length);
    int getMaxLength() const { return _renderer->getMaxLength(); }
    void setPasswordEnabled(bool enable) { _renderer->setSecureTextEntry(enable); }
    bool isPasswordEnabled() const { return _renderer->isSecureTextEntry(); }
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _renderer->getPasswordTextStyle(); }

    void setTouchSize(const Size& size) { _touchSize = size; }
    Size getTouchSize() const { return _touchSize; }
    void setTouchAreaEnabled(bool enable) { _useTouchArea = enable; }
    bool isTouchAreaEnabled() const { return _useTouchArea; }

    bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;

    void attachWithIME() { _renderer->attachWithIME(); }
    // Closes the keyboard when the renderer holds it.
    void didNotSelectSelf();

    void addEventListener(const ccTextFieldCallback& callback) { _textFieldCallback = callback; }
    void addEventListenerTextField(Ref* target, SEL_TextFieldEvent selector);

    Node* getVirtualRenderer() override { return _renderer; }
    Size getVirtualRendererSize() const override;
    Size getAutoRenderSize();
    UIEngTextField* getRenderer() const { return _renderer; }

protected:
    TextField() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void dispatchEvent(EventType type);
    void textChanged();

    UIEngTextField* _renderer = nullptr;
    Size _touchSize;
    bool _useTouchArea = false;
    Ref* _textFieldEventListener = nullptr;
    SEL_TextFieldEvent _textFieldEventSelector = nullptr;
    ccTextFieldCallback _textFieldCallback;
    bool _rendererAdaptDirty = true;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    FontType _fontType = FontType::SYSTEM;
};

} // namespace ui
} // namespace engine
