#pragma once
// The behaviour kinds a technique clones into each of its particles, and the
// registry that makes them by type name. The one kind, "Slave", keeps a
// particle on its master particle while that one lives.
// Depends on: PSParticle3D (the behaviour base).

#include "engine/scripted-particles/PSParticle3D.h"

#include <string>

namespace engine {

class PSScriptTranslator;

class PSSlaveBehaviour : public PSBehaviour {
public:
    static PSSlaveBehaviour* create();

    // Follows the master's position and direction until the master expires.
    void updateBehaviour(PSParticle3D* particle, float deltaTime) override;
    PSSlaveBehaviour* clone() override;
    // The base copy only: a copy has no master until its emitter gives one.
    void copyAttributesTo(PSBehaviour* behaviour) override;

    PSParticle3D* getMasterParticle() const { return _masterParticle; }
    void setMasterParticle(PSParticle3D* master) { _masterParticle = master; }

private:
    PSSlaveBehaviour() = default;

    // Not owned: a particle of the master technique's pool.
    PSParticle3D* _masterParticle = nullptr;
};

class PSBehaviourRegistry {
public:
    static PSBehaviourRegistry* getInstance();
    // The kind's script translator, or null for a name it does not know.
    // Defined with the behaviour translators.
    PSScriptTranslator* getTranslator(const std::string& type) const;
    // A new autoreleased behaviour of the type ("Slave"), or null.
    PSBehaviour* createBehaviour(const std::string& type) const;
};

} // namespace engine
