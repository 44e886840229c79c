/*
 * Three process-wide registries turn a type name into a new emitter, affector or observer. Each
 * create method scans its own constant table of names and factory functions, calls the factory of
 * the matching row and returns what it made, or null when no row matches. The methods here keep no
 * record of what they create. The tables are independent, so one name can mean different things in
 * two of them: "Line" is both an emitter and an affector.
 */
#include "engine/scripted-particles/PSComponentRegistries.h"

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSColliders.h"
#include "engine/scripted-particles/PSColourScaleAffectors.h"
#include "engine/scripted-particles/PSEmitterKinds.h"
#include "engine/scripted-particles/PSFlockingAffectors.h"
#include "engine/scripted-particles/PSForceAffectors.h"
#include "engine/scripted-particles/PSForceFieldAffector.h"
#include "engine/scripted-particles/PSMotionAffectors.h"
#include "engine/scripted-particles/PSObserver.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "engine/scripted-particles/PSShapeEmitters.h"
#include "engine/scripted-particles/PSTextureRotationAffectors.h"

namespace engine {

// The function-local static is built on the first call and lives until the program ends. Callers
// share this one object and must not delete it.
PSEmitterRegistry* PSEmitterRegistry::getInstance() {
    static PSEmitterRegistry registry;
    return &registry;
}

// Names are compared whole and with case: "Box" finds a row, "box" does not. Adding a kind takes a
// row here and the include that declares its class.
PSEmitter* PSEmitterRegistry::createEmitter(const std::string& type) const {
    // Type names are kept word for word: scripts name the kinds by them.
    struct Kind {
        const char* type;
        // A plain function pointer: the lambdas below convert to it only because they capture
        // nothing.
        PSEmitter* (*create)();
    };
    // Built once and shared by later calls. The casts give each lambda the return type PSEmitter*;
    // without them it would return its own class's pointer and not convert to the type of create.
    static const Kind kKinds[] = {
        {"Box", [] { return static_cast<PSEmitter*>(PSBoxEmitter::create()); }},
        {"Circle", [] { return static_cast<PSEmitter*>(PSCircleEmitter::create()); }},
        {"Line", [] { return static_cast<PSEmitter*>(PSLineEmitter::create()); }},
        {"MeshSurface", [] { return static_cast<PSEmitter*>(PSMeshSurfaceEmitter::create()); }},
        {"Point", [] { return static_cast<PSEmitter*>(PSPointEmitter::create()); }},
        {"Position", [] { return static_cast<PSEmitter*>(PSPositionEmitter::create()); }},
        {"Slave", [] { return static_cast<PSEmitter*>(PSSlaveEmitter::create()); }},
        {"SphereSurface", [] { return static_cast<PSEmitter*>(PSSphereSurfaceEmitter::create()); }},
    };
    for (const Kind& kind : kKinds) {
        if (type == kind.type) {
            return kind.create();
        }
    }
    // An unknown name is an ordinary outcome here, neither logged nor asserted, so the caller has
    // to test the result before using it.
    return nullptr;
}

// Separate from the emitter registry's object, so a name is only looked up among affectors.
PSAffectorRegistry* PSAffectorRegistry::getInstance() {
    static PSAffectorRegistry registry;
    return &registry;
}

// The table ties the name to the class, and the two need not agree: "Colour" makes a
// PSColorAffector and "InterParticleCollider" a PSParticle3DInterParticleCollider. A class can be
// renamed without touching scripts, but changing a string stops scripts that use it from finding
// their affector.
PSAffector* PSAffectorRegistry::createAffector(const std::string& type) const {
    // Type names are kept word for word: scripts name the kinds by them.
    struct Kind {
        const char* type;
        PSAffector* (*create)();
    };
    // The rows are in alphabetical order for the reader only, since the scan does not rely on it.
    // Names must stay unique: of two equal ones the later row would never be reached.
    static const Kind kKinds[] = {
        {"Align", [] { return static_cast<PSAffector*>(PSAlignAffector::create()); }},
        {"BoxCollider", [] { return static_cast<PSAffector*>(PSBoxCollider::create()); }},
        {"CollisionAvoidance", [] { return static_cast<PSAffector*>(PSCollisionAvoidanceAffector::create()); }},
        {"Colour", [] { return static_cast<PSAffector*>(PSColorAffector::create()); }},
        {"FlockCentering", [] { return static_cast<PSAffector*>(PSFlockCenteringAffector::create()); }},
        {"ForceField", [] { return static_cast<PSAffector*>(PSForceFieldAffector::create()); }},
        {"GeometryRotator", [] { return static_cast<PSAffector*>(PSGeometryRotator::create()); }},
        {"Gravity", [] { return static_cast<PSAffector*>(PSGravityAffector::create()); }},
        {"InterParticleCollider",
         [] { return static_cast<PSAffector*>(PSParticle3DInterParticleCollider::create()); }},
        {"Jet", [] { return static_cast<PSAffector*>(PSJetAffector::create()); }},
        {"Line", [] { return static_cast<PSAffector*>(PSLineAffector::create()); }},
        {"LinearForce", [] { return static_cast<PSAffector*>(PSLinearForceAffector::create()); }},
        {"ParticleFollower", [] { return static_cast<PSAffector*>(PSParticleFollower::create()); }},
        {"PathFollower", [] { return static_cast<PSAffector*>(PSPathFollower::create()); }},
        {"PlaneCollider", [] { return static_cast<PSAffector*>(PSPlaneCollider::create()); }},
        {"Randomiser", [] { return static_cast<PSAffector*>(PSRandomiser::create()); }},
        {"Scale", [] { return static_cast<PSAffector*>(PSScaleAffector::create()); }},
        {"ScaleVelocity", [] { return static_cast<PSAffector*>(PSScaleVelocityAffector::create()); }},
        {"SineForce", [] { return static_cast<PSAffector*>(PSSineForceAffector::create()); }},
        {"SphereCollider", [] { return static_cast<PSAffector*>(PSSphereCollider::create()); }},
        {"TextureAnimator", [] { return static_cast<PSAffector*>(PSTextureAnimator::create()); }},
        {"TextureRotator", [] { return static_cast<PSAffector*>(PSTextureRotator::create()); }},
        {"VelocityMatching", [] { return static_cast<PSAffector*>(PSVelocityMatchingAffector::create()); }},
        {"Vortex", [] { return static_cast<PSAffector*>(PSVortexAffector::create()); }},
    };
    for (const Kind& kind : kKinds) {
        // Whole strings are compared, so a name that begins another is no danger: "Scale" matches
        // its own row and not "ScaleVelocity", just as "Line" does not match "LinearForce".
        if (type == kind.type) {
            return kind.create();
        }
    }
    // The colliders are found here too, being affectors; a name from the emitter or observer
    // table, such as "Box" or "OnTime", ends up at this null.
    return nullptr;
}

PSObserverRegistry* PSObserverRegistry::getInstance() {
    static PSObserverRegistry registry;
    return &registry;
}

// The "On" is part of each name: "OnClear" makes an observer, "Clear" gives null.
PSObserver* PSObserverRegistry::createObserver(const std::string& type) const {
    // Type names are kept word for word: scripts name the kinds by them.
    struct Kind {
        const char* type;
        PSObserver* (*create)();
    };
    // Each cast converts from the concrete class to PSObserver, which needs the full class
    // definitions from the observer headers; the forward declarations in this registry's own
    // header would not do.
    static const Kind kKinds[] = {
        {"OnClear", [] { return static_cast<PSObserver*>(PSOnClearObserver::create()); }},
        {"OnCollision", [] { return static_cast<PSObserver*>(PSOnCollisionObserver::create()); }},
        {"OnCount", [] { return static_cast<PSObserver*>(PSOnCountObserver::create()); }},
        {"OnEmission", [] { return static_cast<PSObserver*>(PSOnEmissionObserver::create()); }},
        {"OnEventFlag", [] { return static_cast<PSObserver*>(PSOnEventFlagObserver::create()); }},
        {"OnExpire", [] { return static_cast<PSObserver*>(PSOnExpireObserver::create()); }},
        {"OnPosition", [] { return static_cast<PSObserver*>(PSOnPositionObserver::create()); }},
        {"OnQuota", [] { return static_cast<PSObserver*>(PSOnQuotaObserver::create()); }},
        {"OnRandom", [] { return static_cast<PSObserver*>(PSOnRandomObserver::create()); }},
        {"OnTime", [] { return static_cast<PSObserver*>(PSOnTimeObserver::create()); }},
        {"OnVelocity", [] { return static_cast<PSObserver*>(PSOnVelocityObserver::create()); }},
    };
    for (const Kind& kind : kKinds) {
        if (type == kind.type) {
            // Each match calls the factory again, so asking twice for the same type runs create
            // twice; nothing is cached between calls.
            return kind.create();
        }
    }
    return nullptr;
}

} // namespace engine
