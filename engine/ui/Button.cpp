/*
 * Builds a push button from three nine-slice sprites, for the normal, pressed and disabled looks,
 * and a title label that is made on first use. Loading a picture updates its sprite, measured
 * size, loaded flag and dirty flag; adaptRenderers later stretches the dirty sprites to the
 * widget. The button's own size comes from the normal picture, the title or a custom size,
 * depending on the unify, ignore-size and nine-slice settings. The press-state methods swap
 * sprites, or zoom and gray the normal one where a picture is absent. Pictures must be loaded
 * before cap insets are set, since insets are restricted by the measured size.
 */
#include "engine/ui/Button.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/text/Label.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"
#include "engine/ui/WidgetPictures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace engine {
namespace ui {

namespace {

constexpr int kRendererZ = -2;
// Higher than the pictures' z-order, so the title is drawn over them.
constexpr int kTitleZ = -1;
constexpr int kRendererTag = -1;

// Gives the factory a plain function returning Ref*; Button::create is overloaded and returns
// Button*.
Ref* createButtonObject() {
    return Button::create();
}

const ObjectFactory::TypeInfo kButtonType("Button", &createButtonObject);

// Truncated toward zero. A size from a damaged editor file may lie past an
// int's range or be no number, where a plain conversion is undefined.
int wholeFontSize(float size) {
    // NaN must be caught first: it fails both range comparisons below and would reach the cast.
    if (std::isnan(size)) {
        return 0;
    }
    // As a float, the largest 32-bit int rounds up to 2147483648, one past the range, so the test
    // needs >= and not >. The next float below is 2147483520, which converts without trouble.
    if (size >= static_cast<float>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (size <= static_cast<float>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(size);
}

} // namespace

Button::Button() {
    setTouchEnabled(true);
}

Button* Button::create() {
    // With nothrow, a failed allocation gives null instead of an exception, so the helper receives
    // either null or a new object.
    return autoreleasedIfInitialised(new (std::nothrow) Button(), [](Button* b) { return b->init(); });
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    return autoreleasedIfInitialised(new (std::nothrow) Button(), [&](Button* b) {
        return b->init(normalImage, selectedImage, disableImage, texType);
    });
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType) {
    // Must succeed before the loads, which write through the sprite pointers that initRenderer
    // fills in.
    if (!Widget::init()) {
        return false;
    }
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer() {
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    // SIMPLE is also the type setScale9Enabled picks when nine-slice is off, so the sprites begin
    // in step with that setting.
    _buttonClickedRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    _buttonNormalRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    _buttonDisabledRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_buttonNormalRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonClickedRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonDisabledRenderer, kRendererZ, kRendererTag);
}

std::string Button::getDescription() const {
    return "Button";
}

// --- pictures ----------------------------------------------------------------

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

bool Button::loadInto(Scale9Sprite* renderer, const std::string& name, TextureResType texType) {
    // An empty name clears the sprite and reports false, which ends up in the loaded flag. Loading
    // an empty name is therefore the way to take a picture away.
    if (name.empty()) {
        renderer->resetRender();
        return false;
    }
    initPicture(renderer, name, texType);
    return true;
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    _normalFileName = normal;
    _normalTexType = texType;
    const bool loaded = loadInto(_buttonNormalRenderer, normal, texType);
    if (loaded) {
        adoptPictureSize(this, &_customSize, _buttonNormalRenderer->getContentSize());
    }
    setupNormalTexture(loaded);
}

void Button::setupNormalTexture(bool textureLoaded) {
    // Measured after the load, because the restriction of cap insets and getVirtualRendererSize
    // both rely on this stored size.
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // Without unify, the picture's size is offered to the widget. With unify, the larger of title
    // and picture is offered, unless nine-slice is on: then the custom size rules and nothing is
    // changed here.
    if (!_unifySize) {
        updateContentSizeWithTextureSize(_normalTextureSize);
    } else if (!_scale9Enabled) {
        updateContentSizeWithTextureSize(getNormalSize());
    }
    _normalTextureLoaded = textureLoaded;
    _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    _clickedFileName = selected;
    _pressedTexType = texType;
    setupPressedTexture(loadInto(_buttonClickedRenderer, selected, texType));
}

// Does not touch the widget's size, so a pressed picture of another size is stretched to the
// button instead of resizing it.
void Button::setupPressedTexture(bool textureLoaded) {
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _pressedTextureLoaded = textureLoaded;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    _disabledFileName = disabled;
    _disabledTexType = texType;
    setupDisabledTexture(loadInto(_buttonDisabledRenderer, disabled, texType));
}

void Button::setupDisabledTexture(bool textureLoaded) {
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _disabledTextureLoaded = textureLoaded;
    _disabledTextureAdaptDirty = true;
}

// --- nine-slice and size --------------------------------------------------------

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    // Restricted against the picture loaded at this moment and stored even while nine-slice is
    // off, so that setScale9Enabled can apply it later. A later load does not restrict it again.
    _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_scale9Enabled) {
        _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
    }
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_scale9Enabled) {
        _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
    }
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_scale9Enabled) {
        _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
    }
}

void Button::setScale9Enabled(bool enable) {
    if (_scale9Enabled == enable) {
        return;
    }
    _scale9Enabled = enable;
    const auto type = enable ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    _buttonNormalRenderer->setRenderingType(type);
    _buttonClickedRenderer->setRenderingType(type);
    _buttonDisabledRenderer->setRenderingType(type);
    if (_scale9Enabled) {
        // setIgnoreSize(false) also overwrites _prevIgnoreSize, so the earlier choice is saved
        // first and put back afterwards. Otherwise switching nine-slice off could not restore it.
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        setIgnoreSize(_prevIgnoreSize);
    }
    // While nine-slice was off, the insets were stored without reaching the sprites; passing them
    // through the setters again applies them now.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // NONE differs from both drawn styles, so the look chosen next cannot match the remembered
    // one.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::setIgnoreSize(bool ignore) {
    // A unified button works out its own size, so the request is not stored; the size is just
    // computed again.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // Nine-slice stretches to a given size, so a request to follow the picture is dropped, and
    // _prevIgnoreSize is left as it was.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

void Button::updateContentSize() {
    if (_unifySize) {
        // Calls the base setter directly, bypassing Widget's own size handling. That is why
        // onSizeChanged has to be called by hand, to centre the title and mark the sprites dirty.
        ProtectedNode::setContentSize(_scale9Enabled ? _customSize : getNormalSize());
        onSizeChanged();
        return;
    }
    if (_ignoreSize) {
        setContentSize(getVirtualRendererSize());
    }
}

// Takes the larger value on each axis separately: a title of 80 x 20 over a picture of 60 x 40
// gives 80 x 40. A missing title or sprite counts as a default Size.
Size Button::getNormalSize() const {
    Size title;
    if (_titleRenderer) {
        title = _titleRenderer->getContentSize();
    }
    Size picture;
    if (_buttonNormalRenderer) {
        picture = _buttonNormalRenderer->getContentSize();
    }
    return Size(std::max(title.width, picture.width), std::max(title.height, picture.height));
}

Size Button::getVirtualRendererSize() const {
    if (_unifySize) {
        return getNormalSize();
    }
    // The title sets the size only when it has text and no normal picture is loaded; otherwise the
    // picture's stored size is used, even if the title is wider.
    if (_titleRenderer && !_normalTextureLoaded && !_titleRenderer->getString().empty()) {
        return _titleRenderer->getContentSize();
    }
    return _normalTextureSize;
}

// Returns null for a bright button whose style is neither NORMAL nor HIGHLIGHT, as with NONE, so
// callers must allow for it.
Node* Button::getVirtualRenderer() {
    if (!_bright) {
        return _buttonDisabledRenderer;
    }
    switch (_brightStyle) {
    case BrightStyle::NORMAL: return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT: return _buttonClickedRenderer;
    default: return nullptr;
    }
}

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    placeTitle();
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// Fits by preferred size, not by scale, which leaves the sprite's scale free for the press zoom.
void Button::fitRenderer(Scale9Sprite* renderer) {
    renderer->setPreferredSize(_contentSize);
    renderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Button::adaptRenderers() {
    if (_normalTextureAdaptDirty) {
        fitRenderer(_buttonNormalRenderer);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        fitRenderer(_buttonClickedRenderer);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        fitRenderer(_buttonDisabledRenderer);
        _disabledTextureAdaptDirty = false;
    }
}

// --- looks ----------------------------------------------------------------------

void Button::onPressStateChangedToNormal() {
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    // Takes back the gray that the disabled look sets when there is no disabled picture.
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    // Only a press without a pressed picture zooms the sprite and title, so only then is there a
    // scale to reset. Running actions are stopped first so that they cannot go on changing it.
    if (!_pressedTextureLoaded) {
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(1.0f);
        if (_titleRenderer) {
            _titleRenderer->stopAllActions();
            _titleRenderer->setScaleX(1.0f);
            _titleRenderer->setScaleY(1.0f);
        }
    }
}

void Button::onPressStateChangedToPressed() {
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        return;
    }
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(true);
    _buttonDisabledRenderer->setVisible(false);
    // The sprite's resting scale is 1, so a zoom of 0.1 enlarges picture and title to 1.1 about
    // the centre.
    const float scale = 1.0f + _zoomScale;
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(scale, scale);
    if (_titleRenderer) {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(scale);
        _titleRenderer->setScaleY(scale);
    }
}

void Button::onPressStateChangedToDisabled() {
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else if (_normalTextureLoaded) {
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    _buttonClickedRenderer->setVisible(false);
    // A button may be disabled while pressed, so the zoom is removed here too.
    _buttonNormalRenderer->setScale(1.0f);
    _buttonClickedRenderer->setScale(1.0f);
}

// --- title ------------------------------------------------------------------------

void Button::createTitleRendererIfNull() {
    if (_titleRenderer) {
        return;
    }
    _titleRenderer = Label::create();
    // A centred anchor lets placeTitle put the label in the middle of the button whatever the
    // length of its text.
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, kTitleZ, kRendererTag);
}

void Button::placeTitle() {
    if (_titleRenderer) {
        _titleRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    }
}

void Button::setTitleText(const std::string& text) {
    // With a label, an unchanged text does nothing; without one, an empty text does nothing, so no
    // label is made just to hold an empty string.
    if (_titleRenderer ? _titleRenderer->getString() == text : text.empty()) {
        return;
    }
    createTitleRendererIfNull();
    _titleRenderer->setString(text);
    // Applies the stored size to the label, which may have just been created and not yet have it.
    setTitleFontSize(static_cast<float>(_fontSize));
    // setTitleFontSize skips the resize for bitmap fonts, so the new text's size is taken into
    // account here for every font type.
    updateContentSize();
    placeTitle();
}

std::string Button::getTitleText() const {
    return _titleRenderer ? _titleRenderer->getString() : std::string();
}

void Button::setTitleFontSize(float size) {
    createTitleRendererIfNull();
    _fontSize = wholeFontSize(size);
    applyTitleFontSize(_titleRenderer, static_cast<float>(_fontSize), _type);
    if (_type != FontType::BMFONT) {
        updateContentSize();
    }
}

void Button::setTitleColor(const Color3B& color) {
    createTitleRendererIfNull();
    // The alpha is always 255: Color3B carries none, and an earlier alpha on the text colour is
    // replaced.
    _titleRenderer->setTextColor(Color4B(color.r, color.g, color.b, 255));
}

Color3B Button::getTitleColor() const {
    if (!_titleRenderer) {
        return Color3B::WHITE;
    }
    const Color4B& c = _titleRenderer->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

void Button::setTitleFontName(const std::string& fontName) {
    createTitleRendererIfNull();
    // The returned font type is kept because later size and name changes pass it back in, and
    // getTitleFontName uses it to know which label property to read.
    _type = applyTitleFontName(_titleRenderer, fontName, static_cast<float>(_fontSize), _type);
    _fontName = fontName;
    updateContentSize();
}

std::string Button::getTitleFontName() const {
    if (!_titleRenderer) {
        return _fontName;
    }
    switch (_type) {
    case FontType::TTF: return _titleRenderer->getTTFConfig().fontFilePath;
    case FontType::SYSTEM: return _titleRenderer->getSystemFontName();
    case FontType::BMFONT: return _titleRenderer->getBMFontFilePath();
    }
    return _fontName;
}

// --- copying ----------------------------------------------------------------------

Widget* Button::createCloneInstance() {
    return Button::create();
}

void Button::copySpecialProperties(Widget* widget) {
    // The copy is skipped when the widget is null or not a Button.
    auto* model = dynamic_cast<Button*>(widget);
    if (!model) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    // The rendering type is set before the pictures are copied, and the insets set further down
    // then reach the sprites if nine-slice is on.
    setScale9Enabled(model->_scale9Enabled);

    model->_buttonNormalRenderer->copyTo(_buttonNormalRenderer);
    _normalFileName = model->_normalFileName;
    _normalTextureSize = model->_normalTextureSize;
    _normalTexType = model->_normalTexType;
    _normalTextureLoaded = model->_normalTextureLoaded;
    // Measures the copied sprite anew and derives the loaded flag from the file name, so these
    // results replace the size and flag copied above.
    setupNormalTexture(!_normalFileName.empty());

    model->_buttonClickedRenderer->copyTo(_buttonClickedRenderer);
    _clickedFileName = model->_clickedFileName;
    _pressedTextureSize = model->_pressedTextureSize;
    _pressedTexType = model->_pressedTexType;
    _pressedTextureLoaded = model->_pressedTextureLoaded;
    setupPressedTexture(!_clickedFileName.empty());

    model->_buttonDisabledRenderer->copyTo(_buttonDisabledRenderer);
    _disabledFileName = model->_disabledFileName;
    _disabledTextureSize = model->_disabledTextureSize;
    _disabledTexType = model->_disabledTexType;
    _disabledTextureLoaded = model->_disabledTextureLoaded;
    setupDisabledTexture(!_disabledFileName.empty());

    // Comes after the three setups because each inset is restricted by the picture size they
    // measured.
    setCapInsetsNormalRenderer(model->_capInsetsNormal);
    setCapInsetsPressedRenderer(model->_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->_capInsetsDisabled);
    if (model->_titleRenderer) {
        setTitleText(model->getTitleText());
        // The name goes before the size, because it settles the font type that setTitleFontSize
        // works with. A model without a label leaves this button's title as it is.
        setTitleFontName(model->getTitleFontName());
        setTitleFontSize(static_cast<float>(model->_fontSize));
        setTitleColor(model->getTitleColor());
    }
    _zoomScale = model->_zoomScale;
}

} // namespace ui
} // namespace engine
