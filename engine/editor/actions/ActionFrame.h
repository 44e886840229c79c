#pragma once

// Key frames of the editor's older UI export: one property value (position,
// scale pair, rotation, opacity or tint) at a frame index, with an easing
// curve. A frame turns itself into an engine action that takes a widget from
// wherever it is to the frame's value, wrapped in its easing.
// Depends on the actions row (interval and ease actions).

#include "engine/actions/ActionEase.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec2.h"

#include <vector>

namespace editor {

// The quartic ease-out the action library lacks: rate 1 - (t - 1)^4.
class EaseQuarticActionOut : public engine::ActionEase {
public:
    // Null when action is null.
    static EaseQuarticActionOut* create(engine::ActionInterval* action);
    EaseQuarticActionOut* clone() const override;
    engine::ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionOut() = default;
};

class ActionFrame : public engine::Ref {
public:
    // The kinds, numbered as the node's frame lists are ordered.
    enum Kind { Move = 0, Scale = 1, Rotation = 2, Tint = 3, Fade = 4, KindCount = 5 };

    ActionFrame() = default;
    ~ActionFrame() override = default;

    // The action reaching the frame's value in duration seconds, eased; the
    // base class has none (a log line and null).
    virtual engine::ActionInterval* getAction(float duration);
    // The same knowing the frame before (only rotations use it).
    virtual engine::ActionInterval* getAction(float duration, ActionFrame* previousFrame);
    // Replaces the parameters of the custom curve.
    virtual void setEasingParameters(const std::vector<float>& parameters);
    // The action wrapped by the easing type; null stays null, and unknown
    // types (or a custom curve with fewer than four parameters) leave it as
    // it is.
    virtual engine::ActionInterval* wrapWithEasing(engine::ActionInterval* action);

    int getFrameKind() const { return _frameKind; }
    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }
    const std::vector<float>& getEasingParameters() const { return _easingParameters; }

protected:
    explicit ActionFrame(int kind) : _frameKind(kind) {}

    int _frameKind = -1;
    int _frameIndex = 0;
    int _easingType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    ActionMoveFrame() : ActionFrame(Move) {}
    void setPosition(const engine::Vec2& position) { _position = position; }
    const engine::Vec2& getPosition() const { return _position; }
    engine::ActionInterval* getAction(float duration) override;

private:
    engine::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    ActionScaleFrame() : ActionFrame(Scale) {}
    void setScaleX(float scale) { _scaleX = scale; }
    void setScaleY(float scale) { _scaleY = scale; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    engine::ActionInterval* getAction(float duration) override;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame {
public:
    ActionRotationFrame() : ActionFrame(Rotation) {}
    void setRotation(float degrees) { _rotation = degrees; }
    float getRotation() const { return _rotation; }
    engine::ActionInterval* getAction(float duration) override;
    // After another rotation frame: a rotation by the difference.
    engine::ActionInterval* getAction(float duration, ActionFrame* previousFrame) override;

private:
    float _rotation = 0.0f;
};

class ActionFadeFrame : public ActionFrame {
public:
    ActionFadeFrame() : ActionFrame(Fade) {}
    void setOpacity(int opacity) { _opacity = float(opacity); }
    float getOpacity() const { return _opacity; }
    // A fade to the opacity taken as an 8-bit value (300 fades to 44).
    engine::ActionInterval* getAction(float duration) override;

private:
    float _opacity = 255.0f;
};

class ActionTintFrame : public ActionFrame {
public:
    ActionTintFrame() : ActionFrame(Tint) {}
    void setColor(const engine::Color3B& color) { _color = color; }
    const engine::Color3B& getColor() const { return _color; }
    engine::ActionInterval* getAction(float duration) override;

private:
    engine::Color3B _color = engine::Color3B(255, 255, 255);
};

} // namespace editor
