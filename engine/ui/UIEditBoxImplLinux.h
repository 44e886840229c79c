#pragma once

#include "engine/foundation/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/ui/EngUITextInput.h"

#include <string>

namespace engine {
namespace ui {

class EditBoxImplLinux;

// Owns an edit box's text control (a one-line or a several-line one, as the
// input mode asks), maps the box's settings to the control's keyboard
// settings and turns the control's callbacks into the box's reports.
class UIEditBoxImplLinux : public Ref, public EngUITextInputDelegate {
public:
    // A new controller (one reference, the caller's) with a several-line control.
    static UIEditBoxImplLinux* createWithFrame(const Rect& frameRect, EditBoxImplLinux* editBox);
    ~UIEditBoxImplLinux() override;

    void setFont(const EngUIFont& font);
    void setTextColor(const Color4B& color);
    void setPlaceholderFont(const EngUIFont& font);
    void setPlaceholderTextColor(const Color4B& color);
    void setText(const std::string& text);
    const std::string& getText() const;
    void setPlaceHolder(const std::string& text);
    void setTextHorizontalAlignment(int alignment);
    void setInputMode(int inputMode);
    void setInputFlag(int inputFlag);
    void setReturnType(int returnType);
    void setVisible(bool visible);
    std::string getDefaultFontName() const;
    void updateFrame(const Rect& frame);
    void openKeyboard();
    void closeKeyboard();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // 0 unless the return key ended editing: then 1 for next, 3 for go, send
    // and search, 0 for the others.
    int getEndAction() const;

    void createSingleLineTextField();
    void createMultiLineTextField();
    void setTextInput(EngUITextInput* textInput);

    EngUITextInput* getTextInput() const { return _textInput; }
    bool isEditState() const { return _editState; }
    bool isReturnPressed() const { return _returnPressed; }
    int getDataInputMode() const { return _dataInputMode; }
    int getKeyboardReturnType() const { return _keyboardReturnType; }
    const Rect& getFrameRect() const { return _frameRect; }

    bool textInputShouldBeginEditing(EngUITextInput* input) override;
    bool textInputShouldChangeText(EngUITextInput* input, size_t location, size_t length,
                                   const std::string& replacement) override;
    void textInputDidChange(EngUITextInput* input) override;
    bool textInputShouldReturn(EngUITextInput* input) override;
    bool textInputShouldEndEditing(EngUITextInput* input) override;

private:
    UIEditBoxImplLinux(const Rect& frameRect, EditBoxImplLinux* editBox);

    bool _editState = false;
    bool _returnPressed = false;
    int _dataInputMode = 5;
    int _keyboardReturnType = 0;
    EngUITextInput* _textInput = nullptr;
    EditBoxImplLinux* _editBox;
    Rect _frameRect;
};

} // namespace ui
} // namespace engine
