#pragma once

#include <GLES2/gl2.h>

namespace engine {

// Cached GL state: each call reaches GL only when the cached value differs.
namespace GLStateCache {

void setBlendFunc(GLenum sfactor, GLenum dfactor);
// Forgets every cached value and resets the director's matrix stacks.
void invalidateStateCache();

} // namespace GLStateCache
} // namespace engine
