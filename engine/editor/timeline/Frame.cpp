/*
 * Implements the key frames of a timeline, each holding one kind of node property. Entering a
 * frame writes its value to the bound node and, when tweening, stores the difference to the next
 * frame. Applying it then eases the elapsed fraction and writes start plus difference times
 * fraction, so a frame must be entered before it is applied. Event and inner-action frames reach
 * out to a timeline action instead of setting a property. A clone carries the frame's values and
 * easing but no node or timeline.
 */
#include "engine/editor/timeline/Frame.h"

#include "engine/actions/Tween.h"
#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/editor/timeline/Timeline.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cmath>
#include <new>

namespace editor {
namespace timeline {

// As the name in an inner-action frame, this selects the nested timeline's whole duration. It is
// compared before the clips are searched, so a clip of the same name is not reached from there.
const char* const WholeTimelineAnimationName = "-- ALL --";

namespace {

template <class T> T* createFrame() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) T(), [](T*) { return true; });
}

// Colour and alpha results wrap through their low 8 bits: an easing curve
// that overshoots is not clamped. Taken modulo 256 on the float, since a
// damaged file's values may lie past int's range (or be no number at all,
// which gives 0).
uint8_t lowByte(float value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // Truncates before wrapping: 300.7 becomes 300 and then 44. For a negative value fmod keeps
    // the sign, so -10 stays -10 until 256 is added, which gives 246.
    double wrapped = std::fmod(std::trunc(double(value)), 256.0);
    if (wrapped < 0) {
        wrapped += 256.0;
    }
    return uint8_t(wrapped);
}

} // namespace

Frame::~Frame() = default;

// A frame without tween keeps what onEnter wrote. Since this returns first, differences left over
// from an earlier tween are never used.
void Frame::apply(float percent) {
    if (!_tween) {
        return;
    }
    // Types 0 and 10000 skip the easing and pass the fraction on as it is.
    if (_tweenType != 0 && _tweenType != 10000) {
        percent = tweenPercent(percent);
    }
    onApply(percent);
}

float Frame::tweenPercent(float percent) {
    // The custom curve reads four x, y control points: fewer than that
    // cannot make a curve, so such a frame eases linearly.
    if (_tweenType == -1 && !_easingParams.empty() && _easingParams.size() < 8) {
        return percent;
    }
    // An empty parameter list is passed as null, not as a pointer to no data. With type -1, six
    // parameters have already returned above as linear, while eight reach the curve.
    return engine::tweenfunc::tweenTo(percent, _tweenType, _easingParams.empty() ? nullptr : _easingParams.data());
}

// Does nothing until the frame belongs to a timeline that has an action, which holds the event
// callback.
void Frame::emitEvent() {
    if (_timeline) {
        if (ActionTimeline* action = _timeline->getActionTimeline()) {
            action->emitFrameEvent(this);
        }
    }
}

// Copies only what all frames share. The stored differences stay behind too, because the clone
// works them out when it is entered.
void Frame::cloneProperty(Frame* frame) {
    _frameIndex = frame->getFrameIndex();
    _tween = frame->isTween();
    _tweenType = frame->getTweenType();
    setEasingParams(frame->getEasingParams());
}

// --- visible -----------------------------------------------------------

VisibleFrame* VisibleFrame::create() {
    return createFrame<VisibleFrame>();
}

void VisibleFrame::onEnter(Frame*, int) {
    // On a bone this reaches BoneNode::setVisible, which also tells the root skeleton when the
    // value really changes.
    if (_node) {
        _node->setVisible(_visible);
    }
}

Frame* VisibleFrame::clone() {
    VisibleFrame* frame = create();
    if (frame) {
        frame->setVisible(_visible);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- texture -----------------------------------------------------------

TextureFrame* TextureFrame::create() {
    return createFrame<TextureFrame>();
}

void TextureFrame::setNode(engine::Node* node) {
    Frame::setNode(node);
    // Cast once here rather than at each entry. It is null for a node that is no sprite, and
    // onEnter then does nothing.
    _sprite = dynamic_cast<engine::Sprite*>(node);
}

void TextureFrame::onEnter(Frame*, int) {
    if (!_sprite) {
        return;
    }
    // Changing the image never changes how the sprite blends.
    const engine::BlendFunc blend = _sprite->getBlendFunc();
    // The name is looked up among the loaded sprite frames first and is used as a texture name
    // only when none matches.
    if (engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName)) {
        _sprite->setSpriteFrame(frame);
    } else {
        _sprite->setTexture(_textureName);
    }
    if (_sprite->getBlendFunc() != blend) {
        _sprite->setBlendFunc(blend);
    }
}

Frame* TextureFrame::clone() {
    TextureFrame* frame = create();
    if (frame) {
        frame->setTextureName(_textureName);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- rotation ----------------------------------------------------------

RotationSkewFrame* RotationSkewFrame::create() {
    return createFrame<RotationSkewFrame>();
}

// With tween on, nextFrame must be a valid SkewFrame, since the cast is unchecked. Without tween
// it is not touched.
void RotationSkewFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    if (_tween) {
        auto* next = static_cast<SkewFrame*>(nextFrame);
        // A plain difference, with no search for the shorter way round: from 350 to 10 it is -340,
        // so halfway the node stands at 180.
        _betweenSkewX = next->getSkewX() - _skewX;
        _betweenSkewY = next->getSkewY() - _skewY;
    }
}

void RotationSkewFrame::onApply(float percent) {
    // With no difference on either axis, onEnter has already set the final value and the node is
    // left alone.
    if (!_node || (_betweenSkewX == 0.0f && _betweenSkewY == 0.0f)) {
        return;
    }
    _node->setRotationSkewX(_skewX + _betweenSkewX * percent);
    _node->setRotationSkewY(_skewY + _betweenSkewY * percent);
}

Frame* RotationSkewFrame::clone() {
    RotationSkewFrame* frame = create();
    if (frame) {
        frame->setSkewX(_skewX);
        frame->setSkewY(_skewY);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- position ----------------------------------------------------------

PositionFrame* PositionFrame::create() {
    return createFrame<PositionFrame>();
}

// Sets the key position at once, so the node is right even when no apply follows. With tween on,
// nextFrame must be a PositionFrame.
void PositionFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setPosition(_position);
    if (_tween) {
        auto* next = static_cast<PositionFrame*>(nextFrame);
        _betweenX = next->_position.x - _position.x;
        _betweenY = next->_position.y - _position.y;
    }
}

void PositionFrame::onApply(float percent) {
    if (!_node || (_betweenX == 0.0f && _betweenY == 0.0f)) {
        return;
    }
    // Always computed from the key position, never from the node's current one, so steps do not
    // add up errors. From x 10 to x 30, a fraction of 0.25 gives 15.
    _node->setPosition(engine::Vec2(_betweenX * percent + _position.x, _betweenY * percent + _position.y));
}

Frame* PositionFrame::clone() {
    PositionFrame* frame = create();
    if (frame) {
        frame->setPosition(_position);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- scale -------------------------------------------------------------

ScaleFrame* ScaleFrame::create() {
    return createFrame<ScaleFrame>();
}

void ScaleFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    // Each axis keeps its own difference, so one can stay fixed while the other changes. Here
    // nextFrame must be a ScaleFrame.
    if (_tween) {
        auto* next = static_cast<ScaleFrame*>(nextFrame);
        _betweenScaleX = next->_scaleX - _scaleX;
        _betweenScaleY = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::onApply(float percent) {
    if (!_node || (_betweenScaleX == 0.0f && _betweenScaleY == 0.0f)) {
        return;
    }
    _node->setScaleX(_scaleX + _betweenScaleX * percent);
    _node->setScaleY(_scaleY + _betweenScaleY * percent);
}

Frame* ScaleFrame::clone() {
    ScaleFrame* frame = create();
    if (frame) {
        frame->setScaleX(_scaleX);
        frame->setScaleY(_scaleY);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- anchor point ------------------------------------------------------

AnchorPointFrame* AnchorPointFrame::create() {
    return createFrame<AnchorPointFrame>();
}

void AnchorPointFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    if (_tween) {
        // The cast is unchecked, so nextFrame must be an AnchorPointFrame whenever tween is on.
        _betweenAnchorPoint = static_cast<AnchorPointFrame*>(nextFrame)->_anchorPoint - _anchorPoint;
    }
    _node->setAnchorPoint(_anchorPoint);
}

void AnchorPointFrame::onApply(float percent) {
    if (!_node || (_betweenAnchorPoint.x == 0.0f && _betweenAnchorPoint.y == 0.0f)) {
        return;
    }
    // On a bone each such step also rebuilds the rack, because its corners hang on the anchor.
    _node->setAnchorPoint(_betweenAnchorPoint * percent + _anchorPoint);
}

Frame* AnchorPointFrame::clone() {
    AnchorPointFrame* frame = create();
    if (frame) {
        frame->setAnchorPoint(_anchorPoint);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- inner action ------------------------------------------------------

InnerActionFrame* InnerActionFrame::create() {
    return createFrame<InnerActionFrame>();
}

// Ignored unless entering by name is switched on, while the two index setters below are ignored
// once it is. The mode therefore has to be set before the values.
void InnerActionFrame::setAnimationName(const std::string& animationName) {
    if (_enterWithName) {
        _animationName = animationName;
    }
}

void InnerActionFrame::setStartFrameIndex(int frameIndex) {
    if (!_enterWithName) {
        _startFrameIndex = frameIndex;
    }
}

void InnerActionFrame::setEndFrameIndex(int frameIndex) {
    if (!_enterWithName) {
        _endFrameIndex = frameIndex;
    }
}

void InnerActionFrame::onEnter(Frame*, int) {
    if (!_node) {
        return;
    }
    // Only a timeline action can be driven: another action that happens to
    // carry the node's tag is left alone.
    auto* inner = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (!inner) {
        return;
    }
    // A single frame stops the nested timeline there; the range and the clip name play no part.
    if (_innerActionType == SingleFrame) {
        inner->pauseAtFrame(_singleFrameIndex);
        return;
    }
    // These stored indexes also serve as the fallback when the name matches no clip.
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    if (_enterWithName) {
        if (_animationName == WholeTimelineAnimationName) {
            start = 0;
            end = inner->getDuration();
        } else if (const AnimationClip* clip = inner->getAnimationClip(_animationName)) {
            start = clip->startIndex;
            end = clip->endIndex;
        }
    }
    // A nested range longer than what is left of the outer timeline after
    // this key frame is cut to fit.
    ActionTimeline* outer = _timeline ? _timeline->getActionTimeline() : nullptr;
    if (outer) {
        const int duration = outer->getDuration();
        // Compares the nested length with the frames left. With an outer duration of 60, this key
        // at 40 and a nested range of 0 to 50, the sum is -30, so the end becomes 0 + 60 - 40 =
        // 20.
        if ((start - end) + (duration - int(_frameIndex)) < 0) {
            end = start + duration - int(_frameIndex);
        }
    }
    if (_innerActionType == Loop) {
        inner->playFrameRange(start, end, true);
    } else if (_innerActionType == Once) {
        inner->playFrameRange(start, end, false);
    }
}

Frame* InnerActionFrame::clone() {
    InnerActionFrame* frame = create();
    if (frame) {
        frame->setInnerActionType(_innerActionType);
        frame->setSingleFrameIndex(_singleFrameIndex);
        // The mode is switched on before the name is set, or the clone's setter would drop the
        // name. In the other branch the clone has to be in index mode, as the index setters
        // require.
        if (_enterWithName) {
            frame->setEnterWithName(true);
            frame->setAnimationName(_animationName);
        } else {
            frame->setStartFrameIndex(_startFrameIndex);
            frame->setEndFrameIndex(_endFrameIndex);
        }
        frame->cloneProperty(this);
    }
    return frame;
}

// --- colour ------------------------------------------------------------

ColorFrame* ColorFrame::create() {
    return createFrame<ColorFrame>();
}

void ColorFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setColor(_color);
    if (_tween) {
        const engine::Color3B& next = static_cast<ColorFrame*>(nextFrame)->_color;
        // Kept as signed ints, because a channel may fall: from 200 to 50 the difference is -150,
        // and halfway the channel is 125.
        _betweenRed = int(next.r) - int(_color.r);
        _betweenGreen = int(next.g) - int(_color.g);
        _betweenBlue = int(next.b) - int(_color.b);
    }
}

void ColorFrame::onApply(float percent) {
    if (!_node || (_betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0)) {
        return;
    }
    engine::Color3B color;
    // An easing past 1 wraps around: from 200 to 250 at 1.2 the sum is 260, which is stored as 4.
    color.r = lowByte(float(_betweenRed) * percent + float(_color.r));
    color.g = lowByte(float(_betweenGreen) * percent + float(_color.g));
    color.b = lowByte(float(_betweenBlue) * percent + float(_color.b));
    _node->setColor(color);
}

Frame* ColorFrame::clone() {
    ColorFrame* frame = create();
    if (frame) {
        frame->setColor(_color);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- alpha -------------------------------------------------------------

AlphaFrame* AlphaFrame::create() {
    return createFrame<AlphaFrame>();
}

void AlphaFrame::onEnter(Frame* nextFrame, int) {
    if (!_node) {
        return;
    }
    _node->setOpacity(_alpha);
    if (_tween) {
        _betweenAlpha = int(static_cast<AlphaFrame*>(nextFrame)->_alpha) - int(_alpha);
    }
}

// Writes the opacity even when the difference is zero, unlike the colour frame, so each step sets
// the key's alpha again.
void AlphaFrame::onApply(float percent) {
    if (!_node) {
        return;
    }
    _node->setOpacity(lowByte(float(_betweenAlpha) * percent + float(_alpha)));
}

Frame* AlphaFrame::clone() {
    AlphaFrame* frame = create();
    if (frame) {
        frame->setAlpha(_alpha);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- event -------------------------------------------------------------

EventFrame* EventFrame::create() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) EventFrame(), [](EventFrame*) { return true; });
}

void EventFrame::setNode(engine::Node* node) {
    Frame::setNode(node);
    // Taken from the timeline at this moment, so the frame has to be in a timeline with an action
    // before its node is set; otherwise it stays silent.
    _action = _timeline ? _timeline->getActionTimeline() : nullptr;
}

// With a playing range of 0 to 60 and an event at 30, entering at frame 35 emits it and entering
// at frame 20 does not.
void EventFrame::onEnter(Frame*, int currentFrameIndex) {
    if (!_action) {
        return;
    }
    // Only inside the playing range, and never for a jump to a frame before
    // the event.
    const int index = int(_frameIndex);
    if (index < _action->getStartFrame() || index > _action->getEndFrame()) {
        return;
    }
    if (index <= currentFrameIndex) {
        emitEvent();
    }
}

Frame* EventFrame::clone() {
    EventFrame* frame = create();
    if (frame) {
        frame->setEvent(_event);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- z order -----------------------------------------------------------

ZOrderFrame* ZOrderFrame::create() {
    return createFrame<ZOrderFrame>();
}

void ZOrderFrame::onEnter(Frame*, int) {
    if (_node) {
        // On a bone this also marks the root skeleton's order as dirty, so its skins are drawn at
        // the new depth.
        _node->setLocalZOrder(_zOrder);
    }
}

Frame* ZOrderFrame::clone() {
    ZOrderFrame* frame = create();
    if (frame) {
        frame->setZOrder(_zOrder);
        frame->cloneProperty(this);
    }
    return frame;
}

// --- blend function ----------------------------------------------------

BlendFuncFrame* BlendFuncFrame::create() {
    return createFrame<BlendFuncFrame>();
}

void BlendFuncFrame::onEnter(Frame*, int) {
    // The cast gives null both for a missing node and for one that cannot blend, so no separate
    // check is needed. A bone passes the function on to its skins.
    if (auto* blending = dynamic_cast<engine::BlendProtocol*>(_node)) {
        blending->setBlendFunc(_blendFunc);
    }
}

Frame* BlendFuncFrame::clone() {
    BlendFuncFrame* frame = create();
    if (frame) {
        frame->setBlendFunc(_blendFunc);
        frame->cloneProperty(this);
    }
    return frame;
}

} // namespace timeline
} // namespace editor
