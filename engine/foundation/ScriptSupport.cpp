/*
 * Delivers native node and action events to the one optional script engine and passes its verdict
 * back to the caller. Senders look the holder up without creating it, so with no holder or no
 * engine they quietly report false. Event records are built on the stack for each call, and the
 * holder owns the installed engine until it is replaced or removed.
 */
#include "engine/foundation/ScriptSupport.h"

#include <new>

namespace engine {

namespace {

ScriptEngineManager* s_scriptEngineManager = nullptr;

ScriptEngineProtocol* currentEngine() {
    return s_scriptEngineManager ? s_scriptEngineManager->getScriptEngine() : nullptr;
}

// The event, its data and the action code all live in this frame, so an engine must copy whatever
// it keeps before sendEvent returns.
bool sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int action) {
    BasicScriptData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event) != 0;
}

} // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (s_scriptEngineManager == nullptr) {
        s_scriptEngineManager = new (std::nothrow) ScriptEngineManager();
    }
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    if (s_scriptEngineManager) {
        delete s_scriptEngineManager;
        s_scriptEngineManager = nullptr;
    }
}

ScriptEngineManager::~ScriptEngineManager() {
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* scriptEngine) {
    // Reinstalling the current engine must do nothing, or it would be deleted and then stored as a
    // dangling pointer.
    if (_scriptEngine != scriptEngine) {
        removeScriptEngine();
        _scriptEngine = scriptEngine;
    }
}

void ScriptEngineManager::removeScriptEngine() {
    // Clearing the member before the delete means an event sent from the engine's destructor finds
    // no engine.
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

bool ScriptEngineManager::sendActionEventToScript(Action* actionObject, int eventType, void* param) {
    ScriptEngineProtocol* engine = currentEngine();
    if (!engine) {
        return false;
    }
    ActionObjectScriptData data(actionObject, &eventType, param);
    ScriptEvent event(kScriptActionEvent, &data);
    return engine->sendEvent(&event) != 0;
}

bool ScriptEngineManager::sendNodeEventToScript(Node* node, int action) {
    ScriptEngineProtocol* engine = currentEngine();
    if (!engine) {
        return false;
    }
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToScriptExtended(Node* node, int action) {
    ScriptEngineProtocol* engine = currentEngine();
    if (!engine || engine->isCalledFromScript()) {
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

void ScriptEngineManager::sendNodeEventToScriptUnchecked(Node* node, int action) {
    if (ScriptEngineProtocol* engine = currentEngine()) {
        sendNodeEvent(engine, node, action);
    }
}

} // namespace engine
