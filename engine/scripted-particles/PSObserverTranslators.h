#pragma once
// An "observer" object inside a technique becomes an observer of it, and a
// "handler" object inside an observer one of its event handlers: each made
// by its registry from the object's type word and configured from the
// common keywords and the kind's own (through the kind's translator).
// Depends on: PSScriptTranslator, PSObserver and its kinds, PSEventHandlers,
// PSComponentRegistries, PSParticleSystem3D.

#include "engine/scripted-particles/PSScriptTranslator.h"

namespace engine {

class PSEventHandler;
class PSObserver;

class PSObserverTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // The observer built by the latest translate.
    PSObserver* observer = nullptr;
};

class PSEventHandlerTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // The handler built by the latest translate.
    PSEventHandler* eventHandler = nullptr;
};

// The observer kinds' own keywords; each takes the property's parent's
// context as its observer. The kinds without keywords decline every property.
class PSOnClearObserverTranslator : public PSScriptTranslator {};
class PSOnCollisionObserverTranslator : public PSScriptTranslator {};
class PSOnEmissionObserverTranslator : public PSScriptTranslator {};
class PSOnExpireObserverTranslator : public PSScriptTranslator {};
class PSOnQuotaObserverTranslator : public PSScriptTranslator {};

class PSOnCountObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnEventFlagObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnPositionObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnRandomObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnTimeObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSOnVelocityObserverTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

// The handler kinds' own keywords; each takes the property's parent's
// context as its handler. The kinds without keywords decline every property.
class PSDoExpireEventHandlerTranslator : public PSScriptTranslator {};
class PSDoFreezeEventHandlerTranslator : public PSScriptTranslator {};
class PSDoStopSystemEventHandlerTranslator : public PSScriptTranslator {};

class PSDoAffectorEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSDoEnableComponentEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSDoPlacementParticleEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

class PSDoScaleEventHandlerTranslator : public PSScriptTranslator {
public:
    bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node) override;
};

} // namespace engine
