/*
 * Shows a string with glyphs cut from a picture of equal cells, through one protected child label.
 * setProperty stores the whole description of the character map and applies it together with the
 * text, while setString changes the text alone. Both end in refresh, which reports the label's
 * size to the widget and leaves the scaling to the next adaptRenderers. The stored values are also
 * what a clone is rebuilt from.
 */
#include "engine/ui/TextAtlas.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/text/Label.h"
#include "engine/ui/LabelFitting.h"

#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createTextAtlasObject() {
    return TextAtlas::create();
}

const ObjectFactory::TypeInfo kTextAtlasType("TextAtlas", &createTextAtlasObject);

} // namespace

TextAtlas* TextAtlas::create() {
    return autoreleasedIfInitialised(new (std::nothrow) TextAtlas(), [](TextAtlas* t) { return t->init(); });
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    return autoreleasedIfInitialised(new (std::nothrow) TextAtlas(), [&](TextAtlas* t) {
        // setProperty uses the label, so it may run only after init has succeeded; false makes
        // create return null.
        if (!t->init()) {
            return false;
        }
        t->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
        return true;
    });
}

void TextAtlas::initRenderer() {
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, -1, -1);
}

std::string TextAtlas::getDescription() const {
    return "TextAtlas";
}

void TextAtlas::refresh() {
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    // The arguments are kept as given because copySpecialProperties repeats this call with them on
    // the clone.
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // Only the first byte of startCharMap counts: "0" gives 48, so the first cell stands for the
    // digit 0 and the following cells for the codes after it. An empty string gives 0 and avoids
    // reading a character that is not there.
    const int first = startCharMap.empty() ? 0 : static_cast<signed char>(startCharMap[0]);
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, first);
    _labelAtlasRenderer->setString(stringValue);
    refresh();
}

void TextAtlas::setString(const std::string& value) {
    // The comparison is with the label's string, and _stringValue is written only past this point,
    // together with the label.
    if (value == _labelAtlasRenderer->getString()) {
        return;
    }
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    refresh();
}

Size TextAtlas::getVirtualRendererSize() const {
    return _labelAtlasRenderer->getContentSize();
}

Node* TextAtlas::getVirtualRenderer() {
    return _labelAtlasRenderer;
}

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    // Fitting is skipped until a refresh or a size change sets the flag again; the returned scale
    // is not needed, as this widget has no touch zoom.
    if (_labelAtlasRendererAdaptDirty) {
        fitLabelToSize(_labelAtlasRenderer, _ignoreSize, _contentSize);
        _labelAtlasRendererAdaptDirty = false;
    }
}

Widget* TextAtlas::createCloneInstance() {
    return TextAtlas::create();
}

void TextAtlas::copySpecialProperties(Widget* widget) {
    // A widget of another type makes the cast null, and nothing is copied.
    if (auto* model = dynamic_cast<TextAtlas*>(widget)) {
        setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                    model->_startCharMap);
    }
}

} // namespace ui
} // namespace engine
