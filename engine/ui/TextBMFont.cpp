/*
 * Shows a string in a bitmap font through one protected child label. The font file and the string
 * are set separately, and a change of either ends in refresh, which reports the label's size to
 * the widget and marks the label for scaling in adaptRenderers. The file name and string are
 * stored as well, so that a clone can be filled through the same setters.
 */
#include "engine/ui/TextBMFont.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/text/Label.h"
#include "engine/ui/LabelFitting.h"

#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createTextBMFontObject() {
    return TextBMFont::create();
}

const ObjectFactory::TypeInfo kTextBMFontType("TextBMFont", &createTextBMFontObject);

} // namespace

TextBMFont* TextBMFont::create() {
    return autoreleasedIfInitialised(new (std::nothrow) TextBMFont(), [](TextBMFont* t) { return t->init(); });
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& filename) {
    return autoreleasedIfInitialised(new (std::nothrow) TextBMFont(), [&](TextBMFont* t) {
        if (!t->init()) {
            return false;
        }
        // The font goes in before the text, so the string is laid out with its glyphs from the
        // start.
        t->setFntFile(filename);
        t->setString(text);
        return true;
    });
}

void TextBMFont::initRenderer() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, -1, -1);
}

std::string TextBMFont::getDescription() const {
    return "TextBMFont";
}

void TextBMFont::refresh() {
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setFntFile(const std::string& fileName) {
    // Leaves both the stored name and the label as they are, so a clone of a widget without a font
    // passes through here unharmed.
    if (fileName.empty()) {
        return;
    }
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO, 0.0f);
    refresh();
}

void TextBMFont::setString(const std::string& value) {
    // Equal text returns early and leaves the widget's size and the fitting flag alone.
    if (value == _labelBMFontRenderer->getString()) {
        return;
    }
    _stringValue = value;
    _labelBMFontRenderer->setString(value);
    refresh();
}

Size TextBMFont::getVirtualRendererSize() const {
    return _labelBMFontRenderer->getContentSize();
}

Node* TextBMFont::getVirtualRenderer() {
    return _labelBMFontRenderer;
}

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    // A new widget size changes the scale the label needs even though its text is the same.
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (_labelBMFontRendererAdaptDirty) {
        fitLabelToSize(_labelBMFontRenderer, _ignoreSize, _contentSize);
        _labelBMFontRendererAdaptDirty = false;
    }
}

Widget* TextBMFont::createCloneInstance() {
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(Widget* widget) {
    if (auto* model = dynamic_cast<TextBMFont*>(widget)) {
        // The setters are used instead of plain assignment so that the label and the widget's size
        // follow the copied values.
        setFntFile(model->_fntFileName);
        setString(model->_stringValue);
    }
}

} // namespace ui
} // namespace engine
