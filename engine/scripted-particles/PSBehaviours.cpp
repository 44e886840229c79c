/*
 * Makes behaviours by type name and implements the one that copies position and direction from a
 * master particle on each update. The master has to be set separately, since neither creation nor
 * cloning supplies one.
 */
#include "engine/scripted-particles/PSBehaviours.h"

#include "engine/foundation/CreateAutoreleased.h"

#include <new>

namespace engine {

PSSlaveBehaviour* PSSlaveBehaviour::create() {
    return autoreleasedIfInitialised(new (std::nothrow) PSSlaveBehaviour(), [](PSSlaveBehaviour*) { return true; });
}

void PSSlaveBehaviour::updateBehaviour(PSParticle3D* particle, float /*deltaTime*/) {
    // With no master, or once the master carries the expired flag, the particle keeps its last
    // position and direction.
    if (particle && _masterParticle && (_masterParticle->eventFlags & PEF_EXPIRED) == 0) {
        particle->position = _masterParticle->position;
        particle->direction = _masterParticle->direction;
    }
}

PSSlaveBehaviour* PSSlaveBehaviour::clone() {
    PSSlaveBehaviour* copy = create();
    if (copy) {
        copyAttributesTo(copy);
    }
    return copy;
}

void PSSlaveBehaviour::copyAttributesTo(PSBehaviour* behaviour) {
    PSBehaviour::copyAttributesTo(behaviour);
}

PSBehaviourRegistry* PSBehaviourRegistry::getInstance() {
    static PSBehaviourRegistry registry;
    return &registry;
}

PSBehaviour* PSBehaviourRegistry::createBehaviour(const std::string& type) const {
    // Type names are kept word for word: scripts name the kinds by them.
    if (type == "Slave") {
        return PSSlaveBehaviour::create();
    }
    return nullptr;
}

} // namespace engine
