/*
 * Three affectors work on one particle at a time in updatePSAffector: one reads a colour off a
 * keyed track, one adds to the particle's own sizes, one lengthens or shortens its velocity. The
 * colour is worked out afresh on each call, while sizes and speed build on the values the last
 * step left. The two scaling kinds own dynamic attributes, evaluated at the time attributeTime
 * picks. Their copies clone those attributes, so two affectors never release the same one.
 */
#include "engine/scripted-particles/PSColourScaleAffectors.h"

#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <algorithm>
#include <new>

namespace engine {

namespace {

// The time an attribute is evaluated at: the technique's running time, or
// the particle's age as a fraction of its life.
float attributeTime(bool sinceStartSystem, const PSParticleSystem3D* system, const PSParticle3D* particle) {
    if (sinceStartSystem) {
        // An affector with no owning system evaluates at time 0 instead of failing.
        return system ? system->getTimeElapsedSinceStart() : 0.0f;
    }
    return particle->timeFraction;
}

// Both comparisons are strict, so a component that starts at zero or lands exactly on it does not
// count as flipped.
bool flipped(float before, float after) {
    return (before < 0.0f && after > 0.0f) || (before > 0.0f && after < 0.0f);
}

} // namespace

PSColorAffector* PSColorAffector::create() {
    return createPSAffector<PSColorAffector>();
}

void PSColorAffector::updatePSAffector(PSParticle3D* particle, float /*deltaTime*/) {
    // With no keys, begin() equals end() and the lookup below would dereference it.
    if (_colourMap.empty()) {
        return;
    }
    // A particle without a life to live takes the colour at the end of the
    // track: it expires at the next step, so its one drawn frame is the last
    // moment of its life (where tracks usually fade out), not a flash of the
    // start colour.
    const float t = particle->lifeFraction();
    // upper_bound finds the first key strictly after t, so a t equal to a key starts that key's
    // segment. With keys 0, 0.5 and 1, t = 0.5 gives lower 0.5 and weight 0, which is exactly the
    // middle colour.
    auto upper = _colourMap.upper_bound(t);
    auto lower = upper;
    // Ahead of the first key the weight turns negative: keys 0.2 and 0.6 with t = 0.1 give (0.1 -
    // 0.2) / 0.4 = -0.25.
    if (upper == _colourMap.begin()) {
        lower = _colourMap.begin();
    } else if (upper == _colourMap.end()) {
        // From the last key on, next below is end(), so the last colour is held.
        lower = std::prev(_colourMap.end());
    } else {
        lower = std::prev(upper);
    }
    // Map keys are distinct, so the division by the key distance is never by zero. A track of one
    // key has no next and gives its colour at any t.
    auto next = std::next(lower);
    Vec4 colour = lower->second;
    if (next != _colourMap.end()) {
        // Before the first key the first two keys are extrapolated, unclamped.
        colour = lower->second + (next->second - lower->second) * ((t - lower->first) / (next->first - lower->first));
    }
    // The operation is a plain int, and any value other than CAO_SET multiplies.
    if (_colourOperation == CAO_SET) {
        particle->colour = colour;
    } else {
        // Multiplying the original colour, not the current one, keeps the result from compounding:
        // an original alpha of 0.5 under a track alpha of 0.5 stays 0.25 however often this runs.
        const Vec4& initial = particle->originalColour;
        particle->colour = Vec4(colour.x * initial.x, colour.y * initial.y, colour.z * initial.z, colour.w * initial.w);
    }
}

// A target of another kind still receives the base attributes; the cast only guards the fields of
// this class.
void PSColorAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* colour = dynamic_cast<PSColorAffector*>(affector);
    if (!colour) {
        return;
    }
    colour->_colourMap = _colourMap;
    colour->_colourOperation = _colourOperation;
}

PSScaleAffector* PSScaleAffector::create() {
    return createPSAffector<PSScaleAffector>();
}

// The set flags start false, so these constant attributes change no size until a setter or a copy
// raises a flag.
PSScaleAffector::PSScaleAffector()
    : _scaleX(new (std::nothrow) PSDynamicAttributeFixed(1.0f)),
      _scaleY(new (std::nothrow) PSDynamicAttributeFixed(1.0f)),
      _scaleZ(new (std::nothrow) PSDynamicAttributeFixed(1.0f)),
      _scaleXYZ(new (std::nothrow) PSDynamicAttributeFixed(1.0f)) {}

PSScaleAffector::~PSScaleAffector() {
    replaceDynamicAttribute(_scaleX, nullptr);
    replaceDynamicAttribute(_scaleY, nullptr);
    replaceDynamicAttribute(_scaleZ, nullptr);
    replaceDynamicAttribute(_scaleXYZ, nullptr);
}

// The flag is raised whatever is passed, and no setter lowers it again; only a copy from another
// affector can.
void PSScaleAffector::setDynScaleX(PSDynamicAttribute* scale) {
    replaceDynamicAttribute(_scaleX, scale);
    _scaleXSet = true;
}

void PSScaleAffector::setDynScaleY(PSDynamicAttribute* scale) {
    replaceDynamicAttribute(_scaleY, scale);
    _scaleYSet = true;
}

void PSScaleAffector::setDynScaleZ(PSDynamicAttribute* scale) {
    replaceDynamicAttribute(_scaleZ, scale);
    _scaleZSet = true;
}

// Once this flag is set, updatePSAffector ignores the three single-axis attributes, even those set
// earlier.
void PSScaleAffector::setDynScaleXYZ(PSDynamicAttribute* scale) {
    replaceDynamicAttribute(_scaleXYZ, scale);
    _scaleXYZSet = true;
}

float PSScaleAffector::evaluate(PSDynamicAttribute* attribute, const PSParticle3D* particle) const {
    return PSDynamicAttributeHelper::calculate(attribute, attributeTime(_sinceStartSystem, ownerSystem(), particle),
                                               0.0f);
}

// The attribute is a rate of growth: width 10, rate 5, a step of 0.1 and an affector scale of 1
// give 10.5, from which the next step goes on.
void PSScaleAffector::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    if (_scaleXYZSet) {
        // Evaluated once, so the three axes share one change and differ only by the affector's
        // scale.
        const float change =
            evaluate(_scaleXYZ, particle) * deltaTime * calculateAffectSpecialisationFactor(particle);
        // The clamp keeps a shrinking size from going negative: 2 with a change of -3 becomes 0.
        width = std::max(particle->width + change * _affectorScale.x, 0.0f);
        height = std::max(particle->height + change * _affectorScale.y, 0.0f);
        depth = std::max(particle->depth + change * _affectorScale.z, 0.0f);
    } else {
        // An axis not set, or shrunk to nothing, passes 0: the particle keeps that size.
        auto grow = [&](bool set, PSDynamicAttribute* attribute, float size, float scale) {
            if (!set) {
                return 0.0f;
            }
            const float grown = size + evaluate(attribute, particle) * deltaTime * scale;
            return grown > 0.0f ? grown : 0.0f;
        };
        width = grow(_scaleXSet, _scaleX, particle->width, _affectorScale.x);
        height = grow(_scaleYSet, _scaleY, particle->height, _affectorScale.y);
        depth = grow(_scaleZSet, _scaleZ, particle->depth, _affectorScale.z);
    }
    particle->setOwnDimensions(width, height, depth);
}

void PSScaleAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* scale = dynamic_cast<PSScaleAffector*>(affector);
    if (!scale) {
        return;
    }
    // Assigned directly, not through the setters, which would mark all four attributes as set in
    // the copy.
    replaceDynamicAttribute(scale->_scaleX, cloneDynamicAttribute(_scaleX));
    replaceDynamicAttribute(scale->_scaleY, cloneDynamicAttribute(_scaleY));
    replaceDynamicAttribute(scale->_scaleZ, cloneDynamicAttribute(_scaleZ));
    replaceDynamicAttribute(scale->_scaleXYZ, cloneDynamicAttribute(_scaleXYZ));
    scale->_scaleXSet = _scaleXSet;
    scale->_scaleYSet = _scaleYSet;
    scale->_scaleZSet = _scaleZSet;
    scale->_scaleXYZSet = _scaleXYZSet;
    scale->_sinceStartSystem = _sinceStartSystem;
}

PSScaleVelocityAffector* PSScaleVelocityAffector::create() {
    return createPSAffector<PSScaleVelocityAffector>();
}

PSScaleVelocityAffector::PSScaleVelocityAffector()
    : _scaleVelocity(new (std::nothrow) PSDynamicAttributeFixed(1.0f)) {}

PSScaleVelocityAffector::~PSScaleVelocityAffector() {
    replaceDynamicAttribute(_scaleVelocity, nullptr);
}

void PSScaleVelocityAffector::setDynScaleVelocity(PSDynamicAttribute* scale) {
    replaceDynamicAttribute(_scaleVelocity, scale);
}

// The change is added along the heading: direction (3, 0, 4) has length 5, so a rate of 10 over a
// step of 0.1 gives (3.6, 0, 4.8), length 6. A negative change larger than the length turns the
// particle round.
void PSScaleVelocityAffector::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    const float length = particle->direction.length();
    if (length == 0.0f) {
        return;
    }
    const float change = PSDynamicAttributeHelper::calculate(
                             _scaleVelocity, attributeTime(_sinceStartSystem, ownerSystem(), particle), 0.0f) *
                         deltaTime;
    // This is a reference into the particle, so direction must not be written before the flip test
    // has compared the two.
    const Vec3& before = particle->direction;
    const Vec3 after = before + (before / length) * change;
    // A flip drops the whole change and does not bring the particle to rest: at length 5 a change
    // of -6 leaves the length at 5.
    if (_stopAtFlip &&
        (flipped(before.x, after.x) || flipped(before.y, after.y) || flipped(before.z, after.z))) {
        return;
    }
    particle->direction = after;
}

void PSScaleVelocityAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* scale = dynamic_cast<PSScaleVelocityAffector*>(affector);
    if (!scale) {
        return;
    }
    scale->setDynScaleVelocity(cloneDynamicAttribute(_scaleVelocity));
    scale->_sinceStartSystem = _sinceStartSystem;
    scale->_stopAtFlip = _stopAtFlip;
}

} // namespace engine
