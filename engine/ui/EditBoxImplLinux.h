/*
 * Declares the Linux side of the edit box, which fills in the native operations that the common
 * half calls. A single controller does the work behind them, and the strings handed out as plain
 * pointers are kept in members.
 */
#pragma once

#include "engine/ui/EditBoxImpl.h"
#include "engine/ui/EngUITextInput.h"

#include <string>

namespace engine {
namespace ui {

// A forward declaration is enough, as only a pointer is held here.
class UIEditBoxImplLinux;

// The desktop's native operations of the edit box: an engine-drawn text
// control over the box, driven through its controller.
class EditBoxImplLinux : public EditBoxImplCommon {
public:
    explicit EditBoxImplLinux(EditBox* editBox);
    ~EditBoxImplLinux() override;

    bool isEditing() override;
    // The control's text without object replacement characters (U+FFFC).
    const char* getText() override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;

    // Has to run before the operations below, which rely on the controller it makes.
    void createNativeControl(const Rect& frame) override;
    void setNativeFont(const char* fontName, int fontSize) override;
    void setNativeFontColor(const Color4B& color) override;
    void setNativePlaceholderFont(const char* fontName, int fontSize) override;
    void setNativePlaceholderFontColor(const Color4B& color) override;
    void setNativeInputMode(EditBox::InputMode inputMode) override;
    void setNativeInputFlag(EditBox::InputFlag inputFlag) override;
    void setNativeReturnType(EditBox::KeyboardReturnType returnType) override;
    void setNativeTextHorizontalAlignment(TextHAlignment alignment) override;
    void setNativeText(const char* text) override;
    void setNativePlaceHolder(const char* text) override;
    void setNativeVisible(bool visible) override;
    void updateNativeFrame(const Rect& rect) override;
    const char* getNativeDefaultFontName() override;
    void nativeOpenKeyboard() override;
    void nativeCloseKeyboard() override;

    UIEditBoxImplLinux* getController() const { return _systemControl; }

private:
    EngUIFont constructFont(const char* fontName, int fontSize) const;

    // Null until createNativeControl; the destructor releases it.
    UIEditBoxImplLinux* _systemControl = nullptr;
    // Backs the pointer that getText returns, so each call overwrites the previous result.
    std::string _returnedText;
    // Does the same for getNativeDefaultFontName.
    std::string _defaultFontName;
};

} // namespace ui
} // namespace engine
