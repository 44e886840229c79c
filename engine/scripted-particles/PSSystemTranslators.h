#pragma once
// The translators of a particle script's outer objects and of its dynamic
// attributes: the system translator names and fills the root system, the
// technique translator makes one child system per technique object, and the
// dynamic-attribute translator builds the random, curved, oscillating or
// fixed attribute a nested block describes.
// Depends on: PSScriptTranslator, PSParticleSystem3D, PSDynamicAttribute, PSMaterial.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

class PSDynamicAttribute;
class PSParticleSystem3D;

class PSParticleSystem3DTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool isParticleSystemTranslator() const override { return true; }

    // The root system being filled, set before each top-level node.
    PSParticleSystem3D* system = nullptr;
};

// The quotas a technique asks for, and how many techniques, emitters,
// affectors, observers and behaviours a script builds, are clamped to the
// limits of PSScriptLimits.
class PSTechniqueTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // The technique made by the last translate.
    PSParticleSystem3D* system = nullptr;
};

class PSDynamicAttributeTranslator : public PSScriptTranslator {
public:
    // Leaves the attribute in the node's context with one reference: the
    // component that takes it owns it.
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    PSDynamicAttribute* dynamicAttribute = nullptr;
};

} // namespace engine
