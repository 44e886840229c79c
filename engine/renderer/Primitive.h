#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

namespace engine {

class IndexBuffer;
class VertexData;

// Vertex data, an optional index buffer and a range to draw.
class Primitive : public Ref {
public:
    // Autoreleased; null without vertex data. Both objects are retained.
    static Primitive* create(VertexData* verts, IndexBuffer* indices, GLenum type);

    ~Primitive() override;

    // Binds the streams and draws the range: indexed with an index buffer,
    // else as arrays.
    void draw();

    void setStart(int start) { _start = start; }
    void setCount(int count) { _count = count; }
    int getStart() const { return _start; }
    int getCount() const { return _count; }
    GLenum getType() const { return _type; }
    VertexData* getVertexData() const { return _verts; }
    IndexBuffer* getIndexData() const { return _indices; }

protected:
    Primitive() = default;

    VertexData* _verts = nullptr;
    IndexBuffer* _indices = nullptr;
    int _start = 0;
    int _count = 0;
    GLenum _type = GL_TRIANGLES;
};

} // namespace engine
