#pragma once
// The translate manager owns one translator per top-level and nested object
// class, starts the translation of a whole particle or material script, and
// tells which translator handles a nested object from its class word and its
// parent's.
// Depends on: every family translator.

#include "engine/scripted-particles/PSAffectorTranslator.h"
#include "engine/scripted-particles/PSBehaviourTranslators.h"
#include "engine/scripted-particles/PSEmitterTranslator.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSObserverTranslators.h"
#include "engine/scripted-particles/PSRendererTranslator.h"
#include "engine/scripted-particles/PSSystemTranslators.h"

namespace engine {

class PSTranslateManager {
public:
    static PSTranslateManager* getInstance();

    PSTranslateManager() = default;
    PSTranslateManager(const PSTranslateManager&) = delete;
    PSTranslateManager& operator=(const PSTranslateManager&) = delete;
    virtual ~PSTranslateManager() = default;

    // Every top-level node goes to the system translator with system as its target.
    void translateParticleSystem(PSParticleSystem3D* system, const PSAbstractNodeList* nodes);
    // Every top-level node goes to the material translator with library as its target.
    void translateMaterialSystem(PSMaterialLibrary* library, const PSAbstractNodeList* nodes);
    // The translator of an object node by its class word and its parent's; null otherwise.
    virtual PSScriptTranslator* getTranslator(PSAbstractNode* node);

private:
    PSParticleSystem3DTranslator _systemTranslator;
    PSTechniqueTranslator _techniqueTranslator;
    PSRendererTranslator _rendererTranslator;
    PSEmitterTranslator _emitterTranslator;
    PSAffectorTranslator _affectorTranslator;
    PSMaterialTranslator _materialTranslator;
    PSEventHandlerTranslator _eventHandlerTranslator;
    PSObserverTranslator _observerTranslator;
    PSBehaviourTranslator _behaviourTranslator;
};

} // namespace engine
