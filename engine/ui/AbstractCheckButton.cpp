/*
 * Draws a two-state button from five sprites and switches between its normal, pressed and disabled
 * looks. Loading a picture hands it to its sprite and marks that sprite for fitting;
 * adaptRenderers later scales the marked sprites to the widget's size. The press-state methods
 * choose which sprites show and reuse the scale remembered from the background's fit. A zoom
 * stands in for a missing pressed picture, and a gray program state for missing disabled ones. The
 * sprites must exist before a load, a selection or a look, because those methods work through
 * their pointers.
 */
#include "engine/ui/AbstractCheckButton.h"

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/WidgetPictures.h"

namespace engine {
namespace ui {

namespace {

constexpr int kRendererZ = -1;
constexpr int kRendererTag = -1;

} // namespace

AbstractCheckButton::AbstractCheckButton() {
    setTouchEnabled(true);
}

// The sprites have to exist once Widget::init returns, since deselect hides the cross through its
// pointer.
bool AbstractCheckButton::init() {
    if (!Widget::init()) {
        return false;
    }
    deselect();
    return true;
}

bool AbstractCheckButton::init(const std::string& backGround, const std::string& backGroundSelected,
                               const std::string& cross, const std::string& backGroundDisabled,
                               const std::string& frontCrossDisabled, TextureResType texType) {
    if (!Widget::init()) {
        return false;
    }
    // _isSelected starts out true, so this call gets past deselect's test and really hides the new
    // cross. The loads that follow do not touch visibility, so the button still starts unticked.
    deselect();
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

void AbstractCheckButton::deselect() {
    if (_isSelected) {
        _isSelected = false;
        _frontCrossRenderer->setVisible(false);
    }
}

void AbstractCheckButton::initRenderer() {
    createRenderers(kRendererZ);
}

void AbstractCheckButton::createRenderers(int localZOrder) {
    _backGroundBoxRenderer = Sprite::create();
    _backGroundSelectedBoxRenderer = Sprite::create();
    _frontCrossRenderer = Sprite::create();
    _backGroundBoxDisabledRenderer = Sprite::create();
    _frontCrossDisabledRenderer = Sprite::create();
    // The sprites share one z-order, which leaves the order of adding to separate them: the cross
    // comes after the normal and pressed boxes, and the disabled cross after the disabled box.
    for (Sprite* renderer : {_backGroundBoxRenderer, _backGroundSelectedBoxRenderer, _frontCrossRenderer,
                             _backGroundBoxDisabledRenderer, _frontCrossDisabledRenderer}) {
        addProtectedChild(renderer, localZOrder, kRendererTag);
    }
}

// --- pictures ----------------------------------------------------------------

void AbstractCheckButton::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                                       const std::string& cross, const std::string& backGroundDisabled,
                                       const std::string& frontCrossDisabled, TextureResType texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

void AbstractCheckButton::loadTextureBackGround(const std::string& backGround, TextureResType texType) {
    _backGroundFileName = backGround;
    _backGroundTexType = texType;
    setPicture(_backGroundBoxRenderer, backGround, texType);
    updateChildrenDisplayedRGBA();
    // The background is the one picture whose size is offered to the widget; the other loaders
    // leave the content size alone. It must be measured after setPicture, or the old picture's
    // size would be used.
    updateContentSizeWithTextureSize(_backGroundBoxRenderer->getContentSize());
    _backGroundBoxRendererAdaptDirty = true;
}

// Takes a ready frame instead of a name, so the stored file name and texture type keep their
// earlier values. copySpecialProperties uses it to pass on a model's background.
void AbstractCheckButton::loadTextureBackGround(SpriteFrame* spriteFrame) {
    _backGroundBoxRenderer->setSpriteFrame(spriteFrame);
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_backGroundBoxRenderer->getContentSize());
    _backGroundBoxRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundSelected(const std::string& name, TextureResType texType) {
    _backGroundSelectedFileName = name;
    // The flag records that a name was given, not that a picture was read. The pressed look tests
    // it to choose between swapping boxes and zooming.
    _isBackgroundSelectedTextureLoaded = !name.empty();
    _backGroundSelectedTexType = texType;
    setPicture(_backGroundSelectedBoxRenderer, name, texType);
    updateChildrenDisplayedRGBA();
    _backGroundSelectedBoxRendererAdaptDirty = true;
}

// Keeps no loaded flag, unlike the pressed and disabled pictures, because no look depends on
// whether a cross was given.
void AbstractCheckButton::loadTextureFrontCross(const std::string& name, TextureResType texType) {
    _frontCrossFileName = name;
    _frontCrossTexType = texType;
    setPicture(_frontCrossRenderer, name, texType);
    updateChildrenDisplayedRGBA();
    _frontCrossRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureBackGroundDisabled(const std::string& name, TextureResType texType) {
    _backGroundDisabledFileName = name;
    // Counts only together with the disabled cross's flag: with just one of the two pictures
    // named, the disabled look falls back to gray.
    _isBackgroundDisabledTextureLoaded = !name.empty();
    _backGroundDisabledTexType = texType;
    setPicture(_backGroundBoxDisabledRenderer, name, texType);
    updateChildrenDisplayedRGBA();
    _backGroundBoxDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType) {
    _frontCrossDisabledFileName = name;
    _isFrontCrossDisabledTextureLoaded = !name.empty();
    _frontCrossDisabledTexType = texType;
    setPicture(_frontCrossDisabledRenderer, name, texType);
    updateChildrenDisplayedRGBA();
    _frontCrossDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::setSelected(bool selected) {
    if (selected == _isSelected) {
        return;
    }
    _isSelected = selected;
    _frontCrossRenderer->setVisible(_isSelected);
}

// --- looks -------------------------------------------------------------------

void AbstractCheckButton::setProgramStates(bool gray) {
    for (Sprite* renderer : {_backGroundBoxRenderer, _frontCrossRenderer}) {
        // The program state is looked up from the sprite's own texture, so box and cross are
        // handled separately.
        Texture2D* texture = renderer->getTexture();
        renderer->setGLProgramState(gray ? getGrayGLProgramState(texture) : getNormalGLProgramState(texture));
    }
}

void AbstractCheckButton::onPressStateChangedToNormal() {
    _backGroundBoxRenderer->setVisible(true);
    _backGroundSelectedBoxRenderer->setVisible(false);
    _backGroundBoxDisabledRenderer->setVisible(false);
    _frontCrossDisabledRenderer->setVisible(false);
    // Undoes the gray that the disabled look may have left on the box and the cross.
    setProgramStates(false);
    // Ends a press zoom by returning to the fitted scale. Going back to 1 would lose the fit
    // whenever the picture and the widget differ in size.
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    // The disabled look hides the cross whatever the selection, so a selected button has to show
    // it again here.
    if (_isSelected) {
        _frontCrossRenderer->setVisible(true);
        _frontCrossRendererAdaptDirty = true;
    }
}

void AbstractCheckButton::onPressStateChangedToPressed() {
    setProgramStates(false);
    if (_isBackgroundSelectedTextureLoaded) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundSelectedBoxRenderer->setVisible(true);
        _backGroundBoxDisabledRenderer->setVisible(false);
        _frontCrossDisabledRenderer->setVisible(false);
        return;
    }
    // The zoom is added to the fitted scale, not multiplied. With a zoom of 0.1, a fitted scale of
    // 2.0 becomes 2.1, while 0.5 becomes 0.6, so a shrunken picture grows more in proportion.
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX + _zoomScale, _backgroundTextureScaleY + _zoomScale);
}

void AbstractCheckButton::onPressStateChangedToDisabled() {
    if (_isBackgroundDisabledTextureLoaded && _isFrontCrossDisabledTextureLoaded) {
        _backGroundBoxRenderer->setVisible(false);
        _backGroundBoxDisabledRenderer->setVisible(true);
    } else {
        setProgramStates(true);
    }
    _backGroundSelectedBoxRenderer->setVisible(false);
    _frontCrossRenderer->setVisible(false);
    // The button may be disabled in the middle of a press, so the zoom is taken off here as well.
    _backGroundBoxRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    _frontCrossRenderer->setScale(_backgroundTextureScaleX, _backgroundTextureScaleY);
    if (_isSelected) {
        _frontCrossDisabledRenderer->setVisible(true);
        _frontCrossDisabledRendererAdaptDirty = true;
    }
}

// --- size --------------------------------------------------------------------

Size AbstractCheckButton::getVirtualRendererSize() const {
    return _backGroundBoxRenderer->getContentSize();
}

Node* AbstractCheckButton::getVirtualRenderer() {
    return _backGroundBoxRenderer;
}

void AbstractCheckButton::markAllAdaptDirty() {
    _backGroundBoxRendererAdaptDirty = true;
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
}

void AbstractCheckButton::onSizeChanged() {
    Widget::onSizeChanged();
    markAllAdaptDirty();
}

// Stretches width and height independently, so the picture's proportions may change. A 50 x 50
// picture in a 100 x 50 widget gets the scale (2, 1).
Vec2 AbstractCheckButton::fitRenderer(Sprite* renderer) {
    const Vec2 centre(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    // A widget that ignores its set size shows pictures at their natural size, so the scale is 1
    // and only the centring is needed.
    if (_ignoreSize) {
        renderer->setScale(1.0f);
        renderer->setPosition(centre);
        return Vec2(1.0f, 1.0f);
    }
    const Size size = renderer->getContentSize();
    // A sprite without a picture may have no size; stopping here avoids dividing by zero.
    if (size.width <= 0.0f || size.height <= 0.0f) {
        renderer->setScale(1.0f);
        return Vec2(1.0f, 1.0f);
    }
    const Vec2 scale(_contentSize.width / size.width, _contentSize.height / size.height);
    renderer->setScaleX(scale.x);
    renderer->setScaleY(scale.y);
    renderer->setPosition(centre);
    return scale;
}

void AbstractCheckButton::adaptRenderers() {
    if (_backGroundBoxRendererAdaptDirty) {
        const Vec2 scale = fitRenderer(_backGroundBoxRenderer);
        // Only the background's scale is kept. The press-state methods apply it to the cross too,
        // as the base for their zoom and reset.
        _backgroundTextureScaleX = scale.x;
        _backgroundTextureScaleY = scale.y;
        _backGroundBoxRendererAdaptDirty = false;
    }
    // Pairs each remaining sprite with the address of its flag, so that the loop can clear the
    // member itself.
    const std::pair<Sprite*, bool*> others[] = {
        {_backGroundSelectedBoxRenderer, &_backGroundSelectedBoxRendererAdaptDirty},
        {_frontCrossRenderer, &_frontCrossRendererAdaptDirty},
        {_backGroundBoxDisabledRenderer, &_backGroundBoxDisabledRendererAdaptDirty},
        {_frontCrossDisabledRenderer, &_frontCrossDisabledRendererAdaptDirty},
    };
    for (const auto& entry : others) {
        if (*entry.second) {
            fitRenderer(entry.first);
            *entry.second = false;
        }
    }
}

// --- copying -----------------------------------------------------------------

void AbstractCheckButton::copySpecialProperties(Widget* widget) {
    // A widget of another kind, or null, leaves this button unchanged.
    auto* model = dynamic_cast<AbstractCheckButton*>(widget);
    if (!model) {
        return;
    }
    // Goes through the loader because the background also sets the content size; the other four
    // sprites just take the model's frames.
    loadTextureBackGround(model->_backGroundBoxRenderer->getSpriteFrame());
    const std::pair<Sprite*, Sprite*> pairs[] = {
        {_backGroundSelectedBoxRenderer, model->_backGroundSelectedBoxRenderer},
        {_frontCrossRenderer, model->_frontCrossRenderer},
        {_backGroundBoxDisabledRenderer, model->_backGroundBoxDisabledRenderer},
        {_frontCrossDisabledRenderer, model->_frontCrossDisabledRenderer},
    };
    for (const auto& pair : pairs) {
        pair.first->setSpriteFrame(pair.second->getSpriteFrame());
        updateChildrenDisplayedRGBA();
    }
    _backGroundSelectedBoxRendererAdaptDirty = true;
    _frontCrossRendererAdaptDirty = true;
    _backGroundBoxDisabledRendererAdaptDirty = true;
    _frontCrossDisabledRendererAdaptDirty = true;
    setSelected(model->_isSelected);
    _zoomScale = model->_zoomScale;
    _backgroundTextureScaleX = model->_backgroundTextureScaleX;
    _backgroundTextureScaleY = model->_backgroundTextureScaleY;
    // The frames were set directly, without the loaders that derive these flags from names, so the
    // flags must be copied for the pressed and disabled looks to choose as the model does.
    _isBackgroundSelectedTextureLoaded = model->_isBackgroundSelectedTextureLoaded;
    _isBackgroundDisabledTextureLoaded = model->_isBackgroundDisabledTextureLoaded;
    _isFrontCrossDisabledTextureLoaded = model->_isFrontCrossDisabledTextureLoaded;
}

} // namespace ui
} // namespace engine
