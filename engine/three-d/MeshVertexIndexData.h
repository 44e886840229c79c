#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/MeshPart.h"

#include <string>
#include <vector>

namespace engine {

class IndexBuffer;
class VertexBuffer;

// A mesh's interleaved vertex buffer, whose size per vertex is the stride,
// and the layout of its vertices in order.
class MeshVertexData : public Ref {
public:
    // An autoreleased record holding (retaining) the buffer; null, with a log
    // line, for a null buffer or a layout that does not fit one vertex or
    // names an attribute number outside 0 to 10.
    static MeshVertexData* create(VertexBuffer* vertexBuffer, const std::vector<MeshVertexAttrib>& layout);

    ~MeshVertexData() override;

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    int getSizePerVertex() const;
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_layout.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(ssize_t index) const {
        return _layout[static_cast<size_t>(index)];
    }
    const std::vector<MeshVertexAttrib>& getMeshVertexAttribs() const { return _layout; }

protected:
    MeshVertexData() = default;

    VertexBuffer* _vertexBuffer = nullptr;
    std::vector<MeshVertexAttrib> _layout;
};

// One index buffer of a mesh over the vertex data whose vertices it indexes.
class MeshIndexData : public MeshPart {
public:
    // An autoreleased part holding (retaining) both; null for a null argument.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer);

    ~MeshIndexData() override;

    const std::string& getId() const { return _id; }
    MeshVertexData* getMeshVertexData() const { return _vertexData; }

    IndexBuffer* getIndexBuffer() const override { return _indexBuffer; }
    VertexBuffer* getVertexBuffer() const override;
    const std::vector<MeshVertexAttrib>& getVertexLayout() const override;

protected:
    MeshIndexData() = default;

    std::string _id;
    MeshVertexData* _vertexData = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
};

} // namespace engine
