#include "engine/scripted-particles/PSComponentRegistries.h"

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSEmitterKinds.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "engine/scripted-particles/PSShapeEmitters.h"


namespace engine {

PSEmitterRegistry* PSEmitterRegistry::getInstance() {
    static PSEmitterRegistry registry;
    return &registry;
}

PSEmitter* PSEmitterRegistry::createEmitter(const std::string& type) const {
    // Type names are kept word for word: scripts name the kinds by them.
    struct Kind {
        const char* type;
        PSEmitter* (*create)();
    };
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
    return nullptr;
}

PSAffectorRegistry* PSAffectorRegistry::getInstance() {
    static PSAffectorRegistry registry;
    return &registry;
}

PSAffector* PSAffectorRegistry::createAffector(const std::string& /*type*/) const {
    // No affector kind exists yet: every name is unknown.
    return nullptr;
}

PSObserverRegistry* PSObserverRegistry::getInstance() {
    static PSObserverRegistry registry;
    return &registry;
}

PSObserver* PSObserverRegistry::createObserver(const std::string& type) const {
    // Type names are kept word for word: scripts name the kinds by them.
    struct Kind {
        const char* type;
        PSObserver* (*create)();
    };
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
            return kind.create();
        }
    }
    return nullptr;
}

} // namespace engine
