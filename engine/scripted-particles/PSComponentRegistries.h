#pragma once
// The factory side of the registries that make components by type name:
// a technique that copies itself makes its components' copies through them.
// The script translators of each kind join the same registries.
// Depends on: PSEmitter, PSAffector, PSObserver.

#include <string>

namespace engine {

class PSAffector;
class PSEmitter;
class PSObserver;
class PSScriptTranslator;

class PSEmitterRegistry {
public:
    static PSEmitterRegistry* getInstance();
    // A new autoreleased emitter of the type ("Box", "Circle", "Line",
    // "MeshSurface", "Point", "Position", "Slave", "SphereSurface") with its
    // defaults, or null for another name.
    PSEmitter* createEmitter(const std::string& type) const;
    // The script translator of the type's own keywords, or null for another
    // name ("Vertex" included). Defined with the emitter translators.
    PSScriptTranslator* getTranslator(const std::string& type) const;
};

class PSAffectorRegistry {
public:
    static PSAffectorRegistry* getInstance();
    // A new autoreleased affector of the type with its defaults, or null for
    // a name it does not know and for the placeholders "Dummy01" and "Dummy02".
    PSAffector* createAffector(const std::string& type) const;
    // The script translator of the type's own keywords (placeholders
    // included), or null for another name. Defined with the affector translator.
    PSScriptTranslator* getTranslator(const std::string& type) const;
};

class PSObserverRegistry {
public:
    static PSObserverRegistry* getInstance();
    // A new autoreleased observer of the type ("OnClear", "OnCollision",
    // "OnCount", "OnEmission", "OnEventFlag", "OnExpire", "OnPosition",
    // "OnQuota", "OnRandom", "OnTime", "OnVelocity"), or null.
    PSObserver* createObserver(const std::string& type) const;
    // The kind's script translator, or null. Defined with the observer translators.
    PSScriptTranslator* getTranslator(const std::string& type) const;
};

} // namespace engine
