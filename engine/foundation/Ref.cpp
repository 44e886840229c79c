/*
 * Implements the reference count that decides when an object is deleted, and keeps an installed
 * script engine informed. An object starts with one reference, and autorelease passes one to the
 * current pool. The release that reaches zero deletes the object, whose destructor then drops its
 * script-side record.
 */
#include "engine/foundation/Ref.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/ScriptSupport.h"

namespace engine {

namespace {

unsigned int s_lastObjectID = 0;

// The installed script engine, or null when there is none (the usual case).
ScriptEngineProtocol* installedScriptEngine() {
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    return manager ? manager->getScriptEngine() : nullptr;
}

} // namespace

Ref::Ref()
    : _referenceCount(1), _ID(++s_lastObjectID), _scriptObject(nullptr), _scriptID(0), _rooted(false) {}

Ref::~Ref() {
    ScriptEngineProtocol* engine = installedScriptEngine();
    if (!engine) {
        return;
    }
    if (_scriptID != 0 || engine->getScriptType() == kScriptTypeTracked) {
        engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() {
    ++_referenceCount;
}

void Ref::release() {
    --_referenceCount;
    if (_referenceCount == 0) {
        ScriptEngineProtocol* engine = installedScriptEngine();
        if (engine && engine->getScriptType() == kScriptTypeTracked) {
            // Told before the delete, while the derived object is still whole; by the time ~Ref
            // runs, the derived parts are gone.
            engine->onReferenceCountZero(this);
        }
        delete this;
    }
}

Ref* Ref::autorelease() {
    PoolManager* manager = PoolManager::getInstance();
    AutoreleasePool* pool = manager ? manager->getCurrentPool() : nullptr;
    if (pool) {
        pool->addObject(this);
    }
    return this;
}

} // namespace engine
