/*
 * Splits the work behind an edit box into an abstract interface and a shared, platform-independent
 * half. EditBox calls the general operations, whose settings EditBoxImplCommon stores; the
 * operations with "native" in their names are for a platform class to apply to its real text
 * control. Reports travel the other way, from the control through the editBoxEditing methods to
 * the delegate. EditBoxImplCommon is itself still abstract, so a platform class must derive from
 * it and supply what is left.
 */
#pragma once

#include "engine/ui/EditBox.h"

#include <string>

namespace engine {

class Label;

namespace ui {

// What the edit box asks of its implementation: the settings it keeps, the
// idle labels, and the native operations the platform class supplies.
// Texts cross it as zero-terminated UTF-8.
class EditBoxImpl {
public:
    // The box is not owned. It deletes this object in its own destructor, so the pointer stays
    // valid for the implementation's whole life.
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
    // Virtual because EditBox deletes the platform object through a pointer to this base.
    virtual ~EditBoxImpl() = default;

    virtual bool initWithSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
    // EditBoxImplCommon does not override this, even though it has an _editingMode field, so the
    // platform class has to answer it.
    virtual bool isEditing() = 0;

    virtual void setText(const char* text) = 0;
    // The returned pointer stays the implementation's property; callers must not free it.
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual const char* getPlaceHolder() const = 0;
    virtual const char* getFontName() const = 0;
    virtual int getFontSize() const = 0;
    virtual const Color4B& getFontColor() const = 0;
    virtual const char* getPlaceholderFontName() const = 0;
    virtual int getPlaceholderFontSize() const = 0;
    virtual const Color4B& getPlaceholderFontColor() const = 0;
    virtual EditBox::InputMode getInputMode() const = 0;
    virtual EditBox::InputFlag getInputFlag() const = 0;
    virtual EditBox::KeyboardReturnType getReturnType() const = 0;
    virtual TextHAlignment getTextHorizontalAlignment() const = 0;

    // EditBox passes the notification's duration and a signed distance: the computed overlap when
    // the keyboard appears, the negated stored value when it goes.
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    // Runs from a repeating timer as well as being callable directly, so keep it cheap when
    // nothing has moved.
    virtual void updatePosition(float dt) = 0;
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) = 0;
    virtual void onEnter() = 0;
    virtual void refreshInactiveText() = 0;
    virtual void onEndEditing(const std::string& text) = 0;

    // From here to setNativeMaxLength come the operations on the real control. EditBox does not
    // call them; they serve the implementation's own classes, and a new general setting that the
    // control must know about needs a counterpart here.
    virtual void createNativeControl(const Rect& frame) = 0;
    virtual void setNativeFont(const char* fontName, int fontSize) = 0;
    virtual void setNativeFontColor(const Color4B& color) = 0;
    virtual void setNativePlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setNativePlaceholderFontColor(const Color4B& color) = 0;
    virtual void setNativeInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setNativeInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setNativeReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual void setNativeTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setNativeText(const char* text) = 0;
    virtual void setNativePlaceHolder(const char* text) = 0;
    virtual void setNativeVisible(bool visible) = 0;
    virtual void updateNativeFrame(const Rect& rect) = 0;
    virtual const char* getNativeDefaultFontName() = 0;
    virtual void nativeOpenKeyboard() = 0;
    virtual void nativeCloseKeyboard() = 0;
    virtual void setNativeMaxLength(int maxLength) = 0;

    // Called by EditBox::setDelegate, which keeps a copy of its own. Calling this directly changes
    // who the implementation reports to but leaves EditBox::getDelegate returning the old pointer.
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    EditBox* getEditBox() const { return _editBox; }

protected:
    EditBoxDelegate* _delegate = nullptr;
    // Has no default value because the only constructor that takes a box sets it.
    EditBox* _editBox;
};

// The platform's implementation for a box.
EditBoxImpl* createSystemEditBox(EditBox* editBox);

// The platform-independent half: keeps every setting, owns the two idle
// labels, tells the delegate what the native control did.
class EditBoxImplCommon : public EditBoxImpl {
public:
    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    bool initWithSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxLength; }
    void setTextHorizontalAlignment(TextHAlignment alignment) override;
    void setReturnType(EditBox::KeyboardReturnType returnType) override;

    void setText(const char* text) override;
    // Valid only until _text is next changed or this object is destroyed. The other getters that
    // return c_str() have the same limit.
    const char* getText() override { return _text.c_str(); }
    void setPlaceHolder(const char* text) override;
    const char* getPlaceHolder() const override { return _placeHolder.c_str(); }
    const char* getFontName() const override { return _fontName.c_str(); }
    int getFontSize() const override { return _fontSize; }
    // Refers to the member itself, so a held reference shows later colour changes; copy it to keep
    // the old colour.
    const Color4B& getFontColor() const override { return _colText; }
    const char* getPlaceholderFontName() const override { return _placeholderFontName.c_str(); }
    int getPlaceholderFontSize() const override { return _placeholderFontSize; }
    const Color4B& getPlaceholderFontColor() const override { return _colPlaceHolder; }
    EditBox::InputMode getInputMode() const override { return _editBoxInputMode; }
    EditBox::InputFlag getInputFlag() const override { return _editBoxInputFlag; }
    EditBox::KeyboardReturnType getReturnType() const override { return _keyboardReturnType; }
    TextHAlignment getTextHorizontalAlignment() const override { return _alignment; }

    // The shared half does not move anything for the keyboard. A platform class that wants the box
    // raised must override this and use the distance.
    void doAnimationWhenKeyboardMove(float duration, float distance) override {
        (void)duration;
        (void)distance;
    }
    void openKeyboard() override;
    void closeKeyboard() override;
    // Ignored here, like the anchor point and the timed update, because this half keeps no copy of
    // the box's place. A platform class whose control lies over the box must track the position
    // itself.
    void setPosition(const Vec2& pos) override { (void)pos; }
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& anchorPoint) override { (void)anchorPoint; }
    void updatePosition(float dt) override { (void)dt; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void refreshInactiveText() override;
    void onEndEditing(const std::string& text) override;
    // Has an empty body, unlike the other native setters, so a platform class overrides it only
    // when its control needs to be told the limit.
    void setNativeMaxLength(int maxLength) override { (void)maxLength; }

    // What the native control reports.
    void editBoxEditingDidBegin();
    // These reports are not virtual: a platform class calls them from its control's events and
    // does not replace them.
    void editBoxEditingChanged(const std::string& text);
    // Needs the action as well as the final text because the delegate is told how editing ended,
    // for example TAB_TO_NEXT or RETURN.
    void editBoxEditingDidEnd(const std::string& text, EditBoxDelegate::EditBoxEndAction action);

    // Can be null, as can the placeholder label: both pointers start out null.
    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }

protected:
    void initInactiveLabels(const Size& size);
    void setInactiveText(const char* text);
    void placeInactiveLabels(const Size& size);

    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    // The starting mode, flag, return type and alignment equal the fallbacks in EditBox's getters.
    // Change them together, or a box without an implementation will answer differently from one
    // with untouched settings.
    EditBox::InputMode _editBoxInputMode = EditBox::InputMode::SINGLE_LINE;
    EditBox::InputFlag _editBoxInputFlag = EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    EditBox::KeyboardReturnType _keyboardReturnType = EditBox::KeyboardReturnType::DEFAULT;
    TextHAlignment _alignment = TextHAlignment::LEFT;
    std::string _text;
    std::string _placeHolder;
    std::string _fontName;
    std::string _placeholderFontName;
    // While this is still -1, EditBox::setFontName passes -1 on to setFont, so a setFont must
    // accept a negative size.
    int _fontSize = -1;
    int _placeholderFontSize = -1;
    Color4B _colText{255, 255, 255, 255};
    // An opaque grey against the text's white, so a placeholder does not look like entered text by
    // default.
    Color4B _colPlaceHolder{166, 166, 166, 255};
    // Matches what EditBox::getMaxLength returns when there is no implementation.
    int _maxLength = -1;
    Size _contentSize;
    bool _editingMode = false;
};

} // namespace ui
} // namespace engine
