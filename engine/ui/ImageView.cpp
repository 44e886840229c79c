/*
 * Shows one picture through a single nine-slice sprite held as a protected child. Loading a
 * picture fills the sprite, records the picture's own size in _imageTextureSize and marks the
 * sprite as out of date; adaptRenderers later stretches it over the widget and centres it. Size
 * and nine-slice changes raise the same flag, so several changes cost one adjustment. The sprite
 * is made in initRenderer, which has to run before loadTexture, since that fills the sprite
 * directly.
 */
#include "engine/ui/ImageView.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"
#include "engine/ui/WidgetPictures.h"

#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createImageViewObject() {
    return ImageView::create();
}

const ObjectFactory::TypeInfo kImageViewType("ImageView", &createImageViewObject);

} // namespace

ImageView* ImageView::create() {
    return autoreleasedIfInitialised(new (std::nothrow) ImageView(), [](ImageView* v) { return v->init(); });
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    return autoreleasedIfInitialised(new (std::nothrow) ImageView(),
                                     [&](ImageView* v) { return v->init(imageFileName, texType); });
}

bool ImageView::init() {
    if (!Widget::init()) {
        return false;
    }
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    if (!Widget::init()) {
        return false;
    }
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer() {
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_imageRenderer, -1, -1);
}

std::string ImageView::getDescription() const {
    return "ImageView";
}

void ImageView::setBlendFunc(const BlendFunc& blendFunc) {
    _imageRenderer->setBlendFunc(blendFunc);
}

BlendFunc ImageView::getBlendFunc() const {
    return _imageRenderer->getBlendFunc();
}

void ImageView::setGLProgram(GLProgram* glProgram) {
    Widget::setGLProgram(glProgram);
    _imageRenderer->setGLProgram(glProgram);
}

void ImageView::setGLProgramState(GLProgramState* glProgramState) {
    Widget::setGLProgramState(glProgramState);
    _imageRenderer->setGLProgramState(glProgramState);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) {
        return;
    }
    _textureFile = fileName;
    _imageTexType = texType;
    initPicture(_imageRenderer, fileName, texType);
    adoptPictureSize(this, &_customSize, _imageRenderer->getContentSize());
    setupTexture();
}

void ImageView::setupTexture() {
    // The size is read back from the sprite, so the sprite must already hold its new picture when
    // this runs. The cap inset clamp and getVirtualRendererSize both depend on the value.
    _imageTextureSize = _imageRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    updateContentSizeWithTextureSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    // The flag changes before the setIgnoreSize calls below, because that method refuses true
    // while slicing is on; with the flag still set, switching off could not restore it.
    _scale9Enabled = enabled;
    _imageRenderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                             : Scale9Sprite::RenderingType::SIMPLE);
    if (_scale9Enabled) {
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        // setIgnoreSize(false) has just written false into _prevIgnoreSize, so the earlier value
        // is put back here. A widget that ignored its size keeps true in it and returns to that
        // when slicing ends.
        _prevIgnoreSize = ignoreBefore;
    } else {
        setIgnoreSize(_prevIgnoreSize);
    }
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets) {
    // The clamp uses the picture size known at this call, and the clamped rect is what is stored.
    // The sprite gets it only while slicing; setScale9Enabled calls this again to hand it over.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled) {
        _imageRenderer->setCapInsets(_capInsets);
    }
}

void ImageView::setIgnoreSize(bool ignore) {
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* ImageView::getVirtualRenderer() {
    return _imageRenderer;
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (!_imageRendererAdaptDirty) {
        return;
    }
    _imageRenderer->setPreferredSize(_contentSize);
    _imageRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    _imageRendererAdaptDirty = false;
}

Widget* ImageView::createCloneInstance() {
    return ImageView::create();
}

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    if (SpriteFrame* frame = model->_imageRenderer->getSpriteFrame()) {
        _imageRenderer->initWithSpriteFrame(frame);
    }
    // This has to come before the insets are copied: it refreshes _imageTextureSize, against which
    // setCapInsets clamps them.
    setupTexture();
    setCapInsets(model->_capInsets);
}

} // namespace ui
} // namespace engine
