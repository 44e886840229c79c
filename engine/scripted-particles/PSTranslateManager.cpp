/*
 * Feeds the top-level nodes of a parsed script one by one to a translator, and picks the
 * translator for an object node from its class word and the class of its parent. The translators
 * are members of the one manager and are used again for each node, so their target is assigned
 * just before each translate call and a returned pointer stays owned by the manager.
 */
#include "engine/scripted-particles/PSTranslateManager.h"

#include "engine/scripted-particles/PSScriptTokens.h"

namespace engine {

// Built on the first call; C++ guarantees that this happens once even if threads race to it.
PSTranslateManager* PSTranslateManager::getInstance() {
    static PSTranslateManager manager;
    return &manager;
}

void PSTranslateManager::translateParticleSystem(PSParticleSystem3D* system,
                                                 const PSAbstractNodeList* nodes) {
    if (nodes == nullptr) {
        return;
    }
    for (PSAbstractNode* node : *nodes) {
        _systemTranslator.system = system;
        _systemTranslator.translate(PSScriptCompiler::getInstance(), node);
    }
}

void PSTranslateManager::translateMaterialSystem(PSMaterialLibrary* library,
                                                 const PSAbstractNodeList* nodes) {
    if (nodes == nullptr) {
        return;
    }
    for (PSAbstractNode* node : *nodes) {
        _materialTranslator.setMaterialLibrary(library);
        _materialTranslator.translate(PSScriptCompiler::getInstance(), node);
    }
}

PSScriptTranslator* PSTranslateManager::getTranslator(PSAbstractNode* node) {
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return nullptr;
    }
    // The cast relies on the OBJECT check above.
    const std::string& cls = static_cast<PSObjectAbstractNode*>(node)->cls;
    std::string parentCls;
    if (node->parent != nullptr && node->parent->type == PSAbstractNodeType::OBJECT) {
        parentCls = static_cast<PSObjectAbstractNode*>(node->parent)->cls;
    }
    // An alias is accepted as a parent in place of whichever class is asked for.
    auto parentIs = [&parentCls](size_t token) {
        return parentCls == PSScriptTokens[token] || parentCls == PSScriptTokens[TOKEN_ALIAS];
    };

    // System and material match under any parent; the classes below are tied to one.
    if (cls == PSScriptTokens[TOKEN_SYSTEM]) {
        return &_systemTranslator;
    }
    if (cls == PSScriptTokens[TOKEN_MATERIAL]) {
        return &_materialTranslator;
    }
    if (cls == PSScriptTokens[TOKEN_TECHNIQUE]) {
        return parentIs(TOKEN_SYSTEM) ? &_techniqueTranslator : nullptr;
    }
    struct Row {
        size_t token;
        PSScriptTranslator* translator;
    };
    const Row inTechnique[] = {
        {TOKEN_RENDERER, &_rendererTranslator}, {TOKEN_EMITTER, &_emitterTranslator},
        {TOKEN_AFFECTOR, &_affectorTranslator}, {TOKEN_BEHAVIOUR, &_behaviourTranslator},
        {TOKEN_OBSERVER, &_observerTranslator},
    };
    for (const Row& row : inTechnique) {
        if (cls == PSScriptTokens[row.token]) {
            // A known class in the wrong place ends the search: an emitter directly inside a
            // system gives null.
            return parentIs(TOKEN_TECHNIQUE) ? row.translator : nullptr;
        }
    }
    if (cls == PSScriptTokens[TOKEN_HANDLER]) {
        return parentIs(TOKEN_OBSERVER) ? &_eventHandlerTranslator : nullptr;
    }
    return nullptr;
}

} // namespace engine
