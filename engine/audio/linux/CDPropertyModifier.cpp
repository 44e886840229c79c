/*
 * Fades and bends audio properties over time, and switches groups of audio objects together. A
 * driver calls modify with its progress; CDPropertyModifier turns that into a value through its
 * CDFloatInterpolator and hands it to the virtual _setTargetProperty. CDTargetPropertyModifier
 * implements that hook for one property struct, which supplies the target type and its set, get
 * and stop calls. CDAudioInterruptTargetGroup is separate: it passes its mute and enabled values
 * on to its children.
 */
#include "engine/audio/linux/CDPropertyModifier.h"

#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/CDSoundEngine.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------------------
// CDFloatInterpolator

CDFloatInterpolator::CDFloatInterpolator(int type, float startVal, float endVal)
    : _start(startVal), _end(endVal), _interpolationType(type) {}

float CDFloatInterpolator::interpolate(float t) const {
    // Written as a negated comparison so that a NaN progress also lands on the end value.
    if (!(t < 1.0f)) return _end;
    switch (_interpolationType) {
    case CDInterpolationLinear: return _start + (_end - _start) * t;
    case CDInterpolationSmooth: {
        // The curve 3t² - 2t³ starts and ends with zero slope. From 0 to 1, t = 0.25 gives 0.0625
        // * 2.5 = 0.15625, and t = 0.5 gives 0.5.
        const double u = static_cast<double>(t) * t * (3.0 - 2.0 * t);
        return static_cast<float>(_start + (_end - _start) * u);
    }
    case CDInterpolationExponential:
        if (_end > _start) {
            // A rising value starts slowly: from 0 to 1, t = 0.5 gives 2^-5 - 0.001 = 0.03025. At
            // t = 0 the formula would give 0.00098 - 0.001, just below the start, hence the
            // special case.
            const float d = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            return _start + (_end - _start) * d;
        }
        // A falling value drops quickly at first: from 1 to 0, t = 0.5 already gives 0.03125.
        // Equal start and end values come here too and yield the start.
        return _start + (1.0f - std::pow(2.0f, -10.0f * t)) * (_end - _start);
    default: return 0.0f;
    }
}

// ---------------------------------------------------------------------------
// CDPropertyModifier

CDPropertyModifier::CDPropertyModifier(Ref* target, int interpolationType, float startVal, float endVal)
    : _interpolator(new CDFloatInterpolator(interpolationType, startVal, endVal)), _startValue(startVal),
      _endValue(endVal) {
    // A null target is accepted; the modifier then has nothing to act on.
    if (target) target->retain();
    _target = target;
}

CDPropertyModifier::~CDPropertyModifier() {
    if (_target) _target->release();
    _interpolator->release();
}

void CDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator->interpolate(t));
        return;
    }
    // The end value does not pass through the interpolator, so it is reached even with an unknown
    // interpolation type. It is set before the stop, and each further call with t of 1 or more
    // sets and stops again.
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

void CDPropertyModifier::setStartValue(float value) {
    // The value is kept here and in the interpolator; both must change together, or the getter and
    // the fade would disagree.
    _startValue = value;
    _interpolator->setStart(value);
}

void CDPropertyModifier::setEndValue(float value) {
    _endValue = value;
    _interpolator->setEnd(value);
}

void CDPropertyModifier::_setTargetProperty(float) {}
float CDPropertyModifier::_getTargetProperty() { return 0.0f; }
void CDPropertyModifier::_stopTarget() {}

// ---------------------------------------------------------------------------
// The properties

struct CDSoundSourceGain {
    using Target = CDSoundSource;
    static void set(Target* source, float value) { source->setGain(value); }
    static float get(Target* source) { return source->gain(); }
    static void stop(Target* source) { source->stop(); }
};

struct CDSoundSourcePan {
    using Target = CDSoundSource;
    static void set(Target* source, float value) { source->setPan(value); }
    static float get(Target* source) { return source->pan(); }
    static void stop(Target* source) { source->stop(); }
};

struct CDSoundSourcePitch {
    using Target = CDSoundSource;
    static void set(Target* source, float value) { source->setPitch(value); }
    static float get(Target* source) { return source->pitch(); }
    static void stop(Target* source) { source->stop(); }
};

struct CDSoundEngineMasterGain {
    using Target = CDSoundEngine;
    static void set(Target* engine, float value) { engine->setMasterGain(value); }
    static float get(Target* engine) { return engine->masterGain(); }
    static void stop(Target* engine) { engine->stopAllSounds(); }
};

struct CDLongAudioSourceVolume {
    using Target = CDLongAudioSource;
    static void set(Target* source, float value) { source->setVolume(value); }
    static float get(Target* source) { return source->volume(); }
    // Ending a music fade pauses instead of stopping, unlike the effect properties above.
    static void stop(Target* source) { source->pause(); }
};

template <class Property> void CDTargetPropertyModifier<Property>::_setTargetProperty(float value) {
    // The cast gives null for a null target as well as for one of another type, so both are
    // ignored.
    if (auto* target = dynamic_cast<typename Property::Target*>(_target)) Property::set(target, value);
}

template <class Property> float CDTargetPropertyModifier<Property>::_getTargetProperty() {
    auto* target = dynamic_cast<typename Property::Target*>(_target);
    return target ? Property::get(target) : 0.0f;
}

template <class Property> void CDTargetPropertyModifier<Property>::_stopTarget() {
    if (auto* target = dynamic_cast<typename Property::Target*>(_target)) Property::stop(target);
}

// The member bodies live in this .cpp, so other files can link only against the instantiations
// listed here. A new property needs its own line, besides its struct and the alias in the header.
template class CDTargetPropertyModifier<CDSoundSourceGain>;
template class CDTargetPropertyModifier<CDSoundSourcePan>;
template class CDTargetPropertyModifier<CDSoundSourcePitch>;
template class CDTargetPropertyModifier<CDSoundEngineMasterGain>;
template class CDTargetPropertyModifier<CDLongAudioSourceVolume>;

// ---------------------------------------------------------------------------
// CDAudioInterruptTargetGroup

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() {
    _children.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptProtocol* child : _children)
        if (auto* ref = dynamic_cast<Ref*>(child)) ref->release();
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    if (!target) return;
    // The group's state is pushed before the target joins, so it never sits in the list out of
    // step at the start. Adding a target twice stores and retains it twice.
    target->setMute(_mute);
    target->setEnabled(_enabled);
    if (auto* ref = dynamic_cast<Ref*>(target)) ref->retain();
    _children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    // Every entry of that very object goes.
    const auto removed = static_cast<size_t>(std::count(_children.begin(), _children.end(), target));
    if (removed == 0) return;
    // The entries go before the references do, because the last release may delete the target. One
    // reference is given back for each entry removed.
    _children.erase(std::remove(_children.begin(), _children.end(), target), _children.end());
    if (auto* ref = dynamic_cast<Ref*>(target))
        for (size_t i = 0; i < removed; ++i) ref->release();
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    // An unchanged value is not passed on, so a child that was muted or unmuted on its own keeps
    // its state until the group's value really changes.
    if (mute == _mute) return;
    _mute = mute;
    for (CDAudioInterruptProtocol* child : _children) child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (CDAudioInterruptProtocol* child : _children) child->setEnabled(enabled);
}

} // namespace engine
