#pragma once

#include "engine/events/IMEDelegate.h"
#include "engine/foundation/FontDefinition.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>

namespace engine {
namespace ui {

class EditBox;
class EditBoxImpl;
class Scale9Sprite;

// Told what happens while a box is edited. Every end of editing calls, in
// this order, editBoxEditingDidEndWithAction, editBoxEditingDidEnd and
// editBoxReturn, whatever ended it.
class EditBoxDelegate {
public:
    enum class EditBoxEndAction : int32_t { UNKNOWN = 0, TAB_TO_NEXT = 1, RETURN = 3 };

    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* editBox) { (void)editBox; }
    virtual void editBoxEditingDidEnd(EditBox* editBox) { (void)editBox; }
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {
        (void)editBox;
        (void)text;
    }
    virtual void editBoxReturn(EditBox* editBox) { (void)editBox; }
    virtual void editBoxEditingDidEndWithAction(EditBox* editBox, EditBoxEndAction action) {
        (void)editBox;
        (void)action;
    }
};

// The text-entry widget of the game's forms: a nine-slice background whose
// text (or placeholder) shows in two labels while idle; a tap opens a text
// control laid over the box, where typing happens, and the text comes back
// to the labels when editing ends.
class EditBox : public Widget, public IMEDelegate {
public:
    enum class InputMode : int32_t {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6
    };
    enum class InputFlag : int32_t {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
        LOWERCASE_ALL_CHARACTERS = 5
    };
    enum class KeyboardReturnType : int32_t { DEFAULT = 0, DONE = 1, SEND = 2, SEARCH = 3, GO = 4, NEXT = 5 };

    // Null when initialisation fails.
    static EditBox* create(const Size& size, Scale9Sprite* normalSprite);
    ~EditBox() override;

    bool initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite);

    // On a touch that ends (type 2), opens the keyboard.
    void touchDownAction(Ref* sender, TouchEventType controlEvent);

    void setDelegate(EditBoxDelegate* delegate);
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // Null texts are ignored.
    void setText(const char* text);
    const char* getText() const;
    void setPlaceHolder(const char* text);
    const char* getPlaceHolder() const;

    void setFont(const char* fontName, int fontSize);
    void setFontName(const char* fontName);
    void setFontSize(int fontSize);
    void setFontColor(const Color3B& color);
    void setFontColor(const Color4B& color);
    void setPlaceholderFont(const char* fontName, int fontSize);
    void setPlaceholderFontName(const char* fontName);
    void setPlaceholderFontSize(int fontSize);
    void setPlaceholderFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color4B& color);
    const char* getFontName() const;
    int getFontSize() const;
    const Color4B& getFontColor() const;

    void setInputMode(InputMode inputMode);
    InputMode getInputMode() const;
    void setInputFlag(InputFlag inputFlag);
    InputFlag getInputFlag() const;
    void setMaxLength(int maxLength);
    int getMaxLength() const;
    void setReturnType(KeyboardReturnType returnType);
    KeyboardReturnType getReturnType() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;

    // Opens the keyboard as a tap would; closes it as leaving the scene does.
    void openKeyboard() const;
    void closeKeyboard() const;
    bool isEditing() const;

    Scale9Sprite* getBackground() const { return _backgroundSprite; }
    EditBoxImpl* getImpl() const { return _editBoxImpl; }
    float getAdjustHeight() const { return _adjustHeight; }

    using Widget::setPosition;
    void setPosition(const Vec2& pos) override;
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;

    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { (void)info; }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override;
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { (void)info; }

protected:
    EditBox() = default;

    void adaptRenderers() override;
    void updatePosition(float dt);

    EditBoxImpl* _editBoxImpl = nullptr;
    EditBoxDelegate* _delegate = nullptr;
    Scale9Sprite* _backgroundSprite = nullptr;
    float _adjustHeight = 0.0f;
    int _scriptEditBoxHandler = 0;
    Size _backgroundSize;
};

} // namespace ui
} // namespace engine
