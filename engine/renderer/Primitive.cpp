/*
 * Draws a range of vertices, through an index buffer if there is one and in stored order
 * otherwise. create retains both buffers' owners and the destructor releases them, so they live as
 * long as the primitive.
 */
#include "engine/renderer/Primitive.h"

#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/renderer/VertexIndexData.h"

#include <cstdint>
#include <new>

namespace engine {

Primitive* Primitive::create(VertexData* verts, IndexBuffer* indices, GLenum type) {
    if (!verts) {
        return nullptr;
    }
    auto* primitive = new (std::nothrow) Primitive();
    if (!primitive) {
        return nullptr;
    }
    primitive->_verts = verts;
    verts->retain();
    // Null indices are allowed and make draw take the glDrawArrays branch.
    primitive->_indices = indices;
    if (indices) {
        indices->retain();
    }
    primitive->_type = type;
    primitive->autorelease();
    return primitive;
}

Primitive::~Primitive() {
    if (_verts) {
        _verts->release();
    }
    if (_indices) {
        _indices->release();
    }
}

void Primitive::draw() {
    if (!_verts) {
        return;
    }
    _verts->use();
    if (_indices) {
        const GLenum type =
            _indices->getType() == IndexBuffer::IndexType::UINT_32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        // GL wants a byte offset, while _start counts indices: a start of 6 gives 12 with 2-byte
        // indices and 24 with 4-byte ones.
        const intptr_t offset = static_cast<intptr_t>(_start) * _indices->getSizePerIndex();
        glDrawElements(_type, _count, type, reinterpret_cast<GLvoid*>(offset));
    } else {
        // Here _start counts vertices, so no conversion is needed.
        glDrawArrays(_type, _start, _count);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace engine
