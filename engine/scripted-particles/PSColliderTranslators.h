#pragma once
// The keywords of the colliders. The plane, box and sphere colliders fall back
// on the shared collider keywords; the inter-particle collider does not.
// Depends on: PSAffectorTranslator, PSColliders.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

// "friction", "bouncyness", "intersection" and "collision_type".
class PSBaseColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSPlaneColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSBoxColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSphereColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSInterParticleColliderTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

} // namespace engine
