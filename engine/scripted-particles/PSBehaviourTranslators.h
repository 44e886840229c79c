#pragma once
// A "behaviour" object inside a technique becomes a behaviour template of
// it, made by the behaviour registry from the object's type word.
// Depends on: PSScriptTranslator, PSBehaviours, PSParticleSystem3D.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

class PSBehaviour;

class PSBehaviourTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // The behaviour built by the latest translate.
    PSBehaviour* behaviour = nullptr;
};

// The slave behaviour has no keywords: every property is declined.
class PSSlaveBehaviourTranslator : public PSScriptTranslator {};

} // namespace engine
