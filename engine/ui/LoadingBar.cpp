/*
 * Shows a picture up to a percentage of its length, anchored at the edge it grows from. Loading a
 * picture records its full size and texture rectangle, and later cuts are worked out from that
 * size rather than from what is currently shown. The total length comes from the widget or the
 * picture, and the percentage is then applied either by narrowing the texture rectangle or by
 * sizing the nine-slice sprite. A size change only marks the renderer dirty; adaptRenderers does
 * the fitting later.
 */
#include "engine/ui/LoadingBar.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"
#include "engine/ui/WidgetPictures.h"

#include <new>

namespace engine {
namespace ui {

namespace {

// Wraps the overloaded create in a function with the exact Ref* return type that the factory entry
// is given.
Ref* createLoadingBarObject() {
    return LoadingBar::create();
}

const ObjectFactory::TypeInfo kLoadingBarType("LoadingBar", &createLoadingBarObject);

} // namespace

LoadingBar* LoadingBar::create() {
    return autoreleasedIfInitialised(new (std::nothrow) LoadingBar(), [](LoadingBar* b) { return b->init(); });
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType texType, float percentage) {
    return autoreleasedIfInitialised(new (std::nothrow) LoadingBar(), [&](LoadingBar* b) {
        // init must succeed first, because loadTexture uses the bar renderer without a null check.
        if (!b->init()) {
            return false;
        }
        b->loadTexture(textureName, texType);
        b->setPercent(percentage);
        return true;
    });
}

void LoadingBar::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, -1, -1);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

std::string LoadingBar::getDescription() const {
    return "LoadingBar";
}

Node* LoadingBar::getVirtualRenderer() {
    return _barRenderer;
}

// The anchor sits on the edge the bar grows from, so a change of width moves only the other edge.
// For RIGHT the position depends on _totalLength, which must be up to date before the call.
void LoadingBar::placeBar() {
    switch (_direction) {
    case Direction::LEFT:
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(Vec2(0.0f, _contentSize.height / 2.0f));
        break;
    case Direction::RIGHT:
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(Vec2(_totalLength, _contentSize.height / 2.0f));
        break;
    }
}

// The cut keeps the rectangle's origin and shortens its width, so for RIGHT the picture is
// mirrored to put its starting side at the right edge.
void LoadingBar::handleSpriteFlipX() {
    if (!_scale9Enabled) {
        _barRenderer->setFlippedX(_direction == Direction::RIGHT);
    }
}

void LoadingBar::setDirection(Direction direction) {
    if (_direction == direction) {
        return;
    }
    _direction = direction;
    placeBar();
    handleSpriteFlipX();
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    if (texture.empty()) {
        return;
    }
    _textureFile = texture;
    _renderBarTexType = texType;
    setPicture(_barRenderer, texture, texType);
    adoptPictureSize(this, &_customSize, _barRenderer->getContentSize());
    setupTexture();
}

// Expects the renderer to show the new picture uncut, since its present size and rectangle are
// recorded as the full ones. They are read first because the scaling divides by that size; the
// percentage is applied again after the length is known.
void LoadingBar::setupTexture() {
    _barRendererTextureSize = _barRenderer->getContentSize();
    _originalRect = _barRenderer->getTextureRect();
    _barRenderer->setAnchorPoint(_direction == Direction::RIGHT ? Vec2(1.0f, 0.5f) : Vec2(0.0f, 0.5f));
    handleSpriteFlipX();
    _barRenderer->setCapInsets(_capInsets);
    updateChildrenDisplayedRGBA();
    barRendererScaleChangedWithSize();
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    setScale9Scale();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(_scale9Enabled);
    if (_scale9Enabled) {
        // setIgnoreSize overwrites _prevIgnoreSize, so the earlier value is kept here and put back
        // for when nine-slice is switched off.
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        setIgnoreSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    setScale9Scale();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    // The restricted insets are stored even without nine-slice, and setScale9Enabled applies them
    // when it is switched on.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (!_scale9Enabled) {
        return;
    }
    // The insets belong to the whole picture, not to the part shown.
    _barRenderer->setTextureRect(_originalRect, _barRenderer->isTextureRectRotated(), _barRendererTextureSize);
    _barRenderer->setCapInsets(_capInsets);
}

void LoadingBar::setPercent(float percent) {
    if (percent > 100.0f) {
        percent = 100.0f;
    }
    // Written as a negation so that NaN also becomes 0.
    if (!(percent > 0.0f)) {
        percent = 0.0f;
    }
    if (_percent == percent) {
        return;
    }
    _percent = percent;
    // With no length yet, the value is only stored; setupTexture applies it once a picture is
    // loaded.
    if (_totalLength > 0.0f) {
        setScale9Scale();
    }
}

// Shows the bar at the current percent.
void LoadingBar::setScale9Scale() {
    // With a length of 400 at 25 percent, the nine-slice sprite becomes 100 wide. Otherwise a
    // picture 200 wide is cut to 50, and the renderer's scale of 2 stretches that to the same 100.
    const float width = _percent / 100.0f * _totalLength;
    if (_scale9Enabled) {
        _barRenderer->setPreferredSize(Size(width, _contentSize.height));
        return;
    }
    Rect rect = _barRenderer->getTextureRect();
    rect.size.width = _barRendererTextureSize.width * _percent / 100.0f;
    _barRenderer->setTextureRect(rect, _barRenderer->isTextureRectRotated(), rect.size);
}

void LoadingBar::setIgnoreSize(bool ignore) {
    // While nine-slice is on, a request to ignore the size is dropped and not remembered either.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
}

// Sets _totalLength before placeBar, which reads it. A unified size takes the widget's width and
// leaves the scale alone; an ignored size uses the picture's own width at scale 1; otherwise the
// bar is fitted to the widget.
void LoadingBar::barRendererScaleChangedWithSize() {
    if (_unifySize) {
        _totalLength = _contentSize.width;
        placeBar();
        return;
    }
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
        placeBar();
        return;
    }
    _totalLength = _contentSize.width;
    if (_scale9Enabled) {
        setScale9Scale();
        _barRenderer->setScale(1.0f);
    } else {
        const Size& textureSize = _barRendererTextureSize;
        // An empty picture would mean dividing by zero below.
        if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
            _barRenderer->setScale(1.0f);
            return;
        }
        // The scale is taken from the full picture, not the cut part, so the percentage does not
        // alter it.
        _barRenderer->setScaleX(_contentSize.width / textureSize.width);
        _barRenderer->setScaleY(_contentSize.height / textureSize.height);
    }
    placeBar();
}

Widget* LoadingBar::createCloneInstance() {
    return LoadingBar::create();
}

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    model->_barRenderer->copyTo(_barRenderer);
    setupTexture();
    // The copied renderer shows the model's current cut; the insets belong to
    // the whole picture, so they are restricted by the model's picture size.
    _barRendererTextureSize = model->_barRendererTextureSize;
    _originalRect = model->_originalRect;
    setCapInsets(model->_capInsets);
    // For a model 200 wide at 25 percent, the copied renderer is 50 wide. With the full 200
    // restored above, this cuts to 50 again; measured from the copied width it would be 12.5.
    setPercent(model->_percent);
    setDirection(model->_direction);
    _textureFile = model->_textureFile;
    _totalLength = model->_totalLength;
    _barRendererTextureSize = model->_barRendererTextureSize;
}

} // namespace ui
} // namespace engine
