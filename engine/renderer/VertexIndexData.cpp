/*
 * Keeps a table of vertex streams, one per semantic, and turns it into GL attribute state when use
 * is called. setStream fills the table and holds a reference on each buffer until the stream is
 * replaced or the VertexData is destroyed. use enables the arrays first, then sets the pointers in
 * semantic order, and leaves the last buffer bound to GL_ARRAY_BUFFER.
 */
#include "engine/renderer/VertexIndexData.h"

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/VertexIndexBuffer.h"

#include <cstdint>
#include <new>

namespace engine {

VertexData* VertexData::create() {
    auto* data = new (std::nothrow) VertexData();
    if (data) {
        data->autorelease();
    }
    return data;
}

VertexData::~VertexData() {
    for (auto& entry : _vertBuffers) {
        entry.second.first->release();
    }
    _vertBuffers.clear();
}

bool VertexData::setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream) {
    if (!buffer) {
        return false;
    }
    auto it = _vertBuffers.find(stream._semantic);
    // Retained before the old buffer is released, so setting the buffer that is already there
    // cannot drop its last reference.
    buffer->retain();
    if (it != _vertBuffers.end()) {
        it->second.first->release();
        it->second.first = buffer;
        it->second.second = stream;
    } else {
        _vertBuffers.emplace(stream._semantic, std::make_pair(buffer, stream));
    }
    return true;
}

void VertexData::use() {
    uint32_t flags = 0;
    for (const auto& entry : _vertBuffers) {
        // Semantics outside the mask cannot be enabled through the cache.
        if (entry.first >= 0 && entry.first < 32) {
            flags |= 1u << entry.first;
        }
    }
    GLStateCache::enableVertexAttribs(flags);

    bool first = true;
    GLuint lastVBO = 0;
    for (const auto& entry : _vertBuffers) {
        const VertexStreamAttribute& attrib = entry.second.second;
        VertexBuffer* buffer = entry.second.first;
        if (attrib._semantic < 0) {
            continue;
        }
        const GLuint vbo = buffer->getVBO();
        // glVertexAttribPointer captures the buffer bound at the time of the call. Neighbouring
        // streams in one interleaved buffer share a single bind; `first` forces the initial one.
        if (first || vbo != lastVBO) {
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            lastVBO = vbo;
            first = false;
        }
        glVertexAttribPointer(static_cast<GLuint>(attrib._semantic), attrib._size, attrib._type,
                              attrib._normalize ? GL_TRUE : GL_FALSE, buffer->getSizePerVertex(),
                              reinterpret_cast<GLvoid*>(static_cast<intptr_t>(attrib._offset)));
    }
}

const VertexStreamAttribute* VertexData::getStreamAttribute(int semantic) const {
    auto it = _vertBuffers.find(semantic);
    return it != _vertBuffers.end() ? &it->second.second : nullptr;
}

VertexBuffer* VertexData::getStreamBuffer(int semantic) const {
    auto it = _vertBuffers.find(semantic);
    return it != _vertBuffers.end() ? it->second.first : nullptr;
}

} // namespace engine
