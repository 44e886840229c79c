/*
 * Places new particles in a box or on a sphere's surface, a circle or a line, and aims those of
 * the last three when automatic direction is on; the point emitter adds no placement of its own
 * here. For sphere, circle and line, initParticlePosition leaves values in the emitter that
 * initParticleDirection reads, so the position has to be set first for each particle. clone
 * creates a fresh emitter and fills it through copyAttributesTo, which copies the base part before
 * the shape's fields. notifyStart rewinds the circle's angle and the line's progress.
 */
#include "engine/scripted-particles/PSShapeEmitters.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Utils.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <cmath>
#include <new>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

template <class T> T* createEmitter() {
    return autoreleasedIfInitialised(new (std::nothrow) T(), [](T*) { return true; });
}

template <class T> T* cloneEmitter(T* source) {
    T* copy = T::create();
    if (copy) {
        source->copyAttributesTo(copy);
    }
    return copy;
}

Vec3 scaled(const Vec3& v, const Vec3& scale) {
    return Vec3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

// A point of the cube (-1 .. 1)^3 from three C-library fractions, drawn in order.
Vec3 randomCubePoint() {
    // Separate statements fix the order of the draws, which C++ leaves open for function
    // arguments. A fraction of 0.75 maps to 0.5.
    const float u1 = cRandomFraction();
    const float u2 = cRandomFraction();
    const float u3 = cRandomFraction();
    return Vec3(2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f, 2.0f * u3 - 1.0f);
}

// An angle in [0, 2 pi) from two outputs of the shared engine, the first the
// low half of a 64-bit fraction.
float randomFullTurn() {
    std::mt19937& engine = RandomHelper::getEngine();
    const double low = static_cast<double>(engine());
    const double high = static_cast<double>(engine());
    // Two 32-bit outputs form one 64-bit value, divided by 2 to the power 64. Near the top,
    // rounding to double can give exactly 1.0, so the next smaller double replaces it.
    double fraction = (low + high * 4294967296.0) / 18446744073709551616.0;
    if (fraction >= 1.0) {
        fraction = std::nextafter(1.0, 0.0);
    }
    return static_cast<float>(fraction * kTwoPi);
}

// The automatic direction of the shaped kinds: v, deviated by the angle.
void aimAlong(PSParticle3D* particle, const Vec3& v, float angle, const Vec3& up) {
    const Vec3 direction = angle != 0.0f ? randomDeviantDirection(v, angle, up) : v;
    particle->direction = direction;
    particle->originalDirection = direction;
}

} // namespace

// Gives the shortest turn that takes the direction of from onto that of to. Parallel vectors give
// the identity; the test is >= because rounding can push d above 1.
Quaternion rotationBetweenVectors(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis) {
    Vec3 a = from;
    Vec3 b = to;
    a.normalize();
    b.normalize();
    const float d = a.dot(b);
    if (d >= 1.0f) {
        return Quaternion::identity();
    }
    // For opposite vectors s below would approach zero and the cross product would give no usable
    // axis, so a half turn is built directly. Its axis is x cross from, or y cross from when from
    // lies along x. A non-zero fallbackAxis is used as given, so the caller must supply a unit
    // vector perpendicular to from.
    if (d < -0.999999f) {
        Vec3 axis = fallbackAxis;
        if (axis == Vec3::ZERO) {
            Vec3::cross(Vec3(1.0f, 0.0f, 0.0f), from, &axis);
            if (static_cast<double>(axis.lengthSquared()) < 1e-12) {
                Vec3::cross(Vec3(0.0f, 1.0f, 0.0f), from, &axis);
            }
            axis.normalize();
        }
        return Quaternion(axis, static_cast<float>(M_PI));
    }
    // s is twice the cosine of half the angle, so c / s is the axis times the sine of that half.
    // From +y to +x, d is 0, s about 1.414 and c is (0, 0, -1), giving (0, 0, -0.707, 0.707).
    const float s = std::sqrt((1.0f + d) * 2.0f);
    Vec3 c;
    Vec3::cross(a, b, &c);
    Quaternion q(c.x / s, c.y / s, c.z / s, s * 0.5f);
    q.normalize();
    return q;
}

// ---------------------------------------------------------------------------
// Point

PSPointEmitter* PSPointEmitter::create() {
    return createEmitter<PSPointEmitter>();
}

PSPointEmitter* PSPointEmitter::clone() {
    return cloneEmitter(this);
}

// ---------------------------------------------------------------------------
// Box

PSBoxEmitter* PSBoxEmitter::create() {
    return createEmitter<PSBoxEmitter>();
}

PSBoxEmitter* PSBoxEmitter::clone() {
    return cloneEmitter(this);
}

// _xRange is the half extent that multiplies a coordinate from -1 to 1, so width 4 gives unscaled
// offsets from -2 to 2. Both fields must change together.
void PSBoxEmitter::setWidth(float width) {
    _width = width;
    _xRange = width * 0.5f;
}

void PSBoxEmitter::setHeight(float height) {
    _height = height;
    _yRange = height * 0.5f;
}

void PSBoxEmitter::setDepth(float depth) {
    _depth = depth;
    _zRange = depth * 0.5f;
}

void PSBoxEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* box = dynamic_cast<PSBoxEmitter*>(emitter);
    if (!box) {
        return;
    }
    box->_height = _height;
    box->_width = _width;
    box->_depth = _depth;
    box->_xRange = _xRange;
    box->_yRange = _yRange;
    box->_zRange = _zRange;
}

void PSBoxEmitter::initParticlePosition(PSParticle3D* particle) {
    const Vec3 cube = randomCubePoint();
    // Scaling comes before the rotation, so it acts along the box's own axes. With _xRange 2,
    // scale 1.5 and cube.x 0.5 the x offset is 1.5.
    Vec3 offset(cube.x * _xRange * _emitterScale.x, cube.y * _yRange * _emitterScale.y,
                cube.z * _zRange * _emitterScale.z);
    techniqueRotation().transformVector(&offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

// ---------------------------------------------------------------------------
// Sphere surface

PSSphereSurfaceEmitter* PSSphereSurfaceEmitter::create() {
    return createEmitter<PSSphereSurfaceEmitter>();
}

PSSphereSurfaceEmitter* PSSphereSurfaceEmitter::clone() {
    return cloneEmitter(this);
}

void PSSphereSurfaceEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    if (auto* sphere = dynamic_cast<PSSphereSurfaceEmitter*>(emitter)) {
        sphere->_radius = _radius;
    }
}

void PSSphereSurfaceEmitter::initParticlePosition(PSParticle3D* particle) {
    // A cube's points pushed onto the sphere: denser toward the cube's corners.
    _randomVector = randomCubePoint();
    // The unit vector stays in _randomVector, without scale or rotation, for
    // initParticleDirection.
    _randomVector.normalize();
    Vec3 offset = scaled(_randomVector, _emitterScale) * _radius;
    techniqueRotation().transformVector(&offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

void PSSphereSurfaceEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_autoDirection) {
        PSEmitter::initParticleDirection(particle);
        return;
    }
    aimAlong(particle, _randomVector, generateAngle(), _upVector);
}

// ---------------------------------------------------------------------------
// Circle

PSCircleEmitter* PSCircleEmitter::create() {
    return createEmitter<PSCircleEmitter>();
}

PSCircleEmitter* PSCircleEmitter::clone() {
    return cloneEmitter(this);
}

// The second field keeps the start angle, which notifyStart restores after stepping has moved
// _circleAngle.
void PSCircleEmitter::setCircleAngle(float angle) {
    _circleAngle = angle;
    _originalCircleAngle = angle;
}

// The circle is computed flat in the xz plane, so its orientation is the turn from +y to the
// normal. For a normal of (0, -1, 0) the x axis passed as fallback makes that a half turn about x.
void PSCircleEmitter::setNormal(const Vec3& normal) {
    _orientation = rotationBetweenVectors(Vec3(0.0f, 1.0f, 0.0f), normal, Vec3(1.0f, 0.0f, 0.0f));
    _normal = normal;
}

void PSCircleEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* circle = dynamic_cast<PSCircleEmitter*>(emitter);
    if (!circle) {
        return;
    }
    circle->_radius = _radius;
    circle->_circleAngle = _circleAngle;
    circle->_originalCircleAngle = _originalCircleAngle;
    circle->_step = _step;
    circle->_random = _random;
    circle->_normal = _normal;
    circle->_orientation = _orientation;
}

void PSCircleEmitter::notifyStart() {
    PSEmitter::notifyStart();
    _circleAngle = _originalCircleAngle;
}

void PSCircleEmitter::initParticlePosition(PSParticle3D* particle) {
    float angle;
    if (_random) {
        angle = randomFullTurn();
    } else {
        // The step is added before use, so the first particle sits one step past the start angle.
        // Beyond a full turn one turn is taken off: 6.2 + 0.5 = 6.7 becomes about 0.417. Random
        // placement leaves _circleAngle alone.
        angle = _circleAngle + _step;
        if (static_cast<double>(angle) > kTwoPi) {
            angle = static_cast<float>(static_cast<double>(angle) - kTwoPi);
        }
        _circleAngle = angle;
    }
    _x = std::cos(angle);
    _z = std::sin(angle);
    Quaternion turn;
    if (PSParticleSystem3D* system = getParticleSystem()) {
        turn = system->getDerivedOrientation();
    }
    turn.multiply(_orientation);
    Mat4 rotation;
    Mat4::createRotation(turn, &rotation);
    // y is 0 before the rotation, so the y scale has no effect on a circle.
    Vec3 offset(_x * _radius * _emitterScale.x, 0.0f, _radius * _z * _emitterScale.z);
    rotation.transformVector(&offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

void PSCircleEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_autoDirection) {
        PSEmitter::initParticleDirection(particle);
        return;
    }
    Mat4 rotation;
    Mat4::createRotation(_orientation, &rotation);
    Vec3 outward(_x, 0.0f, _z);
    rotation.transformVector(&outward);
    aimAlong(particle, outward, generateAngle(), _upVector);
}

// ---------------------------------------------------------------------------
// Line

PSLineEmitter* PSLineEmitter::create() {
    return createEmitter<PSLineEmitter>();
}

PSLineEmitter* PSLineEmitter::clone() {
    return cloneEmitter(this);
}

void PSLineEmitter::setEnd(const Vec3& end) {
    _end = end;
    _length = end.length();
}

// k is the length of the scale vector, so a scale of (1, 1, 1) multiplies the deviation and the
// increments by about 1.732, while the end point is scaled axis by axis. The results are
// snapshots, refreshed by notifyRescaled and by copying.
void PSLineEmitter::deriveScaledValues() {
    const float k = _emitterScale.length();
    _scaledEnd = scaled(_end, _emitterScale);
    _scaledMaxDeviation = k * _maxDeviation;
    _scaledMinIncrement = k * _minIncrement;
    _scaledIncrementRange = k * (_maxIncrement - _minIncrement);
    _scaledLength = _scaledEnd.length();
}

void PSLineEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* line = dynamic_cast<PSLineEmitter*>(emitter);
    if (!line) {
        return;
    }
    line->_end = _end;
    line->_length = _length;
    line->_minIncrement = _minIncrement;
    line->_maxIncrement = _maxIncrement;
    line->_maxDeviation = _maxDeviation;
    // The scaled values are derived from the target's own _emitterScale rather than copied, so the
    // fields above must be set first.
    line->deriveScaledValues();
}

void PSLineEmitter::notifyStart() {
    PSEmitter::notifyStart();
    _increment = 0.0f;
    _withinLine = true;
    _firstParticle = true;
}

void PSLineEmitter::notifyRescaled(const Vec3& scale) {
    PSEmitter::notifyRescaled(scale);
    deriveScaledValues();
}

// With random increments in use, no more particles are requested once one has reached the end,
// until notifyStart sets _withinLine again.
unsigned short PSLineEmitter::calculateRequestedParticles(float timeElapsed) {
    const unsigned short requested = PSEmitter::calculateRequestedParticles(timeElapsed);
    if (_scaledIncrementRange > 0.0f && !_withinLine) {
        return 0;
    }
    return requested;
}

void PSLineEmitter::initParticlePosition(PSParticle3D* particle) {
    // The cross product with a random point gives a random direction at right angles to the line.
    // Automatic direction needs it for the first particle too, since initParticleDirection aims
    // along it.
    if (_autoDirection || (_scaledMaxDeviation > 0.0f && !_firstParticle)) {
        Vec3::cross(_end, randomCubePoint(), &_perpendicular);
        _perpendicular.normalize();
    }
    float fraction = 0.0f;
    if (_scaledIncrementRange > 0.0f) {
        // The first particle stays at fraction 0 and later ones move on by a random increment.
        // With scaled minimum 2, range 1, draws of 0.5 and length 10 they land at 0.25, 0.5, 0.75
        // and 1, and the last one clears _withinLine.
        if (!_firstParticle) {
            _increment += _scaledMinIncrement + _scaledIncrementRange * cRandomFraction();
            if (_increment >= _scaledLength) {
                _withinLine = false;
            }
            fraction = _increment / _scaledLength;
        }
    } else {
        fraction = cRandomFraction();
    }
    // A line of no length is a point: its particles start at the derived position.
    if (_scaledLength == 0.0f) {
        // The division above may have given infinity or NaN, and either one times the zero end
        // vector would put NaN into the position.
        fraction = 0.0f;
    }
    const Vec3& start = getDerivedPosition();
    if (_scaledMaxDeviation > 0.0f && _withinLine) {
        if (_firstParticle) {
            particle->position = start;
            particle->originalPosition = start;
        } else {
            // originalPosition stays on the line while position is moved off it: with a scaled
            // deviation of 2 and a draw of 0.5, by one unit.
            const Vec3 onLine = start + _scaledEnd * fraction;
            particle->position = onLine + _perpendicular * (_scaledMaxDeviation * cRandomFraction());
            particle->originalPosition = onLine;
        }
    } else {
        particle->position = start + _scaledEnd * fraction;
        particle->originalPosition = particle->position;
    }
    _firstParticle = false;
}

void PSLineEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_autoDirection) {
        PSEmitter::initParticleDirection(particle);
        return;
    }
    aimAlong(particle, _perpendicular, generateAngle(), _upVector);
}

} // namespace engine
