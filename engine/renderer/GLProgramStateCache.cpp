#include "engine/renderer/GLProgramStateCache.h"

#include <new>

namespace engine {

namespace {

GLProgramStateCache* s_sharedGLProgramStateCache = nullptr;

} // namespace

GLProgramStateCache::GLProgramStateCache() = default;

GLProgramStateCache::~GLProgramStateCache() = default;

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (!s_sharedGLProgramStateCache) {
        s_sharedGLProgramStateCache = new (std::nothrow) GLProgramStateCache();
    }
    return s_sharedGLProgramStateCache;
}

void GLProgramStateCache::destroyInstance() {
    if (s_sharedGLProgramStateCache) {
        s_sharedGLProgramStateCache->release();
        s_sharedGLProgramStateCache = nullptr;
    }
}

} // namespace engine
