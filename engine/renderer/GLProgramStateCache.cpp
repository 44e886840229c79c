/*
 * Builds shared program states on demand in a map keyed by program pointer, so repeated requests
 * for one program give the same object. Callers get a borrowed pointer and must retain it if it is
 * to outlive a flush. A failed init stores nothing, so the next request tries again.
 */
#include "engine/renderer/GLProgramStateCache.h"

#include "engine/renderer/GLProgramState.h"

#include <new>

namespace engine {

namespace {

GLProgramStateCache* s_sharedGLProgramStateCache = nullptr;

} // namespace

GLProgramStateCache::GLProgramStateCache() = default;

GLProgramStateCache::~GLProgramStateCache() {
    removeAllGLProgramState();
}

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!s_sharedGLProgramStateCache) {
        s_sharedGLProgramStateCache = new (std::nothrow) GLProgramStateCache();
    }
    return s_sharedGLProgramStateCache;
}

void GLProgramStateCache::destroyInstance() {
    GLProgramStateCache* cache = s_sharedGLProgramStateCache;
    // Cleared before the delete, so a getInstance reached from the destructor's releases does not
    // return the dying cache.
    s_sharedGLProgramStateCache = nullptr;
    delete cache;
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    if (!program) {
        return nullptr;
    }
    auto it = _glProgramStates.find(program);
    if (it != _glProgramStates.end()) {
        return it->second;
    }
    auto* state = new (std::nothrow) GLProgramState();
    if (!state) {
        return nullptr;
    }
    if (!state->init(program)) {
        delete state;
        return nullptr;
    }
    // The map's reference is the only one: the creation reference is handed to it.
    _glProgramStates.emplace(program, state);
    return state;
}

void GLProgramStateCache::removeAllGLProgramState() {
    // Moved into a local so that code run by a release finds an empty map instead of changing the
    // one being walked.
    auto states = std::move(_glProgramStates);
    _glProgramStates.clear();
    for (auto& entry : states) {
        entry.second->release();
    }
}

} // namespace engine
