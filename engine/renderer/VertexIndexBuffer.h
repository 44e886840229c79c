#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <vector>

namespace engine {

// A GL array buffer of fixed-size vertices.
class VertexBuffer : public Ref {
public:
    // An autoreleased buffer of vertexNumber vertices of sizePerVertex bytes,
    // allocated on the GPU without contents; null for a size or count below
    // 1 or a byte size that does not fit an int.
    static VertexBuffer* create(int sizePerVertex, int vertexNumber, GLenum usage = GL_STATIC_DRAW);

    ~VertexBuffer() override;

    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexNumber() const { return _vertexNumber; }
    // Writes `count` vertices from `verts` at vertex `begin`. A negative begin
    // becomes 0 and the count is cut at the end of the buffer. False, with
    // nothing written, for null data, a count below 1 or a begin at or past
    // the end.
    bool updateVertices(const void* verts, int count, int begin);
    // Byte size of the whole buffer.
    int getSize() const;
    GLuint getVBO() const { return _vbo; }

    // While on, new buffers keep a byte copy of their contents (off at start).
    static void enableShadowCopy(bool enabled);
    static bool isShadowCopyEnabled();
    // The shadow copy (empty when shadow copies were off at creation).
    const std::vector<unsigned char>& getShadowCopy() const { return _shadowCopy; }

protected:
    VertexBuffer();
    bool init(int sizePerVertex, int vertexNumber, GLenum usage);

    GLuint _vbo = 0;
    int _sizePerVertex = 0;
    int _vertexNumber = 0;
    std::vector<unsigned char> _shadowCopy;
    GLenum _usage = GL_STATIC_DRAW;
};

// A GL element array buffer of 16- or 32-bit indices.
class IndexBuffer : public Ref {
public:
    enum class IndexType {
        SHORT_16 = 0,
        UINT_32 = 1,
    };

    // An autoreleased buffer of `number` indices; null for a count below 1
    // or a byte size that does not fit an int.
    static IndexBuffer* create(IndexType type, int number, GLenum usage = GL_STATIC_DRAW);

    ~IndexBuffer() override;

    IndexType getType() const { return _type; }
    // 4 for 32-bit indices, else 2.
    int getSizePerIndex() const;
    int getIndexNumber() const { return _indexNumber; }
    // Writes `count` indices at index `begin`, with the same clamping and
    // refusals as VertexBuffer::updateVertices.
    bool updateIndices(const void* indices, int count, int begin);
    int getSize() const;
    GLuint getVBO() const { return _vbo; }

    static void enableShadowCopy(bool enabled);
    static bool isShadowCopyEnabled();
    const std::vector<unsigned char>& getShadowCopy() const { return _shadowCopy; }

protected:
    IndexBuffer();
    bool init(IndexType type, int number, GLenum usage);

    GLuint _vbo = 0;
    IndexType _type = IndexType::SHORT_16;
    int _indexNumber = 0;
    std::vector<unsigned char> _shadowCopy;
    GLenum _usage = GL_STATIC_DRAW;
};

} // namespace engine
