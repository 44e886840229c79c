/*
 * Turns single key frames of an animation into engine actions. Each frame class creates the action
 * for its own property and passes it through wrapWithEasing, which picks the curve from the
 * frame's easing type. The form of getAction that takes the previous frame falls back to the plain
 * one, except for rotations, which turn by the difference. Value, easing type and parameters are
 * read when getAction runs, so they have to be set before it.
 */
#include "engine/editor/actions/ActionFrame.h"

#include "engine/actions/ActionInterval.h"
#include "engine/actions/Tween.h"
#include "engine/foundation/Log.h"

#include <new>

namespace editor {

EaseQuarticActionOut* EaseQuarticActionOut::create(engine::ActionInterval* action) {
    return finishCreate(new (std::nothrow) EaseQuarticActionOut(), action);
}

// The inner action is cloned as well, so that the copy does not share it with the original.
EaseQuarticActionOut* EaseQuarticActionOut::clone() const {
    return _inner != nullptr ? create(_inner->clone()) : nullptr;
}

// Played backwards, an ease-out is an ease-in over the reversed action: 1 - out(1 - t) is t^4,
// which at t = 0.5 gives 0.0625, the mirror of 0.9375.
engine::ActionEase* EaseQuarticActionOut::reverse() const {
    return _inner != nullptr ? engine::EaseQuarticActionIn::create(_inner->reverse()) : nullptr;
}

// Halfway through, at 0.5, the inner action is already at 1 - 0.0625 = 0.9375. _inner must be set.
void EaseQuarticActionOut::update(float time) {
    _inner->update(engine::tweenfunc::quartEaseOut(time));
}

engine::ActionInterval* ActionFrame::getAction(float) {
    // Kept word for word: the editor's own line.
    engine::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

// The inner call is virtual, so move, scale, tint and fade frames reach their own version. Those
// classes hide this overload by overriding the other, so call it through an ActionFrame pointer.
engine::ActionInterval* ActionFrame::getAction(float duration, ActionFrame*) {
    return getAction(duration);
}

void ActionFrame::setEasingParameters(const std::vector<float>& parameters) {
    _easingParameters = parameters;
}

// Callers must go on with the returned action, which may be a new wrapper around the one passed
// in.
engine::ActionInterval* ActionFrame::wrapWithEasing(engine::ActionInterval* action) {
    using namespace engine;
    if (!action) {
        return nullptr;
    }
    switch (_easingType) {
    case -1: {
        // The export's curve has four control values; with fewer it is linear.
        if (_easingParameters.size() < 4) {
            return action;
        }
        EaseBezierAction* bezier = EaseBezierAction::create(action);
        if (bezier) {
            bezier->setBezierParameters(_easingParameters[0], _easingParameters[1], _easingParameters[2],
                                        _easingParameters[3]);
        }
        return bezier;
    }
    // Types 1 to 30 run in threes: in, out, in-out. Type 11 is the second of the fourth family,
    // the quartic ease-out. Documents carry these numbers, so the order is fixed.
    case 1: return EaseSineIn::create(action);
    case 2: return EaseSineOut::create(action);
    case 3: return EaseSineInOut::create(action);
    case 4: return EaseQuadraticActionIn::create(action);
    case 5: return EaseQuadraticActionOut::create(action);
    case 6: return EaseQuadraticActionInOut::create(action);
    case 7: return EaseCubicActionIn::create(action);
    case 8: return EaseCubicActionOut::create(action);
    case 9: return EaseCubicActionInOut::create(action);
    case 10: return EaseQuarticActionIn::create(action);
    case 11: return EaseQuarticActionOut::create(action);
    case 12: return EaseQuarticActionInOut::create(action);
    case 13: return EaseQuinticActionIn::create(action);
    case 14: return EaseQuinticActionOut::create(action);
    case 15: return EaseQuinticActionInOut::create(action);
    case 16: return EaseExponentialIn::create(action);
    case 17: return EaseExponentialOut::create(action);
    case 18: return EaseExponentialInOut::create(action);
    case 19: return EaseCircleActionIn::create(action);
    case 20: return EaseCircleActionOut::create(action);
    case 21: return EaseCircleActionInOut::create(action);
    case 22: return EaseElasticIn::create(action, 0.3f);
    case 23: return EaseElasticOut::create(action, 0.3f);
    case 24: return EaseElasticInOut::create(action, 0.3f);
    case 25: return EaseBackIn::create(action);
    case 26: return EaseBackOut::create(action);
    case 27: return EaseBackInOut::create(action);
    case 28: return EaseBounceIn::create(action);
    case 29: return EaseBounceOut::create(action);
    case 30: return EaseBounceInOut::create(action);
    // Also takes type 0, the value a new frame starts with, which runs at an even rate.
    default: return action;
    }
}

engine::ActionInterval* ActionMoveFrame::getAction(float duration) {
    return wrapWithEasing(engine::MoveTo::create(duration, _position));
}

engine::ActionInterval* ActionScaleFrame::getAction(float duration) {
    return wrapWithEasing(engine::ScaleTo::create(duration, _scaleX, _scaleY));
}

engine::ActionInterval* ActionRotationFrame::getAction(float duration) {
    return wrapWithEasing(engine::RotateTo::create(duration, _rotation));
}

engine::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* previousFrame) {
    auto* previous = dynamic_cast<ActionRotationFrame*>(previousFrame);
    // The cast gives null for a missing frame as well as for one of another kind.
    if (!previous) {
        return getAction(duration);
    }
    // From 30 to 390 degrees this makes one full turn, and from 350 to 10 it turns back by 340. It
    // ends on the frame's angle only if the widget starts at the previous frame's.
    return wrapWithEasing(engine::RotateBy::create(duration, _rotation - previous->_rotation));
}

engine::ActionInterval* ActionFadeFrame::getAction(float duration) {
    // Going through int64_t makes out-of-range values wrap, so 256 becomes 0 and -1 becomes 255;
    // converting such a float straight to uint8_t would be undefined.
    return wrapWithEasing(engine::FadeTo::create(duration, uint8_t(int64_t(_opacity))));
}

engine::ActionInterval* ActionTintFrame::getAction(float duration) {
    return wrapWithEasing(engine::TintTo::create(duration, _color.r, _color.g, _color.b));
}

} // namespace editor
