/*
 * Carries out the edit box's native operations on Linux by handing them to a controller,
 * _systemControl, which owns the work on the text control. What it adds is mostly conversion:
 * sizes and fonts go from design units or pixels to the points of the view, and text read back is
 * cleaned of placeholder characters. createNativeControl has to come first, as the other
 * operations use the controller without a check.
 */
#include "engine/ui/EditBoxImplLinux.h"

#include "engine/renderer/EngineServices.h"
#include "engine/shell/GLView.h"
#include "engine/ui/NativeViewHost.h"
#include "engine/ui/UIEditBoxImplLinux.h"

#include <new>

namespace engine {
namespace ui {

namespace {

// Three bytes long, which is the count getText erases for each one it finds.
const char* const kObjectReplacement = "\xef\xbf\xbc";

// Without a view both scales are 1, so sizes pass through unscaled.
void viewScales(float* sx, float* sy) {
    GLView* view = services().glView;
    *sx = view ? view->getScaleX() : 1.0f;
    *sy = view ? view->getScaleY() : 1.0f;
}

} // namespace

// Gives null when memory runs out, so the caller has to check.
EditBoxImpl* createSystemEditBox(EditBox* editBox) {
    return new (std::nothrow) EditBoxImplLinux(editBox);
}

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox) : EditBoxImplCommon(editBox) {}

EditBoxImplLinux::~EditBoxImplLinux() {
    // Still null if createNativeControl didn't run.
    if (_systemControl) {
        _systemControl->release();
    }
}

void EditBoxImplLinux::createNativeControl(const Rect& frame) {
    float sx = 1.0f;
    float sy = 1.0f;
    viewScales(&sx, &sy);
    const float scale = services().contentScale;
    // Design units times the view scale, divided by the content scale: a width of 200 at scales
    // 1.5 and 2 becomes 150. The origin is left at zero, as updateNativeFrame brings the real
    // place later.
    const Rect rect(0.0f, 0.0f, frame.size.width * sx / scale, frame.size.height * sy / scale);
    _systemControl = UIEditBoxImplLinux::createWithFrame(rect, this);
}

// Turns a font path into a bare name and a size into view points. "fonts/Sample.ttf" becomes
// "Sample"; the folder goes first, so a dot in a folder's name does no harm, and a leading dot is
// kept as part of the name.
EngUIFont EditBoxImplLinux::constructFont(const char* fontName, int fontSize) const {
    std::string name = fontName ? fontName : "";
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    float sx = 1.0f;
    float sy = 1.0f;
    viewScales(&sx, &sy);
    EngUIFont font;
    font.name = name;
    // A size of -1 asks for two thirds of the control's height. Other sizes are scaled and cut to
    // a whole number: 24 at a view scale of 1.5 and a content scale of 2 gives 18.
    if (fontSize == -1) {
        font.size = static_cast<float>(static_cast<int>(_systemControl->getFrameRect().size.height * 2.0f / 3.0f));
    } else {
        font.size =
            static_cast<float>(static_cast<int>(static_cast<float>(fontSize) * sx / NativeViewHost::contentScaleFactor()));
    }
    return font;
}

void EditBoxImplLinux::setNativeFont(const char* fontName, int fontSize) {
    EngUIFont font = constructFont(fontName, fontSize);
    // A size that ends up at zero, such as 1 halved and cut, leaves the control with the font it
    // had.
    if (font.size > 0.0f) {
        _systemControl->setFont(font);
    }
}

void EditBoxImplLinux::setNativeFontColor(const Color4B& color) {
    _systemControl->setTextColor(color);
}

void EditBoxImplLinux::setNativePlaceholderFont(const char* fontName, int fontSize) {
    EngUIFont font = constructFont(fontName, fontSize);
    if (font.size > 0.0f) {
        _systemControl->setPlaceholderFont(font);
    }
}

void EditBoxImplLinux::setNativePlaceholderFontColor(const Color4B& color) {
    _systemControl->setPlaceholderTextColor(color);
}

void EditBoxImplLinux::setNativeInputMode(EditBox::InputMode inputMode) {
    _systemControl->setInputMode(static_cast<int>(inputMode));
    // A nudge marks the box's transform dirty, so its next draw sends the
    // new control its frame.
    const Vec2 position = _editBox->getPosition();
    _editBox->setPosition(position + Vec2(10.0f, 10.0f));
    _editBox->setPosition(position);
}

void EditBoxImplLinux::setNativeInputFlag(EditBox::InputFlag inputFlag) {
    _systemControl->setInputFlag(static_cast<int>(inputFlag));
}

void EditBoxImplLinux::setNativeReturnType(EditBox::KeyboardReturnType returnType) {
    _systemControl->setReturnType(static_cast<int>(returnType));
}

void EditBoxImplLinux::setNativeTextHorizontalAlignment(TextHAlignment alignment) {
    _systemControl->setTextHorizontalAlignment(static_cast<int>(alignment));
}

void EditBoxImplLinux::setNativeText(const char* text) {
    if (_systemControl->getText() != text) {
        _systemControl->setText(text);
    }
}

void EditBoxImplLinux::setNativePlaceHolder(const char* text) {
    _systemControl->setPlaceHolder(text);
}

void EditBoxImplLinux::setNativeVisible(bool visible) {
    _systemControl->setVisible(visible);
}

void EditBoxImplLinux::updateNativeFrame(const Rect& rect) {
    const float scale = NativeViewHost::contentScaleFactor();
    // The rectangle arrives in screen pixels: at a content scale of 2, an x of 300 becomes 150.
    _systemControl->updateFrame(
        Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale));
}

const char* EditBoxImplLinux::getNativeDefaultFontName() {
    // Kept in a member so that the pointer outlives this call; the next call replaces it.
    _defaultFontName = _systemControl->getDefaultFontName();
    return _defaultFontName.c_str();
}

void EditBoxImplLinux::nativeOpenKeyboard() {
    _systemControl->setVisible(true);
    _systemControl->openKeyboard();
}

void EditBoxImplLinux::nativeCloseKeyboard() {
    _systemControl->closeKeyboard();
}

bool EditBoxImplLinux::isEditing() {
    return _systemControl->isEditState();
}

const char* EditBoxImplLinux::getText() {
    _returnedText = _systemControl->getText();
    for (size_t at = _returnedText.find(kObjectReplacement); at != std::string::npos;
         at = _returnedText.find(kObjectReplacement, at)) {
        // The search goes on from the same place, because the erase moves the following text
        // there: of two in a row at 0 and 3, the second is found at 0 again. The returned pointer
        // holds until the next call.
        _returnedText.erase(at, 3);
    }
    return _returnedText.c_str();
}

void EditBoxImplLinux::doAnimationWhenKeyboardMove(float duration, float distance) {
    // A move up or down is followed while editing; otherwise only a negative distance is passed
    // on.
    if (isEditing() || distance < 0.0f) {
        _systemControl->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

} // namespace ui
} // namespace engine
