/*
 * Decides how many particles an emitter asks for each frame and gives every new particle its
 * starting state. Settings are attributes owned by the emitter and sampled at the particle
 * system's elapsed time. notifyStart restores the starting state, prepare resolves what is
 * emitted, calculateRequestedParticles advances the timers and returns a count, and
 * initParticleForEmission fills in one particle. postUpdateEmitter records how far the emitter
 * moved, which makeParticleLocal adds to particles that must follow it. The enabled flag, the two
 * remaining times and the fractional remainder carry the cycle from frame to frame.
 */
#include "engine/scripted-particles/PSEmitter.h"

#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
constexpr double kPi = 3.14159265358979323846;
// The most particles one frame can ask for.
constexpr float kMostRequested = 65535.0f;

// The part of a count that can be emitted: never below 0 (a negative rate or
// remainder asks for nothing) and never beyond what 16 bits hold.
unsigned short boundedCount(float requested) {
    // Written as a negation so that NaN also gives 0, since every ordered comparison with it is
    // false. The upper bound matters because converting a float too large for 16 bits is
    // undefined: 70000 becomes 65535, and 3.9 becomes 3.
    if (!(requested > 0.0f)) {
        return 0;
    }
    return static_cast<unsigned short>(std::min(requested, kMostRequested));
}
} // namespace

Vec3 perpendicularVector(const Vec3& v) {
    static const float kSquareZero = 1e-06f * 1e-06f;
    Vec3 perpendicular;
    Vec3::cross(v, Vec3(1.0f, 0.0f, 0.0f), &perpendicular);
    // A vector along the x axis has no usable cross product with it, so y is tried instead.
    // Squared lengths are compared, so the limit is a length of one millionth.
    if (perpendicular.lengthSquared() < kSquareZero) {
        Vec3::cross(v, Vec3(0.0f, 1.0f, 0.0f), &perpendicular);
    }
    perpendicular.normalize();
    return perpendicular;
}

// Returns direction tilted by angle, in radians, towards a random side. The axis is first spun by
// a random turn about direction, then direction is rotated about that axis, so the results lie on
// a cone. The tilt equals angle only when up is perpendicular to direction; a zero up gets a
// perpendicular computed here.
Vec3 randomDeviantDirection(const Vec3& direction, float angle, const Vec3& up) {
    Vec3 axis = up == Vec3::ZERO ? perpendicularVector(direction) : up;
    const auto turn = static_cast<float>(static_cast<double>(cRandomFraction()) * kPi * 2.0);
    Quaternion about;
    Quaternion::createFromAxisAngle(direction, turn, &about);
    Mat4 rotation;
    Mat4::createRotation(about, &rotation);
    rotation.transformVector(&axis);
    Quaternion deviation;
    Quaternion::createFromAxisAngle(axis, angle, &deviation);
    Mat4::createRotation(deviation, &rotation);
    Vec3 result;
    rotation.transformVector(direction, &result);
    return result;
}

PSEmitter::PSEmitter()
    : _dynAngle(new PSDynamicAttributeFixed(20.0f)),
      _dynEmissionRate(new PSDynamicAttributeFixed(10.0f)),
      _dynTotalTimeToLive(new PSDynamicAttributeFixed(3.0f)),
      _dynParticleMass(new PSDynamicAttributeFixed(1.0f)),
      _dynVelocity(new PSDynamicAttributeFixed(100.0f)),
      _dynDuration(new PSDynamicAttributeFixed(0.0f)),
      _dynRepeatDelay(new PSDynamicAttributeFixed(0.0f)),
      _dynParticleAllDimensions(new PSDynamicAttributeFixed(0.0f)),
      _dynParticleWidth(new PSDynamicAttributeFixed(0.0f)),
      _dynParticleHeight(new PSDynamicAttributeFixed(0.0f)),
      _dynParticleDepth(new PSDynamicAttributeFixed(0.0f)) {}

PSEmitter::~PSEmitter() {
    // Each slot owns one reference, and a slot may be empty because the setters accept null. A new
    // attribute field belongs in this list, or its reference is never given back.
    for (PSDynamicAttribute** slot :
         {&_dynAngle, &_dynEmissionRate, &_dynTotalTimeToLive, &_dynParticleMass, &_dynVelocity, &_dynDuration,
          &_dynRepeatDelay, &_dynParticleAllDimensions, &_dynParticleWidth, &_dynParticleHeight,
          &_dynParticleDepth}) {
        replaceDynamicAttribute(*slot, nullptr);
    }
}

PSParticleSystem3D* PSEmitter::getParticleSystem() const {
    return static_cast<PSParticleSystem3D*>(_particleSystem);
}

void PSEmitter::setParticleSystem(PSParticleSystem3D* system) {
    _particleSystem = system;
}

void PSEmitter::updateEmitter(Particle3D* /*particle*/, float /*delta*/) {}

void PSEmitter::emit(int /*count*/) {}

// The argument is the system's elapsed time, so a curve or oscillation plays over the life of the
// effect, not of a particle. Without a system it is sampled at 0; defaultValue counts only for a
// null attribute.
float PSEmitter::attributeValue(PSDynamicAttribute* attribute, float defaultValue) const {
    const PSParticleSystem3D* system = getParticleSystem();
    return PSDynamicAttributeHelper::calculate(attribute, system ? system->getTimeElapsedSinceStart() : 0.0f,
                                               defaultValue);
}

Mat4 PSEmitter::techniqueRotation() const {
    Mat4 rotation;
    if (PSParticleSystem3D* system = getParticleSystem()) {
        Mat4::createRotation(system->getDerivedOrientation(), &rotation);
    }
    return rotation;
}

// ---------------------------------------------------------------------------
// Settings

bool PSEmitter::isEmitterDone() const {
    // A disabled emitter with a repeat delay is only waiting: calculateRequestedParticles will
    // enable it again.
    return !_isEnabled && !_dynRepeatDelaySet;
}

void PSEmitter::setParticleDirection(const Vec3& direction) {
    _particleDirection = direction;
    _originalParticleDirection = direction;
    _particleDirection.normalize();
    // The up vector must follow each change of direction: randomDeviantDirection turns about it
    // and needs the two at right angles.
    _upVector = perpendicularVector(_particleDirection);
    _upVector.normalize();
}

void PSEmitter::setParticleOrientationRangeStart(const Quaternion& orientation) {
    _particleOrientationRangeStart = orientation;
    _particleOrientationRangeSet = true;
}

void PSEmitter::setParticleOrientationRangeEnd(const Quaternion& orientation) {
    _particleOrientationRangeEnd = orientation;
    _particleOrientationRangeSet = true;
}

void PSEmitter::setParticleAllDimensions(PSDynamicAttribute* size) {
    replaceDynamicAttribute(_dynParticleAllDimensions, size);
    // The flag is raised even for a null attribute. initParticleDimensions then skips this size
    // and looks at the separate width, height and depth.
    _dynParticleAllDimensionsSet = true;
}

void PSEmitter::setParticleWidth(PSDynamicAttribute* width) {
    replaceDynamicAttribute(_dynParticleWidth, width);
    _dynParticleWidthSet = true;
}

void PSEmitter::setParticleHeight(PSDynamicAttribute* height) {
    replaceDynamicAttribute(_dynParticleHeight, height);
    _dynParticleHeightSet = true;
}

void PSEmitter::setParticleDepth(PSDynamicAttribute* depth) {
    replaceDynamicAttribute(_dynParticleDepth, depth);
    _dynParticleDepthSet = true;
}

void PSEmitter::setDuration(PSDynamicAttribute* duration) {
    replaceDynamicAttribute(_dynDuration, duration);
    _dynDurationSet = true;
    // Takes effect at once: a running emitter starts a full new duration, and a waiting one starts
    // its repeat delay over. The value is sampled here and counted down later, so a random
    // duration stays the same for the whole period.
    if (_isEnabled) {
        _durationRemain = attributeValue(_dynDuration, 0.0f);
        if (_durationRemain > 0.0f) {
            _repeatDelayRemain = 0.0f;
        }
    } else if (_dynRepeatDelaySet) {
        _repeatDelayRemain = attributeValue(_dynRepeatDelay, 0.0f);
    }
}

void PSEmitter::setRepeatDelay(PSDynamicAttribute* delay) {
    replaceDynamicAttribute(_dynRepeatDelay, delay);
    _dynRepeatDelaySet = true;
    if (_isEnabled) {
        if (_dynDurationSet) {
            _durationRemain = attributeValue(_dynDuration, 0.0f);
        }
        if (_durationRemain > 0.0f) {
            _repeatDelayRemain = 0.0f;
        }
    } else {
        // Arms the delay straight away, so an emitter that had finished for good comes back once
        // it has run out.
        _repeatDelayRemain = attributeValue(_dynRepeatDelay, 0.0f);
    }
}

void PSEmitter::setParticleColorRangeStart(const Vec4& colour) {
    _particleColorRangeStart = colour;
    _particleColorRangeSet = true;
}

void PSEmitter::setParticleColorRangeEnd(const Vec4& colour) {
    _particleColorRangeEnd = colour;
    _particleColorRangeSet = true;
}

void PSEmitter::setParticleTextureCoordsRangeStart(unsigned short index) {
    _particleTextureCoordsRangeStart = index;
    _particleTextureCoordsRangeSet = true;
}

void PSEmitter::setParticleTextureCoordsRangeEnd(unsigned short index) {
    _particleTextureCoordsRangeEnd = index;
    _particleTextureCoordsRangeSet = true;
}

void PSEmitter::setEmitsName(const std::string& name) {
    _emitsName = name;
    // Forgets the resolved target so that the next prepare looks up the new name.
    _emitsEntity = nullptr;
}

void PSEmitter::setForceEmission(bool forceEmission) {
    _forceEmission = forceEmission;
    _originalForceEmission = forceEmission;
    _forceEmissionExecuted = false;
    _originalForceEmissionExecuted = false;
}

// ---------------------------------------------------------------------------
// Enable cycle and per-frame hooks
//
//   state                 leaves when                      to
//   enabled, duration     the duration has run out         disabled (repeat delay armed if set)
//   enabled for good      -                                -
//   disabled, delay       the repeat delay has run out     enabled (a new duration sampled)
//   done (no delay)       the next start or setEnabled     as restored

void PSEmitter::setEnabled(bool enabled) {
    _isEnabled = enabled;
    // Only the first call fixes the state that notifyStart returns to; later switching by the
    // duration and delay cycle must not change it.
    if (!_originEnabledSet) {
        _originEnabled = enabled;
        _originEnabledSet = true;
    }
    if (enabled) {
        if (_dynDurationSet) {
            _durationRemain = attributeValue(_dynDuration, 0.0f);
        }
        if (_durationRemain > 0.0f) {
            _repeatDelayRemain = 0.0f;
        }
    } else if (_dynRepeatDelaySet) {
        _repeatDelayRemain = attributeValue(_dynRepeatDelay, 0.0f);
    }
}

void PSEmitter::notifyStart() {
    _forceEmission = _originalForceEmission;
    _forceEmissionExecuted = _originalForceEmissionExecuted;
    _remainder = 0.0f;
    _durationRemain = 0.0f;
    _repeatDelayRemain = 0.0f;
    // Comes after the timers are cleared, because it samples the duration or the delay into them;
    // clearing afterwards would wipe the new values.
    setEnabled(_originEnabled);
}

void PSEmitter::notifyRescaled(const Vec3& scale) {
    _emitterScale = scale;
}

void PSEmitter::prepare() {
    PSParticleSystem3D* system = getParticleSystem();
    // The lookup runs only while no target is known, so a name that was not found is tried again
    // at the next prepare. Techniques are searched among the children of the parent system,
    // emitters within this system, and the first technique with the name wins.
    if (!_emitsEntity && system) {
        if (_emitsType == ParticleKind::TECHNIQUE) {
            if (PSParticleSystem3D* root = system->getParentSystem()) {
                for (Node* child : root->getChildren()) {
                    auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
                    if (technique && technique->getName() == _emitsName) {
                        technique->setMarkedForEmission(true);
                        _emitsEntity = technique;
                        break;
                    }
                }
            }
        } else if (_emitsType == ParticleKind::EMITTER) {
            if (PSEmitter* emitter = system->getEmitter(_emitsName)) {
                emitter->setMarkedForEmission(true);
                _emitsEntity = emitter;
            }
        }
    }
    // Sets the starting point for postUpdateEmitter, so its first difference covers only movement
    // since now.
    _latestPosition = getDerivedPosition();
}

void PSEmitter::unPrepare() {
    // Makes the current mode the one notifyStart restores; with both executed flags cleared, a
    // forced burst fires again on the next start.
    _originalForceEmission = _forceEmission;
    _forceEmissionExecuted = false;
    _originalForceEmissionExecuted = false;
}

void PSEmitter::postUpdateEmitter(float /*deltaTime*/) {
    const Vec3 position = getDerivedPosition();
    // Has to be taken before the old position is overwritten: moving from x = 2 to x = 5 leaves a
    // difference of 3.
    _latestPositionDiff = position - _latestPosition;
    _latestPosition = position;
}

// Call once per frame: each call advances the timers and the remainder.
unsigned short PSEmitter::calculateRequestedParticles(float timeElapsed) {
    if (!_isEnabled) {
        if (_dynRepeatDelaySet) {
            _repeatDelayRemain -= timeElapsed;
            if (_repeatDelayRemain <= 0.0f) {
                setEnabled(true);
            }
        }
        // The frame that ends the delay still emits nothing; emission resumes with the next call.
        return 0;
    }
    float requested = 0.0f;
    if (_dynEmissionRate) {
        const float rate = attributeValue(_dynEmissionRate, 0.0f);
        if (_forceEmission) {
            if (!_forceEmissionExecuted) {
                // Forced emission reads the rate as a count and ignores time: a rate of 25.7 gives
                // 25 particles once, then none.
                requested = std::max(std::trunc(rate), 0.0f);
                _forceEmissionExecuted = true;
            }
            _remainder -= requested;
        } else {
            // The fraction is carried between frames so that low rates still emit: at rate 10 and
            // 0.016 seconds a frame adds 0.16, the seventh reaches 1.12, one particle is asked for
            // and 0.12 stays.
            _remainder += rate * timeElapsed;
            // A negative rate, or what forced emission left below zero,
            // asks for nothing and carries nothing on.
            if (_remainder < 0.0f) {
                _remainder = 0.0f;
            }
            requested = std::trunc(_remainder);
            _remainder -= requested;
        }
    }
    if (_dynDurationSet) {
        // Counted down after the request is worked out, so the frame in which the duration ends
        // still emits its share. Disabling then arms the repeat delay, if there is one.
        _durationRemain -= timeElapsed;
        if (_durationRemain <= 0.0f) {
            setEnabled(false);
        }
    }
    // What exceeds 16 bits is dropped, not carried over, as the remainder has already been reduced
    // by the full request.
    return boundedCount(requested);
}

// ---------------------------------------------------------------------------
// Placement

const Vec3& PSEmitter::getDerivedPosition() {
    // A marked emitter uses its position as it stands, without scale, rotation or the system's
    // position.
    if (_isMarkedForEmission) {
        _derivedPosition = _position;
        return _derivedPosition;
    }
    PSParticleSystem3D* system = getParticleSystem();
    // The order is scale, rotate, then move: position (1, 0, 0) with scale 2, a quarter turn about
    // z and a system at (10, 0, 0) goes through (2, 0, 0) and (0, 2, 0) to (10, 2, 0).
    Vec3 offset(_position.x * _emitterScale.x, _position.y * _emitterScale.y, _position.z * _emitterScale.z);
    if (!system) {
        _derivedPosition = offset;
        return _derivedPosition;
    }
    Mat4 rotation;
    Mat4::createRotation(system->getDerivedOrientation(), &rotation);
    rotation.transformVector(&offset);
    _derivedPosition = offset + system->getDerivedPosition();
    return _derivedPosition;
}

bool PSEmitter::makeParticleLocal(PSParticle3D* particle) {
    if (!particle) {
        return true;
    }
    if (!_keepLocal) {
        return false;
    }
    // Only the emitter's shift is passed on; a turn of the system reaches the particle just as far
    // as it moves the emitter's position.
    particle->position += _latestPositionDiff;
    return true;
}

float PSEmitter::generateAngle() {
    float angle = attributeValue(_dynAngle, 0.0f) * kDegreesToRadians;
    // A fixed angle acts as the widest tilt, so 20 degrees gives anything from 0 to 20. The other
    // kinds are used as sampled.
    if (_dynAngle && _dynAngle->getType() == PSDynamicAttribute::DAT_FIXED) {
        angle = angle * cRandomFraction();
    }
    return angle;
}

// Direction must be set before velocity, which multiplies the speed into it.
void PSEmitter::initParticleForEmission(PSParticle3D* particle) {
    particle->parentEmitter = this;
    initParticlePosition(particle);
    initParticleDirection(particle);
    initParticleVelocity(particle);
    initParticleOrientation(particle);
    initParticleMass(particle);
    initParticleColor(particle);
    initParticleTextureCoords(particle);
    // Sampled once and stored twice, since a random attribute asked again would give two different
    // lifetimes.
    const float life = initParticleTimeToLive();
    particle->totalTimeToLive = life;
    particle->timeToLive = life;
    initParticleDimensions(particle);
}

void PSEmitter::initParticlePosition(PSParticle3D* particle) {
    const Vec3& position = getDerivedPosition();
    particle->position = position;
    particle->originalPosition = position;
    particle->latestPosition = position;
}

void PSEmitter::initParticleDirection(PSParticle3D* particle) {
    const float angle = generateAngle();
    // A zero angle skips the rotation and its random draw.
    const Vec3 direction =
        angle != 0.0f ? randomDeviantDirection(_particleDirection, angle, _upVector) : _particleDirection;
    particle->direction = direction;
    particle->originalDirection = direction;
    particle->originalDirectionLength = direction.length();
}

void PSEmitter::initParticleVelocity(PSParticle3D* particle) {
    const float speed = attributeValue(_dynVelocity, 1.0f);
    // From here on direction carries the speed. A speed of -50 reverses a unit direction:
    // originalVelocity keeps -50, while the scaled length is 50.
    particle->direction *= speed;
    particle->originalVelocity = speed;
    particle->originalScaledDirectionLength = particle->direction.length();
}

void PSEmitter::initParticleOrientation(PSParticle3D* particle) {
    Quaternion orientation = _particleOrientation;
    if (_particleOrientationRangeSet) {
        Quaternion::lerp(_particleOrientationRangeStart, _particleOrientationRangeEnd, cRandomFraction(),
                         &orientation);
    }
    particle->orientation = orientation;
    particle->originalOrientation = orientation;
}

void PSEmitter::initParticleMass(PSParticle3D* particle) {
    particle->mass = attributeValue(_dynParticleMass, 1.0f);
}

void PSEmitter::initParticleColor(PSParticle3D* particle) {
    Vec4 colour = _particleColor;
    if (_particleColorRangeSet) {
        const float starts[4] = {_particleColorRangeStart.x, _particleColorRangeStart.y, _particleColorRangeStart.z,
                                 _particleColorRangeStart.w};
        const float ends[4] = {_particleColorRangeEnd.x, _particleColorRangeEnd.y, _particleColorRangeEnd.z,
                               _particleColorRangeEnd.w};
        float drawn[4];
        // Each channel gets its own draw, so the colour need not lie on the line between start and
        // end: red to green can also give yellow or near black. Starting from the lower value lets
        // either end be the larger.
        for (int i = 0; i < 4; ++i) {
            const float low = std::min(starts[i], ends[i]);
            drawn[i] = low + std::fabs(ends[i] - starts[i]) * sharedRandomFraction();
        }
        colour = Vec4(drawn[0], drawn[1], drawn[2], drawn[3]);
    }
    particle->colour = colour;
    particle->originalColour = colour;
}

void PSEmitter::initParticleTextureCoords(PSParticle3D* particle) {
    if (_particleTextureCoordsRangeSet) {
        const auto start = static_cast<float>(_particleTextureCoordsRangeStart);
        // The conversion below cuts off the fraction, so without the extra 0.999 the end index
        // would hardly ever come up: 0 to 3 draws from 0 to 3.999 and gives 0, 1, 2 or 3.
        const float end = static_cast<float>(_particleTextureCoordsRangeEnd) + 0.999f;
        particle->textureCoordIndex = static_cast<uint16_t>(start + (end - start) * sharedRandomFraction());
    } else {
        particle->textureCoordIndex = _particleTextureCoords;
    }
}

float PSEmitter::initParticleTimeToLive() {
    return attributeValue(_dynTotalTimeToLive, 10.0f);
}

void PSEmitter::initParticleDimensions(PSParticle3D* particle) {
    const Vec3& scale = _emitterScale;
    if (_dynParticleAllDimensionsSet && _dynParticleAllDimensions) {
        const float size = attributeValue(_dynParticleAllDimensions, 0.0f);
        particle->setOwnDimensions(size * scale.x, size * scale.y, size * scale.z);
    } else if (_dynParticleWidthSet || _dynParticleHeightSet || _dynParticleDepthSet) {
        // Once one of the three is set, an unset one counts as 0 and not as the system's default.
        const float width = _dynParticleWidthSet ? attributeValue(_dynParticleWidth, 0.0f) : 0.0f;
        const float height = _dynParticleHeightSet ? attributeValue(_dynParticleHeight, 0.0f) : 0.0f;
        const float depth = _dynParticleDepthSet ? attributeValue(_dynParticleDepth, 0.0f) : 0.0f;
        particle->setOwnDimensions(width * scale.x, height * scale.y, depth * scale.z);
    } else {
        PSParticleSystem3D* system = getParticleSystem();
        particle->width = scale.x * (system ? system->getDefaultWidth() : 50.0f);
        particle->height = scale.y * (system ? system->getDefaultHeight() : 50.0f);
        particle->depth = scale.z * (system ? system->getDefaultDepth() : 50.0f);
        // The sizes above are written straight to the fields, so the radius has to be brought up
        // to date here.
        particle->calculateRadius();
    }
}

// ---------------------------------------------------------------------------
// Copy

namespace {
// Keeps an empty slot empty. A clone comes with one reference, which the slot receiving it takes
// over.
PSDynamicAttribute* cloneOf(PSDynamicAttribute* attribute) {
    return attribute ? attribute->clone() : nullptr;
}
} // namespace

void PSEmitter::copyAttributesTo(PSEmitter* emitter) {
    if (!emitter || emitter == this) {
        return;
    }
    emitter->_emitterType = _emitterType;
    emitter->_name = _name;
    emitter->_emitsName = _emitsName;
    // The copy may end up in another system, so prepare has to find its target anew.
    emitter->_emitsEntity = nullptr;
    emitter->_emitsType = _emitsType;
    emitter->_position = _position;
    emitter->_isEnabled = _isEnabled;
    emitter->_originEnabled = _originEnabled;
    emitter->_originEnabledSet = _originEnabledSet;
    emitter->_particleDirection = _particleDirection;
    emitter->_originalParticleDirection = _originalParticleDirection;
    emitter->_particleOrientation = _particleOrientation;
    emitter->_particleOrientationRangeStart = _particleOrientationRangeStart;
    emitter->_particleOrientationRangeEnd = _particleOrientationRangeEnd;
    emitter->_particleOrientationRangeSet = _particleOrientationRangeSet;
    emitter->_isMarkedForEmission = _isMarkedForEmission;
    // Must be in place before the setters below: setDuration and setRepeatDelay sample their
    // attributes at this system's time.
    emitter->_particleSystem = _particleSystem;
    emitter->_autoDirection = _autoDirection;
    // Sets the current and the original mode together and clears the executed flags, so the copy
    // has its forced burst still to come.
    emitter->setForceEmission(_forceEmission);
    // The flags are copied as well because the setters can only raise them; a false here switches
    // off a setting the target had before, even though its old attribute stays in the slot.
    emitter->_dynDurationSet = _dynDurationSet;
    emitter->_dynRepeatDelaySet = _dynRepeatDelaySet;
    emitter->_dynParticleAllDimensionsSet = _dynParticleAllDimensionsSet;
    emitter->_dynParticleWidthSet = _dynParticleWidthSet;
    emitter->_dynParticleHeightSet = _dynParticleHeightSet;
    emitter->_dynParticleDepthSet = _dynParticleDepthSet;
    emitter->_emitterScale = _emitterScale;
    emitter->_particleColor = _particleColor;
    emitter->_particleColorRangeStart = _particleColorRangeStart;
    emitter->_particleColorRangeEnd = _particleColorRangeEnd;
    emitter->_particleColorRangeSet = _particleColorRangeSet;
    emitter->_particleTextureCoords = _particleTextureCoords;
    emitter->_particleTextureCoordsRangeStart = _particleTextureCoordsRangeStart;
    emitter->_particleTextureCoordsRangeEnd = _particleTextureCoordsRangeEnd;
    emitter->_particleTextureCoordsRangeSet = _particleTextureCoordsRangeSet;
    emitter->_keepLocal = _keepLocal;

    emitter->setEmissionRate(cloneOf(_dynEmissionRate));
    emitter->setTotalTimeToLive(cloneOf(_dynTotalTimeToLive));
    emitter->setVelocity(cloneOf(_dynVelocity));
    if (_dynDurationSet) {
        emitter->setDuration(cloneOf(_dynDuration));
    }
    if (_dynRepeatDelaySet) {
        emitter->setRepeatDelay(cloneOf(_dynRepeatDelay));
    }
    emitter->setParticleMass(cloneOf(_dynParticleMass));
    emitter->setAngle(cloneOf(_dynAngle));
    if (_dynParticleAllDimensionsSet) {
        emitter->setParticleAllDimensions(cloneOf(_dynParticleAllDimensions));
    }
    if (_dynParticleWidthSet) {
        emitter->setParticleWidth(cloneOf(_dynParticleWidth));
    }
    if (_dynParticleHeightSet) {
        emitter->setParticleHeight(cloneOf(_dynParticleHeight));
    }
    if (_dynParticleDepthSet) {
        emitter->setParticleDepth(cloneOf(_dynParticleDepth));
    }
}

} // namespace engine
