#pragma once
// The keywords of the motion affectors (align, path follower, particle
// follower, line, randomiser) and of the flocking affectors. None of these
// kinds takes nested blocks.
// Depends on: PSAffectorTranslator, PSMotionAffectors, PSFlockingAffectors.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

class PSAlignAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Every "path_follower_point" appends one point, in script order.
class PSPathFollowerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSParticleFollowerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSLineAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSRandomiserTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// No keywords of its own.
class PSFlockCenteringAffectorTranslator : public PSScriptTranslator {};

class PSVelocityMatchingAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSCollisionAvoidanceAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

} // namespace engine
