/*
 * Declares one stateless translator for each look affector, all plugged into the script compiler
 * through the PSScriptTranslator interface. Keyword lines go to translateChildProperty and nested
 * blocks to translateChildObject, and both answer whether the node was taken.
 */
#pragma once
// The keywords of the colour, scale, velocity-scale, texture-animator,
// texture-rotator and geometry-rotator affectors, with the nested
// dynamic-attribute blocks of those that take them.
// Depends on: PSAffectorTranslator, PSColourScaleAffectors, PSTextureRotationAffectors.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

// Only the property hook is overridden, so nested blocks get the base class's treatment; the
// texture animator does the same.
class PSColorAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// Both hooks are overridden because each scale can be written as a single line or as a block. The
// two must accept the same scale keywords.
class PSScaleAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSScaleVelocityAffectorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSTextureAnimatorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSTextureRotatorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSGeometryRotatorTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
    bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

} // namespace engine
