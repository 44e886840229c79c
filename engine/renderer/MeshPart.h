#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

namespace engine {

class IndexBuffer;
class VertexBuffer;

// One entry of a mesh's vertex layout.
struct MeshVertexAttrib {
    // Components per vertex.
    int32_t size;
    // GL type of a component.
    GLenum type;
    // The engine's attribute number (GLProgram::VERTEX_ATTRIB_*), 0 to 10.
    int32_t vertexAttrib;
    int32_t attribSizeBytes;
};

// One indexed part of a mesh as the renderer reads it: an index buffer over
// an interleaved vertex buffer, whose size per vertex is the stride, and the
// layout of those vertices in order. The 3-D module's mesh index data is one;
// vertex attribute bindings take it through this interface.
class MeshPart : public Ref {
public:
    virtual IndexBuffer* getIndexBuffer() const = 0;
    virtual VertexBuffer* getVertexBuffer() const = 0;
    virtual const std::vector<MeshVertexAttrib>& getVertexLayout() const = 0;
};

} // namespace engine
