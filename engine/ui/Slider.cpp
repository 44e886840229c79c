/*
 * Implements a slider: a bar picture, a progress picture over it and a ball whose place shows an
 * integer percent between 0 and _maxPercent. Touches are converted to the slider's own space,
 * turned into a percent and passed to setPercent, which moves the ball and resizes the progress
 * picture; the callback follows. Loading pictures or resizing only raises dirty flags, and
 * adaptRenderers later fits the pictures and applies the percent again. The bar is fitted first
 * because that step sets _barLength, on which the ball's place, the progress width and touch
 * conversion depend.
 */
#include "engine/ui/Slider.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIHelper.h"
#include "engine/ui/WidgetPictures.h"

#include <algorithm>
#include <new>
#include <utility>

namespace engine {
namespace ui {

namespace {

Ref* createSliderObject() {
    return Slider::create();
}

// Registers the creator under the name "Slider" during static initialisation, so an instance can
// be made from the type name alone.
const ObjectFactory::TypeInfo kSliderType("Slider", &createSliderObject);

constexpr int kBarRendererZ = -2;
constexpr int kBallRendererZ = -1;
constexpr int kRendererTag = -1;

// Whether the point falls in the node's own rectangle, seen through the camera.
bool hitsNode(const Node* node, const Vec2& pt, const Camera* camera) {
    // The test runs in the node's own space, so the unscaled content size is the right rectangle
    // even when the node is stretched.
    const Size size = node->getContentSize();
    return isScreenPointInRect(pt, camera, node->getWorldToNodeTransform(), Rect(0.0f, 0.0f, size.width, size.height),
                               nullptr);
}

} // namespace

// A slider takes touches from the start, without the owner having to enable them.
Slider::Slider() {
    setTouchEnabled(true);
}

Slider* Slider::create() {
    return autoreleasedIfInitialised(new (std::nothrow) Slider(),
                                     [](Slider* slider) { return slider->init(); });
}

std::string Slider::getDescription() const {
    return "Slider";
}

void Slider::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    _progressBarRenderer = Scale9Sprite::create();
    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallDisabledRenderer = Sprite::create();
    // The ball is a plain node holding the three state pictures, so moving it once moves whichever
    // picture is visible.
    _slidBallRenderer = Node::create();
    if (!_barRenderer || !_progressBarRenderer || !_slidBallNormalRenderer || !_slidBallPressedRenderer ||
        !_slidBallDisabledRenderer || !_slidBallRenderer) {
        return;
    }
    _barRenderer->setScale9Enabled(false);
    _progressBarRenderer->setScale9Enabled(false);
    // Anchored at the middle of its left edge, the progress picture grows to the right when
    // setPercent widens it.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, kBarRendererZ, kRendererTag);
    addProtectedChild(_progressBarRenderer, kBarRendererZ, kRendererTag);

    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    // Colour and opacity given to the ball node have to pass on to the pictures inside it.
    _slidBallRenderer->setCascadeColorEnabled(true);
    _slidBallRenderer->setCascadeOpacityEnabled(true);
    addProtectedChild(_slidBallRenderer, kBallRendererZ, kRendererTag);
}

// --- pictures ----------------------------------------------------------------

void Slider::loadBarTexture(const std::string& fileName, TextureResType resType) {
    _textureFile = fileName;
    _barTexType = resType;
    if (fileName.empty()) {
        _barRenderer->resetRender();
    } else {
        setPicture(_barRenderer, fileName, resType);
    }
    adoptPictureSize(this, &_customSize, _barRenderer->getContentSize());
    setupBarTexture();
}

// Must follow any change of the bar picture, by loading or copying. It records the picture's size
// and rectangle, which later serve as the base for scaling and for nine-slicing, and marks both
// renderers for refitting because the slider's size may change with the picture.
void Slider::setupBarTexture() {
    updateChildrenDisplayedRGBA();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
    _barTextureSize = _barRenderer->getContentSize();
    _originalBarRect = _barRenderer->getTextureRect();
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType resType) {
    _progressBarTextureFile = fileName;
    _progressBarTexType = resType;
    if (fileName.empty()) {
        _progressBarRenderer->resetRender();
    } else {
        setPicture(_progressBarRenderer, fileName, resType);
    }
    setupProgressBarTexture();
}

// Records the whole picture before setPercent cuts it; later cuts are measured from this width, so
// they do not add up. The slider's size is left alone, as the bar picture alone determines it.
void Slider::setupProgressBarTexture() {
    updateChildrenDisplayedRGBA();
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _originalProgressBarRect = _progressBarRenderer->getTextureRect();
    _progressBarRendererDirty = true;
}

// Common path for the three ball pictures: the references pick which file name and type members to
// update. An empty name turns the sprite back into a blank one.
void Slider::loadBallTexture(Sprite* sprite, std::string& fileName, TextureResType& storedType,
                             const std::string& name, TextureResType resType) {
    fileName = name;
    storedType = resType;
    if (name.empty()) {
        sprite->init();
    } else {
        setPicture(sprite, name, resType);
    }
    updateChildrenDisplayedRGBA();
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType resType) {
    loadBallTexture(_slidBallNormalRenderer, _slidBallNormalTextureFile, _ballNTexType, normal, resType);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType resType) {
    // Decides the pressed look: without a picture of its own, the normal ball is enlarged instead.
    _isSliderBallPressedTextureLoaded = !pressed.empty();
    loadBallTexture(_slidBallPressedRenderer, _slidBallPressedTextureFile, _ballPTexType, pressed, resType);
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType resType) {
    // Without a disabled picture, the normal ball is drawn gray instead.
    _isSliderBallDisabledTexturedLoaded = !disabled.empty();
    loadBallTexture(_slidBallDisabledRenderer, _slidBallDisabledTextureFile, _ballDTexType, disabled, resType);
}

// --- nine-slice ----------------------------------------------------------------

void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) {
        return;
    }
    // The flag has to change before setIgnoreSize is called, which refuses true while nine-slicing
    // is on; switching off could not restore a remembered true otherwise.
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(_scale9Enabled);
    _progressBarRenderer->setScale9Enabled(_scale9Enabled);
    if (_scale9Enabled) {
        // Nine-slicing needs a size of its own, so ignoring is turned off. setIgnoreSize also
        // overwrites _prevIgnoreSize, hence the earlier value is saved first and put back after: a
        // slider that ignored its size does so again once nine-slicing ends.
        const bool ignoreBefore = _ignoreSize;
        setIgnoreSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        setIgnoreSize(_prevIgnoreSize);
    }
    // The insets may have been set while nine-slicing was off, when the setters only store them;
    // calling the setters again applies them now.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(_capInsetsProgressBarRenderer);
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::setIgnoreSize(bool ignore) {
    // A request to ignore the size is dropped while nine-slicing is on, and _prevIgnoreSize stays
    // as it was.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::setIgnoreSize(ignore);
    _prevIgnoreSize = ignore;
}

// Insets are limited to the picture and kept in either mode, but reach the renderer only while
// nine-slicing is on.
void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    _capInsetsBarRenderer = Helper::restrictCapInsetRect(capInsets, _barRenderer->getContentSize());
    if (!_scale9Enabled) {
        return;
    }
    _barRenderer->setTextureRect(_originalBarRect, _barRenderer->isTextureRectRotated(), _barTextureSize);
    _barRenderer->setCapInsets(_capInsetsBarRenderer);
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = Helper::restrictCapInsetRect(capInsets, _progressBarRenderer->getContentSize());
    if (!_scale9Enabled) {
        return;
    }
    // In plain mode setPercent leaves the renderer with a cut rectangle, so the whole picture is
    // put back before the insets are applied.
    _progressBarRenderer->setTextureRect(_originalProgressBarRect, _progressBarRenderer->isTextureRectRotated(),
                                         _progressBarTextureSize);
    _progressBarRenderer->setCapInsets(_capInsetsProgressBarRenderer);
}

// --- percent -------------------------------------------------------------------

void Slider::setPercent(int percent) {
    _percent = std::min(_maxPercent, std::max(0, percent));
    const float ratio = static_cast<float>(static_cast<double>(_percent) / static_cast<double>(_maxPercent));
    const float dis = _barLength * ratio;
    _slidBallRenderer->setPosition(Vec2(dis, _contentSize.height / 2.0f));
    // A nine-slice picture is resized to end at the ball.
    if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(Size(dis, _contentSize.height));
    } else {
        // Cut the picture, do not squeeze it.
        Rect rect = _progressBarRenderer->getTextureRect();
        // A plain picture 200 wide is cut to 50 at a ratio of 0.25; on a slider 300 wide its x
        // scale is 1.5, so it is drawn 75 wide and ends at the ball.
        rect.size.width = _progressBarTextureSize.width * ratio;
        _progressBarRenderer->setTextureRect(rect, _progressBarRenderer->isTextureRectRotated(), rect.size);
    }
}

// Converts a screen point to a percent along the bar, rounding toward zero: x = 100 on a bar 300
// long with _maxPercent 100 gives 33. The result may lie outside the range when the finger is
// beyond an end; setPercent clamps it.
int Slider::getPercentWithBallPos(const Vec2& point) const {
    Vec3 p;
    // Called only for the point in slider space. Its result is ignored because a dragging finger
    // may have left the ball and the bar.
    hitTest(point, _hittedByCamera, &p);
    // The length stays zero until the bar has been fitted to a size with some width, and dividing
    // by it must be avoided.
    if (_barLength <= 0.0f) {
        return 0;
    }
    return static_cast<int>(p.x / _barLength * static_cast<float>(_maxPercent));
}

void Slider::percentChangedEvent(EventType event) {
    (void)event;
    // The callback may remove the slider from its parent; the extra reference keeps the object
    // alive until the call returns.
    retain();
    // Every kind reaches the callback as 0.
    if (_eventCallback) {
        _eventCallback(this, static_cast<int>(EventType::ON_PERCENTAGE_CHANGED));
    }
    release();
}

// --- touches -------------------------------------------------------------------

bool Slider::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    // The point in the slider's own space, for callers that want it.
    if (p) {
        const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
        isScreenPointInRect(pt, camera, getWorldToNodeTransform(), rect, p);
    }
    // Either the ball or the bar accepts the touch, so pressing anywhere on the bar jumps the ball
    // there. The normal ball's rectangle counts even while another ball picture is shown.
    return hitsNode(_slidBallNormalRenderer, pt, camera) || hitsNode(_barRenderer, pt, camera);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    // The base class goes first, since _hitted and _touchBeganPosition are read right after.
    const bool pass = Widget::onTouchBegan(touch, event);
    if (_hitted) {
        setPercent(getPercentWithBallPos(_touchBeganPosition));
        percentChangedEvent(EventType::ON_SLIDEBALL_DOWN);
    }
    return pass;
}

// Does not call the base class. The callback runs on each move, even when the rounded percent has
// not changed.
void Slider::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    _touchMovePosition = touch->getLocation();
    setPercent(getPercentWithBallPos(_touchMovePosition));
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
}

// Leaves the percent where the last move put it and runs the callback twice, while a cancelled
// touch runs it once.
void Slider::onTouchEnded(Touch* touch, Event* event) {
    Widget::onTouchEnded(touch, event);
    percentChangedEvent(EventType::ON_PERCENTAGE_CHANGED);
    percentChangedEvent(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    Widget::onTouchCancelled(touch, event);
    percentChangedEvent(EventType::ON_SLIDEBALL_CANCEL);
}

// --- sizes ---------------------------------------------------------------------

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

// The order matters: fitting the bar updates _barLength, which the progress step uses through
// setPercent.
void Slider::adaptRenderers() {
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

Node* Slider::getVirtualRenderer() {
    return _barRenderer;
}

Size Slider::getVirtualRendererSize() const {
    return _barRenderer ? _barRenderer->getContentSize() : Size::ZERO;
}

// Sets the bar's length to the slider's width in every mode; the modes differ in how the picture
// fills it. Nine-slice and unified sizes resize the renderer, an ignored size shows the picture
// unscaled, and otherwise it is stretched: a 200 by 10 picture on a 300 by 20 slider gets scales
// 1.5 and 2.
void Slider::barRendererScaleChangedWithSize() {
    if (_unifySize) {
        _barLength = _contentSize.width;
        _barRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
        _barLength = _contentSize.width;
    } else {
        _barLength = _contentSize.width;
        if (_scale9Enabled) {
            // An empty picture has no size to divide by, so it gets the neutral scale.
            _barRenderer->setPreferredSize(_contentSize);
        } else if (_barTextureSize.width <= 0.0f || _barTextureSize.height <= 0.0f) {
            _barRenderer->setScale(1.0f);
        } else {
            _barRenderer->setScaleX(_contentSize.width / _barTextureSize.width);
            _barRenderer->setScaleY(_contentSize.height / _barTextureSize.height);
        }
    }
    _barRenderer->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    // The ball and progress were placed for the old length and height, so the same percent is
    // applied again.
    setPercent(_percent);
}

// Fits the progress picture as if the slider were full; the percent is applied as the last step.
void Slider::progressBarRendererScaleChangedWithSize() {
    if (_unifySize) {
        _progressBarRenderer->setPreferredSize(_contentSize);
    } else if (_ignoreSize) {
        if (!_scale9Enabled) {
            // A picture with no width or height keeps its scale.
            if (_progressBarTextureSize.width <= 0.0f || _progressBarTextureSize.height <= 0.0f) {
                _progressBarRenderer->setScale(1.0f);
            } else {
                _progressBarRenderer->setScaleX(_contentSize.width / _progressBarTextureSize.width);
                _progressBarRenderer->setScaleY(_contentSize.height / _progressBarTextureSize.height);
            }
        }
    } else if (_scale9Enabled) {
        _progressBarRenderer->setPreferredSize(_contentSize);
        _progressBarRenderer->setScale(1.0f);
    } else {
        if (_progressBarTextureSize.width <= 0.0f || _progressBarTextureSize.height <= 0.0f) {
            _progressBarRenderer->setScale(1.0f);
            return;
        }
        _progressBarRenderer->setScaleX(_contentSize.width / _progressBarTextureSize.width);
        _progressBarRenderer->setScaleY(_contentSize.height / _progressBarTextureSize.height);
    }
    // Matches the left-middle anchor, so the picture starts exactly at the slider's left edge.
    _progressBarRenderer->setPosition(Vec2(0.0f, _contentSize.height / 2.0f));
    // The branches above may have given the renderer the full size, so it has to be cut back to
    // the current percent.
    setPercent(_percent);
}

// --- looks -----------------------------------------------------------------------

void Slider::onPressStateChangedToNormal() {
    _slidBallNormalRenderer->setVisible(true);
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer->setVisible(false);
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState(_slidBallNormalRenderer->getTexture()));
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
}

void Slider::onPressStateChangedToPressed() {
    _slidBallNormalRenderer->setGLProgramState(getNormalGLProgramState(_slidBallNormalRenderer->getTexture()));
    if (!_isSliderBallPressedTextureLoaded) {
        // The zoom is added to the stored scales, not to the current one, so repeated presses do
        // not grow the ball further: scale 1 with a zoom of 0.1 gives 1.1 each time.
        _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX + _zoomScale,
                                          _sliderBallNormalTextureScaleY + _zoomScale);
    } else {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallPressedRenderer->setVisible(true);
        _slidBallDisabledRenderer->setVisible(false);
    }
}

void Slider::onPressStateChangedToDisabled() {
    if (!_isSliderBallDisabledTexturedLoaded) {
        _slidBallNormalRenderer->setGLProgramState(getGrayGLProgramState(_slidBallNormalRenderer->getTexture()));
        _slidBallNormalRenderer->setVisible(true);
    } else {
        _slidBallNormalRenderer->setVisible(false);
        _slidBallDisabledRenderer->setVisible(true);
    }
    // The ball may have been enlarged by a press when it was disabled, so its scale is reset here
    // too.
    _slidBallNormalRenderer->setScale(_sliderBallNormalTextureScaleX, _sliderBallNormalTextureScaleY);
    _slidBallPressedRenderer->setVisible(false);
}

// --- copying -------------------------------------------------------------------

Widget* Slider::createCloneInstance() {
    return Slider::create();
}

void Slider::copySpecialProperties(Widget* widget) {
    // A widget of another type leaves this slider untouched.
    auto* slider = dynamic_cast<Slider*>(widget);
    if (!slider) {
        return;
    }
    _prevIgnoreSize = slider->_prevIgnoreSize;
    setScale9Enabled(slider->_scale9Enabled);
    slider->_barRenderer->copyTo(_barRenderer);
    // The picture was copied straight into the renderer, past loadBarTexture, so its size and
    // rectangle must be recorded here.
    setupBarTexture();
    slider->_progressBarRenderer->copyTo(_progressBarRenderer);
    setupProgressBarTexture();
    for (auto pair : {std::make_pair(_slidBallNormalRenderer, slider->_slidBallNormalRenderer),
                      std::make_pair(_slidBallPressedRenderer, slider->_slidBallPressedRenderer),
                      std::make_pair(_slidBallDisabledRenderer, slider->_slidBallDisabledRenderer)}) {
        pair.first->setSpriteFrame(pair.second->getSpriteFrame());
        updateChildrenDisplayedRGBA();
    }
    setPercent(slider->getPercent());
    _maxPercent = slider->_maxPercent;
    // These flags travel with the ball pictures; without them the copy would zoom or gray the
    // normal ball instead of showing its own pressed or disabled picture.
    _isSliderBallPressedTextureLoaded = slider->_isSliderBallPressedTextureLoaded;
    _isSliderBallDisabledTexturedLoaded = slider->_isSliderBallDisabledTexturedLoaded;
    // The copy gets its own function object, but anything captured by pointer or reference is
    // shared with the model.
    _eventCallback = slider->_eventCallback;
}

} // namespace ui
} // namespace engine
