/*
 * Allocates GL vertex and index buffers of a fixed size and fills them in clamped pieces. init
 * checks the byte size before it generates the GL name, so a refused buffer owns no GL object. Two
 * file-wide flags decide at init whether a buffer also keeps a shadow copy; the update methods
 * test the copy itself, so switching a flag later leaves existing buffers as they are. GL work
 * binds the buffer and then binds 0, so a current context is needed and the earlier binding of the
 * target is not restored.
 */
#include "engine/renderer/VertexIndexBuffer.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace engine {

namespace {

bool s_vertexShadowCopy = false;
bool s_indexShadowCopy = false;

// Byte size of count items of `itemSize`; false when either is below 1 or the
// product does not fit an int (GL takes the size as a signed value).
bool byteSize(int itemSize, int count, int* bytes) {
    if (itemSize < 1 || count < 1) {
        return false;
    }
    // Widened before multiplying so the product cannot wrap: 65536 * 65536 gives 4294967296 here,
    // above the int limit of 2147483647, and is refused.
    const int64_t total = static_cast<int64_t>(itemSize) * count;
    if (total > std::numeric_limits<int>::max()) {
        return false;
    }
    *bytes = static_cast<int>(total);
    return true;
}

// Clamps the range [begin, begin + count) to [0, capacity). False when nothing
// of it lies inside: the update is refused before any byte is copied.
bool clampRange(int capacity, int* begin, int* count) {
    if (*count < 1) {
        return false;
    }
    if (*begin < 0) {
        *begin = 0;
    }
    if (*begin >= capacity) {
        return false;
    }
    // The sum is formed in 64 bits because begin + count can pass the int range. With capacity 10,
    // begin 8 and count 5, 13 exceeds 10 and count becomes 2.
    if (static_cast<int64_t>(*begin) + *count > capacity) {
        *count = capacity - *begin;
    }
    return true;
}

void deleteBuffer(GLuint* name) {
    // Name 0 means no buffer was generated, as after a refused init.
    if (*name != 0 && glIsBuffer(*name)) {
        glDeleteBuffers(1, name);
        *name = 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// VertexBuffer

VertexBuffer* VertexBuffer::create(int sizePerVertex, int vertexNumber, GLenum usage) {
    auto* buffer = new (std::nothrow) VertexBuffer();
    // Only an initialised buffer is autoreleased; a refused one is deleted directly, and delete
    // accepts the null of a failed allocation.
    if (buffer && buffer->init(sizePerVertex, vertexNumber, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

VertexBuffer::VertexBuffer() = default;

VertexBuffer::~VertexBuffer() {
    deleteBuffer(&_vbo);
    _shadowCopy.clear();
}

bool VertexBuffer::init(int sizePerVertex, int vertexNumber, GLenum usage) {
    int bytes = 0;
    if (!byteSize(sizePerVertex, vertexNumber, &bytes)) {
        return false;
    }
    _sizePerVertex = sizePerVertex;
    _vertexNumber = vertexNumber;
    _usage = usage;
    if (s_vertexShadowCopy) {
        // At least one byte long, since byteSize refuses anything smaller. An empty vector
        // therefore means that copies were off at creation.
        _shadowCopy.assign(static_cast<size_t>(bytes), 0);
    }
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Null data reserves the storage only; its contents are undefined until updateVertices writes
    // them.
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, _usage);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

bool VertexBuffer::updateVertices(const void* verts, int count, int begin) {
    if (!verts || !clampRange(_vertexNumber, &begin, &count)) {
        return false;
    }
    // begin and count are in vertices. With 24-byte vertices, begin 10 and count 4 give offset 240
    // and length 96.
    const size_t offset = static_cast<size_t>(begin) * static_cast<size_t>(_sizePerVertex);
    const size_t length = static_cast<size_t>(count) * static_cast<size_t>(_sizePerVertex);
    if (!_shadowCopy.empty()) {
        std::memcpy(_shadowCopy.data() + offset, verts, length);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), verts);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

int VertexBuffer::getSize() const {
    return _sizePerVertex * _vertexNumber;
}

void VertexBuffer::enableShadowCopy(bool enabled) {
    s_vertexShadowCopy = enabled;
}

bool VertexBuffer::isShadowCopyEnabled() {
    return s_vertexShadowCopy;
}

// ---------------------------------------------------------------------------
// IndexBuffer

IndexBuffer* IndexBuffer::create(IndexType type, int number, GLenum usage) {
    auto* buffer = new (std::nothrow) IndexBuffer();
    if (buffer && buffer->init(type, number, usage)) {
        buffer->autorelease();
        return buffer;
    }
    delete buffer;
    return nullptr;
}

IndexBuffer::IndexBuffer() = default;

IndexBuffer::~IndexBuffer() {
    deleteBuffer(&_vbo);
    _shadowCopy.clear();
}

bool IndexBuffer::init(IndexType type, int number, GLenum usage) {
    // Set before the size check, because getSizePerIndex reads it.
    _type = type;
    int bytes = 0;
    if (!byteSize(getSizePerIndex(), number, &bytes)) {
        return false;
    }
    _indexNumber = number;
    _usage = usage;
    glGenBuffers(1, &_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, nullptr, _usage);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (s_indexShadowCopy) {
        _shadowCopy.assign(static_cast<size_t>(bytes), 0);
    }
    return true;
}

int IndexBuffer::getSizePerIndex() const {
    return _type == IndexType::UINT_32 ? 4 : 2;
}

bool IndexBuffer::updateIndices(const void* indices, int count, int begin) {
    if (!indices || !clampRange(_indexNumber, &begin, &count)) {
        return false;
    }
    // begin counts indices, not bytes: begin 6 is offset 12 for 16-bit indices and 24 for 32-bit
    // ones.
    const size_t offset = static_cast<size_t>(begin) * static_cast<size_t>(getSizePerIndex());
    const size_t length = static_cast<size_t>(count) * static_cast<size_t>(getSizePerIndex());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _vbo);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length),
                    indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (!_shadowCopy.empty()) {
        std::memcpy(_shadowCopy.data() + offset, indices, length);
    }
    return true;
}

int IndexBuffer::getSize() const {
    return getSizePerIndex() * _indexNumber;
}

void IndexBuffer::enableShadowCopy(bool enabled) {
    s_indexShadowCopy = enabled;
}

bool IndexBuffer::isShadowCopyEnabled() {
    return s_indexShadowCopy;
}

} // namespace engine
