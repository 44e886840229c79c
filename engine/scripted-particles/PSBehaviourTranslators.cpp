/*
 * Turns a parsed behaviour object into a behaviour and adds it as a template to the enclosing
 * particle system. The type word must be known to the registry both as a translator and as a
 * behaviour, otherwise nothing is made and the result stays null.
 */
#include "engine/scripted-particles/PSBehaviourTranslators.h"

#include "engine/scripted-particles/PSBehaviours.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

namespace engine {

PSScriptTranslator* PSBehaviourRegistry::getTranslator(const std::string& type) const {
    static PSSlaveBehaviourTranslator slave;
    return type == "Slave" ? &slave : nullptr;
}

void PSBehaviourTranslator::translate(PSScriptCompiler* compiler, PSAbstractNode* node) {
    behaviour = nullptr;
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    auto* object = static_cast<PSObjectAbstractNode*>(node);
    const std::string type = object->name;
    PSBehaviourRegistry* registry = PSBehaviourRegistry::getInstance();
    PSScriptTranslator* kind = type.empty() ? nullptr : registry->getTranslator(type);
    PSBehaviour* made = kind ? registry->createBehaviour(type) : nullptr;
    if (made == nullptr) {
        return;
    }
    made->setBehaviourType(type);
    // The cast is unchecked, so the parent's context must be a PSParticleSystem3D. Without one the
    // behaviour is still built but attached to nothing.
    if (object->parent != nullptr && object->parent->context != nullptr) {
        static_cast<PSParticleSystem3D*>(object->parent->context)->addBehaviourTemplate(made);
    }
    object->context = made;
    walkKindChildren(compiler, object, kind);
    behaviour = made;
}

} // namespace engine
