#pragma once

#include "engine/audio/linux/CDAudioTypes.h"
#include "engine/foundation/Ref.h"

#include <vector>

namespace engine {

// Maps progress 0..1 onto a value from start to end.
class CDFloatInterpolator : public Ref {
public:
    enum InterpolationType { CDInterpolationLinear = 0, CDInterpolationSmooth = 1, CDInterpolationExponential = 2 };

    CDFloatInterpolator(int type, float startVal, float endVal);

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

    // The end value from t = 1 on; 0 for an unknown type.
    float interpolate(float t) const;

private:
    float _start;
    float _end;
    int _interpolationType;
};

// Moves one property of a target from a start to an end value as a driver
// feeds it progress; at the end it can stop the target. The target is
// retained. This base class changes nothing: its subclasses name the
// property, and a target of another kind than theirs is left alone.
class CDPropertyModifier : public Ref {
public:
    CDPropertyModifier(Ref* target, int interpolationType, float startVal, float endVal);
    ~CDPropertyModifier() override;

    // Below 1, the interpolated value; from 1 on, the end value, then the
    // target is stopped when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator->interpolationType(); }
    void setInterpolationType(int type) { _interpolator->setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    Ref* target() const { return _target; }

protected:
    virtual void _setTargetProperty(float value);
    virtual float _getTargetProperty();
    virtual void _stopTarget();

    Ref* _target = nullptr;

private:
    CDFloatInterpolator* _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

// A modifier of the property that Property names (see the .cpp) on targets
// of Property::Target; a target of another kind is left alone.
template <class Property> class CDTargetPropertyModifier : public CDPropertyModifier {
public:
    using CDPropertyModifier::CDPropertyModifier;

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

struct CDSoundSourceGain;
struct CDSoundSourcePan;
struct CDSoundSourcePitch;
struct CDSoundEngineMasterGain;
struct CDLongAudioSourceVolume;

// A CDSoundSource's gain, pan or pitch; stopping stops the source.
using CDSoundSourceFader = CDTargetPropertyModifier<CDSoundSourceGain>;
using CDSoundSourcePanner = CDTargetPropertyModifier<CDSoundSourcePan>;
using CDSoundSourcePitchBender = CDTargetPropertyModifier<CDSoundSourcePitch>;
// A CDSoundEngine's master gain; stopping stops all its sounds.
using CDSoundEngineFader = CDTargetPropertyModifier<CDSoundEngineMasterGain>;
// A CDLongAudioSource's volume; stopping pauses the music.
using CDLongAudioSourceFader = CDTargetPropertyModifier<CDLongAudioSourceVolume>;

// Objects muted and enabled together. Members are retained; one added to
// the group takes the group's mute and enabled values at once.
class CDAudioInterruptTargetGroup : public Ref, public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;

    // The target must also be a Ref (every interruptible audio object is).
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    std::vector<CDAudioInterruptProtocol*> _children;
    bool _mute = false;
    bool _enabled = true;
};

} // namespace engine
