#include "engine/renderer/GLProgramCache.h"

#include <new>

namespace engine {

namespace {

GLProgramCache* s_sharedGLProgramCache = nullptr;

} // namespace

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache() = default;

GLProgramCache* GLProgramCache::getInstance() {
    if (!s_sharedGLProgramCache) {
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
    }
    return s_sharedGLProgramCache;
}

void GLProgramCache::destroyInstance() {
    if (s_sharedGLProgramCache) {
        s_sharedGLProgramCache->release();
        s_sharedGLProgramCache = nullptr;
    }
}

} // namespace engine
