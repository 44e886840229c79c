/*
 * Supplies the conditions that PSObserver's frame flow asks for through observe: thresholds on
 * age, speed and position, counts, quotas and event flags. Kinds that keep the inherited
 * updateObserver are asked per particle, while the random kind draws once in preUpdateObserver and
 * the clear kind fires from postUpdateObserver. The quota kind works out its answer after one
 * frame and gives it in the next. Kinds with settings extend copyAttributesTo, which copies the
 * shared part first and then their own fields.
 */
#include "engine/scripted-particles/PSObserverKinds.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {

namespace {

// The nothrow new gives null instead of an exception when memory runs out. The initialiser accepts
// every object, because the member defaults are all the set-up a kind needs.
template <class T> T* createObserver() {
    return autoreleasedIfInitialised(new (std::nothrow) T(), [](T*) { return true; });
}

// Equal within one per cent of the larger magnitude.
bool nearlyEqual(float a, float b) {
    // For 10 and 10.05 the gap of 0.05 is within 0.1005, so they match. Against 0 only 0 itself
    // matches, as the allowance shrinks with the value.
    return std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * 0.01f;
}

// The tolerance applies to equality alone, since an age that advances in frame steps would seldom
// land exactly on a threshold. A value of 9.95 against 10 therefore passes both as less and as
// equal. An unknown code never holds.
bool compareTolerant(float value, float threshold, int compare) {
    switch (compare) {
    case CO_LESS_THAN:
        return value < threshold;
    case CO_EQUALS:
        return nearlyEqual(value, threshold);
    case CO_GREATER_THAN:
        return value > threshold;
    default:
        return false;
    }
}

// Equality is exact here, unlike in compareTolerant; the position kind compares through this one.
bool compareExact(float value, float threshold, int compare) {
    switch (compare) {
    case CO_LESS_THAN:
        return value < threshold;
    case CO_EQUALS:
        return value == threshold;
    case CO_GREATER_THAN:
        return value > threshold;
    default:
        return false;
    }
}

// One shared bit is enough, so a mask of 0 never matches, and a null particle counts as carrying
// no flag.
bool hasFlag(const PSParticle3D* particle, uint32_t flag) {
    return particle && (particle->eventFlags & flag) != 0;
}

} // namespace

// ---------------------------------------------------------------------------

PSOnTimeObserver* PSOnTimeObserver::create() {
    return createObserver<PSOnTimeObserver>();
}

void PSOnTimeObserver::preUpdateObserver(float deltaTime) {
    // The base call comes first because it decides _observe for this frame, which handleObserve
    // reads.
    PSObserver::preUpdateObserver(deltaTime);
    if (_particleSystem && _particleSystem->getAliveParticleCount() < 1) {
        // With no live particle to ask about, the since-start test is made here instead. The age
        // test answers false for the null particle. Calling handleObserve directly also passes by
        // the particle-kind filter in updateObserver.
        handleObserve(nullptr, deltaTime);
    }
}

bool PSOnTimeObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    float value = 0.0f;
    if (_sinceStartSystem) {
        if (!_particleSystem) {
            return false;
        }
        value = _particleSystem->getTimeElapsedSinceStart();
    } else if (particle) {
        // Age is the whole life less what is left: 5 seconds in total with 3.5 left gives 1.5,
        // which passes a greater-than threshold of 1.
        value = particle->totalTimeToLive - particle->timeToLive;
    } else {
        return false;
    }
    return compareTolerant(value, _threshold, _compare);
}

void PSOnTimeObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    // The cast gives null for a target of another kind, which then keeps just the shared settings.
    if (auto* target = dynamic_cast<PSOnTimeObserver*>(observer)) {
        target->_threshold = _threshold;
        target->_compare = _compare;
        target->_sinceStartSystem = _sinceStartSystem;
    }
}

// ---------------------------------------------------------------------------

PSOnCountObserver* PSOnCountObserver::create() {
    return createObserver<PSOnCountObserver>();
}

void PSOnCountObserver::notifyStart() {
    PSObserver::notifyStart();
    // The count is the number the next emitted particle will get, so each start numbers from 1
    // again.
    _count = 1;
}

// Only emitted particles that reach this call are numbered; those emitted in frames that the
// interval skips are not.
bool PSOnCountObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    if (!hasFlag(particle, PEF_EMITTED)) {
        return false;
    }
    switch (_compare) {
    case CO_GREATER_THAN:
        // With a threshold of 3, particles 1 to 3 fail and raise the count to 4; the fourth and
        // later ones pass and the count rests there.
        if (_count > _threshold) {
            return true;
        }
        _count += 1;
        return false;
    case CO_EQUALS: {
        // Compared before the increase, so a threshold of 3 matches the third particle.
        const bool result = _count == _threshold;
        _count += 1;
        return result;
    }
    case CO_LESS_THAN:
        // With a threshold of 3, particles 1 and 2 pass, then the count stays at 3 and the rest
        // fail. The default threshold of 0 lets none pass.
        if (_count < _threshold) {
            _count += 1;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void PSOnCountObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* target = dynamic_cast<PSOnCountObserver*>(observer)) {
        target->_count = _count;
        target->_threshold = _threshold;
        target->_compare = _compare;
    }
}

// ---------------------------------------------------------------------------

PSOnVelocityObserver* PSOnVelocityObserver::create() {
    return createObserver<PSOnVelocityObserver>();
}

bool PSOnVelocityObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    if (!particle) {
        return false;
    }
    // A threshold of 100 is tested as 200 when the velocity scale is 2; without a system it stands
    // unscaled.
    const float scaleVelocity = _particleSystem ? _particleSystem->getScaleVelocity() : 1.0f;
    return compareTolerant(particle->calculateVelocity(), scaleVelocity * _threshold, _compare);
}

void PSOnVelocityObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* target = dynamic_cast<PSOnVelocityObserver*>(observer)) {
        target->_threshold = _threshold;
        target->_compare = _compare;
    }
}

// ---------------------------------------------------------------------------

PSOnPositionObserver* PSOnPositionObserver::create() {
    return createObserver<PSOnPositionObserver>();
}

void PSOnPositionObserver::setPositionXThreshold(float threshold) {
    _positionThreshold.x = threshold;
    // Giving a threshold is what switches the axis on; a comparison set alone leaves it ignored by
    // observe.
    _compareXSet = true;
}

void PSOnPositionObserver::setPositionYThreshold(float threshold) {
    _positionThreshold.y = threshold;
    _compareYSet = true;
}

void PSOnPositionObserver::setPositionZThreshold(float threshold) {
    _positionThreshold.z = threshold;
    _compareZSet = true;
}

bool PSOnPositionObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    if (!particle) {
        return false;
    }
    // Thresholds follow the observer's scale: 10 on x with a scale of 2 is compared as 20.
    const struct {
        bool set;
        float value;
        float threshold;
        int compare;
    } axes[] = {
        {_compareXSet, particle->position.x, _positionThreshold.x * _observerScale.x, _compareX},
        {_compareYSet, particle->position.y, _positionThreshold.y * _observerScale.y, _compareY},
        {_compareZSet, particle->position.z, _positionThreshold.z * _observerScale.z, _compareZ},
    };
    for (const auto& axis : axes) {
        if (axis.set && compareExact(axis.value, axis.threshold, axis.compare)) {
            return true;
        }
    }
    return false;
}

void PSOnPositionObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* target = dynamic_cast<PSOnPositionObserver*>(observer)) {
        // Fields are written directly, because the threshold setters would switch on axes that are
        // off here.
        target->_positionThreshold = _positionThreshold;
        target->_compareXSet = _compareXSet;
        target->_compareYSet = _compareYSet;
        target->_compareZSet = _compareZSet;
        target->_compareX = _compareX;
        target->_compareY = _compareY;
        target->_compareZ = _compareZ;
    }
}

// ---------------------------------------------------------------------------

PSOnRandomObserver* PSOnRandomObserver::create() {
    return createObserver<PSOnRandomObserver>();
}

void PSOnRandomObserver::preUpdateObserver(float deltaTime) {
    PSObserver::preUpdateObserver(deltaTime);
    // One draw a frame, still subject to the enabled state, the interval and observe-until-event
    // that handleObserve checks. Handlers receive a null particle.
    handleObserve(nullptr, deltaTime);
}

// Left empty so that the particles of a frame do not each cause another draw.
void PSOnRandomObserver::updateObserver(PSParticle3D* /*particle*/, float /*deltaTime*/,
                                        bool /*firstParticle*/) {}

bool PSOnRandomObserver::observe(PSParticle3D* /*particle*/, float /*deltaTime*/) {
    // The higher the threshold, the less often this holds.
    return cRandomFraction() > _threshold;
}

void PSOnRandomObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* target = dynamic_cast<PSOnRandomObserver*>(observer)) {
        target->_threshold = _threshold;
    }
}

// ---------------------------------------------------------------------------

PSOnEmissionObserver* PSOnEmissionObserver::create() {
    return createObserver<PSOnEmissionObserver>();
}

bool PSOnEmissionObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    return hasFlag(particle, PEF_EMITTED);
}

PSOnExpireObserver* PSOnExpireObserver::create() {
    return createObserver<PSOnExpireObserver>();
}

bool PSOnExpireObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    return hasFlag(particle, PEF_EXPIRED);
}

PSOnCollisionObserver* PSOnCollisionObserver::create() {
    return createObserver<PSOnCollisionObserver>();
}

bool PSOnCollisionObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    return hasFlag(particle, PEF_COLLIDED);
}

PSOnEventFlagObserver* PSOnEventFlagObserver::create() {
    return createObserver<PSOnEventFlagObserver>();
}

bool PSOnEventFlagObserver::observe(PSParticle3D* particle, float /*deltaTime*/) {
    // Until a mask is set it is 0, and the condition cannot hold.
    return hasFlag(particle, _eventFlag);
}

void PSOnEventFlagObserver::copyAttributesTo(PSObserver* observer) {
    PSObserver::copyAttributesTo(observer);
    if (auto* target = dynamic_cast<PSOnEventFlagObserver*>(observer)) {
        target->_eventFlag = _eventFlag;
    }
}

// ---------------------------------------------------------------------------

PSOnQuotaObserver* PSOnQuotaObserver::create() {
    return createObserver<PSOnQuotaObserver>();
}

// Computed once after the frame, so that observe gives every particle of the next frame the same
// answer.
void PSOnQuotaObserver::postUpdateObserver(float /*deltaTime*/) {
    _result = false;
    if (!_particleSystem) {
        return;
    }
    unsigned int quota = 0;
    if (_particleTypeToObserveSet) {
        switch (_particleTypeToObserve) {
        case ParticleKind::VISUAL:
            quota = _particleSystem->getParticleQuota();
            break;
        case ParticleKind::TECHNIQUE:
            quota = _particleSystem->getEmittedTechniqueQuota();
            break;
        case ParticleKind::EMITTER:
            quota = _particleSystem->getEmittedEmitterQuota();
            break;
        default:
            break;
        }
    } else {
        // With no kind chosen the three quotas are summed: 500, 50 and 10 are reached at 560 live
        // particles.
        quota = _particleSystem->getParticleQuota() + _particleSystem->getEmittedEmitterQuota() +
                _particleSystem->getEmittedTechniqueQuota();
    }
    _result = _particleSystem->getAliveParticleCount() >= static_cast<int>(quota);
}

bool PSOnQuotaObserver::observe(PSParticle3D* /*particle*/, float /*deltaTime*/) {
    return _result;
}

// ---------------------------------------------------------------------------

PSOnClearObserver* PSOnClearObserver::create() {
    return createObserver<PSOnClearObserver>();
}

void PSOnClearObserver::notifyStart() {
    PSObserver::notifyStart();
    // A system that has had no particle since its start must not count as cleared.
    _continue = false;
}

// Seeing a first particle arms the event; nothing is observed per particle.
void PSOnClearObserver::updateObserver(PSParticle3D* /*particle*/, float /*deltaTime*/, bool firstParticle) {
    if (firstParticle) {
        _continue = true;
    }
}

void PSOnClearObserver::postUpdateObserver(float deltaTime) {
    if (_continue && _particleSystem && _particleSystem->getAliveParticleCount() <= 0) {
        // Called directly, because observe answers false for this kind and handleObserve would
        // stop there. Disarming afterwards gives one event for each emptying, until a new first
        // particle arms it again.
        handleEvent(nullptr, deltaTime);
        _continue = false;
    }
}

bool PSOnClearObserver::observe(PSParticle3D* /*particle*/, float /*deltaTime*/) {
    return false;
}

} // namespace engine
