/*
 * Shows a string through one protected child label and keeps the widget's size and the label's
 * scale in step with it. Changes of text, font, size, area or outline end in refresh, which passes
 * the label's new extent to the widget and marks the label for fitting; adaptRenderers does that
 * fitting later, once for several changes in a row. The type picked by setFontName decides how
 * setFontSize reaches the label. The fitted scale is kept as the base from which the touch zoom
 * starts and to which it returns.
 */
#include "engine/ui/Text.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/ui/LabelFitting.h"

#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createTextObject() {
    return Text::create();
}

// Constructed during static initialisation. The creator takes no arguments, so an object made by
// name starts with the default font fields.
const ObjectFactory::TypeInfo kTextType("Text", &createTextObject);

// Channels have to lie between 0 and 1. The cast drops the fraction instead of rounding: 0.5 * 255
// = 127.5 gives 127.
Color4B toBytes(const Color4F& c) {
    return Color4B(static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255), static_cast<uint8_t>(c.b * 255),
                   static_cast<uint8_t>(c.a * 255));
}

} // namespace

Text* Text::create() {
    return autoreleasedIfInitialised(new (std::nothrow) Text(), [](Text* t) { return t->init(); });
}

Text* Text::create(const std::string& textContent, const std::string& fontName, float fontSize) {
    return autoreleasedIfInitialised(new (std::nothrow) Text(),
                                     [&](Text* t) { return t->init(textContent, fontName, fontSize); });
}

bool Text::init(const std::string& textContent, const std::string& fontName, float fontSize) {
    // The setters below use _labelRenderer, which stays null until initRenderer has run, so the
    // base init has to come first and its failure has to stop here.
    if (!Widget::init()) {
        return false;
    }
    setFontName(fontName);
    setFontSize(fontSize);
    setString(textContent);
    return true;
}

void Text::initRenderer() {
    _labelRenderer = Label::create();
    // The label shows what the font fields say from the start.
    _labelRenderer->setSystemFontName(_fontName);
    _labelRenderer->setSystemFontSize(_fontSize);
    addProtectedChild(_labelRenderer, -1, -1);
}

std::string Text::getDescription() const {
    return "Label";
}

void Text::refresh() {
    // The label must already hold its new text or font, because its present content size is what
    // gets passed on.
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setFontName(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    // An empty name skips the file lookup and, like a name without a file, is taken as a system
    // font.
    if (!name.empty() && files && files->isFileExist(name)) {
        _labelRenderer->setFontFilePath(name);
        // The label's present configuration is read, changed and written back, so settings other
        // than file and size are kept.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // _type still holds the previous kind here; the refresh is requested only when a TrueType
        // label turns into a system-font one, so _type must be set afterwards.
        if (_type == Type::TTF) {
            _labelRenderer->requestSystemFontRefresh();
        }
        _type = Type::SYSTEM;
    }
    _fontName = name;
    refresh();
}

void Text::setFontSize(float size) {
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(size);
    }
    // Kept for both types, because setFontName puts it into the configuration when it switches to
    // a TrueType file.
    _fontSize = size;
    refresh();
}

void Text::setString(const std::string& text) {
    // An unchanged string returns before refresh, so setting the same text repeatedly causes no
    // new fitting.
    if (text == _labelRenderer->getString()) {
        return;
    }
    _labelRenderer->setString(text);
    refresh();
}

const std::string& Text::getString() const {
    return _labelRenderer->getString();
}

int Text::getStringLength() {
    return _labelRenderer->getStringLength();
}

void Text::setTextAreaSize(const Size& size) {
    _labelRenderer->setDimensions(size.width, size.height);
    // The area becomes the widget's custom size only when the widget does not take its size from
    // the label.
    if (!_ignoreSize) {
        _customSize = size;
    }
    refresh();
}

const Size& Text::getTextAreaSize() const {
    return _labelRenderer->getDimensions();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    _labelRenderer->setHorizontalAlignment(alignment);
}

TextHAlignment Text::getTextHorizontalAlignment() const {
    return _labelRenderer->getHorizontalAlignment();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setVerticalAlignment(alignment);
}

TextVAlignment Text::getTextVerticalAlignment() const {
    return _labelRenderer->getVerticalAlignment();
}

void Text::setTextColor(const Color4B& color) {
    _labelRenderer->setTextColor(color);
}

const Color4B& Text::getTextColor() const {
    return _labelRenderer->getTextColor();
}

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _labelRenderer->enableOutline(outlineColor, outlineSize);
    refresh();
}

Color4B Text::getShadowColor() const {
    return toBytes(_labelRenderer->getShadowColor());
}

Color4B Text::getEffectColor() const {
    return toBytes(_labelRenderer->getEffectColor());
}

Sprite* Text::getLetter(int index) {
    return _labelRenderer->getLetter(index);
}

void Text::setBlendFunc(const BlendFunc& blendFunc) {
    _labelRenderer->setBlendFunc(blendFunc);
}

BlendFunc Text::getBlendFunc() const {
    return _labelRenderer->getBlendFunc();
}

Size Text::getAutoRenderSize() {
    if (_ignoreSize) {
        return _labelRenderer->getContentSize();
    }
    // Zero dimensions lift the text area so that the label can be measured unconstrained. The
    // result is copied before the area is put back to the widget's content size; no refresh
    // follows, so the widget itself keeps its size.
    _labelRenderer->setDimensions(0.0f, 0.0f);
    const Size natural = _labelRenderer->getContentSize();
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return natural;
}

Size Text::getVirtualRendererSize() const {
    return _labelRenderer->getContentSize();
}

Node* Text::getVirtualRenderer() {
    return _labelRenderer;
}

void Text::onPressStateChangedToNormal() {
    if (_touchScaleChangeEnabled) {
        _labelRenderer->setScaleX(_normalScaleValueX);
        _labelRenderer->setScaleY(_normalScaleValueY);
    }
}

void Text::onPressStateChangedToPressed() {
    if (_touchScaleChangeEnabled) {
        // The offset is added to the fitted scale, not multiplied: with 0.5, a scale of 1 becomes
        // 1.5 and a scale of 2 becomes 2.5. The stored base stays untouched, so the return to
        // normal is exact.
        _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
        _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
    }
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (!_labelRendererAdaptDirty) {
        return;
    }
    if (!_ignoreSize) {
        // The area has to be set before the fitting, which works on the label as laid out in it.
        _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    }
    const Vec2 scale = fitLabelToSize(_labelRenderer, _ignoreSize, _contentSize);
    // Remembered as the resting scale for the press handlers; without this a touch would end at an
    // outdated scale.
    _normalScaleValueX = scale.x;
    _normalScaleValueY = scale.y;
    _labelRendererAdaptDirty = false;
}

Widget* Text::createCloneInstance() {
    return Text::create();
}

void Text::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Text*>(widget);
    if (!model) {
        return;
    }
    Label* label = model->_labelRenderer;
    // The name goes first because it settles _type, and setFontSize chooses its way to the label
    // by that type.
    setFontName(model->_fontName);
    setFontSize(model->_fontSize);
    _labelRenderer->setTextColor(label->getTextColor());
    setString(label->getString());
    setTouchScaleChangeEnabled(model->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(label->getHorizontalAlignment());
    setTextVerticalAlignment(label->getVerticalAlignment());
    setTextAreaSize(label->getDimensions());
    // Comes after the text area, which may have written the custom size, so the model's content
    // size is the last one applied.
    setContentSize(model->getContentSize());
    switch (label->getLabelEffectType()) {
    case LabelEffect::OUTLINE:
        enableOutline(model->getEffectColor(), static_cast<int>(label->getOutlineSize()));
        break;
    case LabelEffect::GLOW:
        // Glow is passed on only when this copy ended up with a TrueType font; otherwise the
        // effect is left out.
        if (_type == Type::TTF) {
            _labelRenderer->enableGlow(model->getEffectColor());
        }
        break;
    default: break;
    }
    // Shadow is separate from the effect switch, so a label can receive both an outline and a
    // shadow. The blur radius is not taken from the model but set to 0.
    if (label->isShadowEnabled()) {
        _labelRenderer->enableShadow(model->getShadowColor(), label->getShadowOffset(), 0);
    }
}

} // namespace ui
} // namespace engine
