#pragma once
// The keywords of the force affectors and of the force-field affector. The
// constant and the sine force share the base force keywords.
// Depends on: PSAffectorTranslator, PSForceAffectors, PSForceFieldAffector.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

// "force_vector" and "force_application", for the kinds built on the base force.
class PSBaseForceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// No keywords of its own: the base force keywords.
class PSLinearForceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSineForceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSGravityAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSVortexAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    // A nested speed block with a dynamic attribute.
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSJetAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    // A nested acceleration block with a dynamic attribute.
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Applies every value with generation suppressed: the field is built once,
// when the affector prepares.
class PSForceFieldAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

} // namespace engine
