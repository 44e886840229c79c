#pragma once

// Key frames of editor timelines: one keyed value of one node property at
// one frame index. A track (Timeline.h) decides which key frame is current,
// enters it (its value is set on the node) and applies the eased percent
// towards the next key frame. Frames hold their node, track and action as
// plain back pointers, never retained.
// Depends on the scene row (nodes, sprites) and the actions row (tweens).

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Node;
class Sprite;
} // namespace engine

namespace editor {
namespace timeline {

class Timeline;
class ActionTimeline;

// An inner-action key frame's animation name standing for the whole nested
// timeline. Kept word for word: editor files store it.
extern const char* const WholeTimelineAnimationName;

class Frame : public engine::Ref {
public:
    ~Frame() override;

    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    virtual void setNode(engine::Node* node) { _node = node; }
    virtual engine::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    virtual void setTweenType(const int& tweenType) { _tweenType = tweenType; }
    virtual int getTweenType() const { return _tweenType; }
    virtual void setEasingParams(const std::vector<float>& easingParams) { _easingParams = easingParams; }
    virtual const std::vector<float>& getEasingParams() const { return _easingParams; }
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // Sets the value on the node; an interpolating kind with tween set also
    // records the difference to nextFrame.
    virtual void onEnter(Frame* nextFrame, int currentFrameIndex) = 0;
    // The linear percent of the current span, eased by the tween type.
    virtual void apply(float percent);
    virtual Frame* clone() = 0;

protected:
    Frame() = default;

    virtual void onApply(float percent) { (void)percent; }
    virtual float tweenPercent(float percent);
    virtual void emitEvent();
    virtual void cloneProperty(Frame* frame);

    unsigned int _frameIndex = 0;
    bool _tween = true;
    bool _enterWhenPassed = false;
    int _tweenType = 0;
    std::vector<float> _easingParams;
    Timeline* _timeline = nullptr;
    engine::Node* _node = nullptr;
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

protected:
    bool _visible = true;
};

class TextureFrame : public Frame {
public:
    static TextureFrame* create();

    void setNode(engine::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    // A sprite-frame name, or the full path of an image file inside the
    // resource folders (the loaders only ever store such names).
    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

protected:
    engine::Sprite* _sprite = nullptr;
    std::string _textureName;
};

// Two angles and their differences to the next key frame; only the rotation
// form below is ever made.
class SkewFrame : public Frame {
public:
    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewY() const { return _skewY; }

protected:
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    float _betweenSkewX = 0.0f;
    float _betweenSkewY = 0.0f;
};

class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setPosition(const engine::Vec2& position) { _position = position; }
    const engine::Vec2& getPosition() const { return _position; }
    void setX(float x) { _position.x = x; }
    void setY(float y) { _position.y = y; }
    float getX() const { return _position.x; }
    float getY() const { return _position.y; }

protected:
    void onApply(float percent) override;

    engine::Vec2 _position;
    float _betweenX = 0.0f;
    float _betweenY = 0.0f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setScale(float scale) {
        _scaleX = scale;
        _scaleY = scale;
    }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

protected:
    void onApply(float percent) override;

    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _betweenScaleX = 0.0f;
    float _betweenScaleY = 0.0f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setAnchorPoint(const engine::Vec2& point) { _anchorPoint = point; }
    const engine::Vec2& getAnchorPoint() const { return _anchorPoint; }

protected:
    void onApply(float percent) override;

    engine::Vec2 _betweenAnchorPoint;
    engine::Vec2 _anchorPoint{0.5f, 0.5f};
};

enum InnerActionType { Loop = 0, Once = 1, SingleFrame = 2 };

// Drives the timeline action running on its node under the node's tag (a
// nested project node's own animation).
class InnerActionFrame : public Frame {
public:
    static InnerActionFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setInnerActionType(int type) { _innerActionType = type; }
    int getInnerActionType() const { return _innerActionType; }
    void setEnterWithName(bool enterWithName) { _enterWithName = enterWithName; }
    bool getEnterWithName() const { return _enterWithName; }
    void setSingleFrameIndex(int frameIndex) { _singleFrameIndex = frameIndex; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }
    // Stored only while the frame enters by name.
    void setAnimationName(const std::string& animationName);
    const std::string& getAnimationName() const { return _animationName; }
    // Stored only while the frame enters by range.
    void setStartFrameIndex(int frameIndex);
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int frameIndex);
    int getEndFrameIndex() const { return _endFrameIndex; }

protected:
    int _innerActionType = SingleFrame;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setColor(const engine::Color3B& color) { _color = color; }
    const engine::Color3B& getColor() const { return _color; }

protected:
    void onApply(float percent) override;

    engine::Color3B _color{255, 255, 255};
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

protected:
    void onApply(float percent) override;

    uint8_t _alpha = 255;
    int _betweenAlpha = 0;
};

// Hands itself to the timeline action's frame-event callback when entered
// inside the playing range.
class EventFrame : public Frame {
public:
    static EventFrame* create();

    void setNode(engine::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }

protected:
    EventFrame() { _enterWhenPassed = true; }

    std::string _event;
    ActionTimeline* _action = nullptr;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }

protected:
    int _zOrder = 0;
};

class BlendFuncFrame : public Frame {
public:
    static BlendFuncFrame* create();

    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setBlendFunc(const engine::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const engine::BlendFunc& getBlendFunc() const { return _blendFunc; }

protected:
    engine::BlendFunc _blendFunc{1, 0x0303};
};

} // namespace timeline
} // namespace editor
