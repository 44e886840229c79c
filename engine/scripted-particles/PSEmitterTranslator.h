#pragma once
// An "emitter" object inside a technique becomes one emitter of it: made by
// the emitter registry from the type word, attached, and configured from the
// common emitter keywords, dynamic-attribute blocks and the kind's own
// keywords (through the kind's translator in the registry).
// Depends on: PSScriptTranslator, PSSystemTranslators (dynamic attributes),
// PSEmitter, the shape emitters, the emitter kinds, PSComponentRegistries.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

class PSEmitter;

class PSEmitterTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // The emitter built by the latest translate.
    PSEmitter* emitter = nullptr;
};

// The kinds' own keywords; each takes the property's parent's context as its emitter.
class PSBoxEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSCircleEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSLineEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSMeshSurfaceEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// No keywords of its own.
class PSPointEmitterTranslator : public PSScriptTranslator {};

class PSPositionEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSlaveEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSSphereSurfaceEmitterTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

} // namespace engine
