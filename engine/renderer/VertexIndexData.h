#pragma once

#include "engine/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <map>
#include <utility>

namespace engine {

class VertexBuffer;

// How one vertex stream maps to a shader attribute.
struct VertexStreamAttribute {
    VertexStreamAttribute() : _normalize(false), _offset(0), _semantic(0), _type(0), _size(0) {}
    VertexStreamAttribute(int offset, int semantic, GLenum type, int size)
        : _normalize(false), _offset(offset), _semantic(semantic), _type(type), _size(size) {}
    VertexStreamAttribute(int offset, int semantic, GLenum type, int size, bool normalize)
        : _normalize(normalize), _offset(offset), _semantic(semantic), _type(type), _size(size) {}

    bool _normalize;
    int _offset;   // byte offset inside the vertex
    int _semantic; // the shader attribute index
    GLenum _type;  // component type
    int _size;     // component count
};

// Vertex streams by attribute index; binding them sets up every attribute.
class VertexData : public Ref {
public:
    static VertexData* create();

    ~VertexData() override;

    // Adds or replaces the stream of the attribute's semantic (the buffer is
    // retained); false for a null buffer.
    bool setStream(VertexBuffer* buffer, const VertexStreamAttribute& stream);
    // Enables exactly the streams' attribute arrays and points each at its buffer.
    void use();

    size_t getVertexStreamCount() const { return _vertBuffers.size(); }
    // The stream attribute of the semantic, or null.
    const VertexStreamAttribute* getStreamAttribute(int semantic) const;
    VertexBuffer* getStreamBuffer(int semantic) const;

protected:
    VertexData() = default;

    // Ordered by semantic: that is the binding order.
    std::map<int, std::pair<VertexBuffer*, VertexStreamAttribute>> _vertBuffers;
};

} // namespace engine
