#include "engine/scripted-particles/PSComponentRegistries.h"

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSObserver.h"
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
        {"Point", [] { return static_cast<PSEmitter*>(PSPointEmitter::create()); }},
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

PSObserver* PSObserverRegistry::createObserver(const std::string& /*type*/) const {
    // No observer kind exists yet: every name is unknown.
    return nullptr;
}

} // namespace engine
