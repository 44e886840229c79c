#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/math/AABB.h"
#include "engine/renderer/MeshPart.h"
#include "engine/three-d/Bundle3DData.h"

#include <string>
#include <vector>

namespace engine {

class IndexBuffer;
class MeshIndexData;
class VertexBuffer;
class VertexData;

// A mesh's interleaved vertex buffer, whose size per vertex is the stride,
// and the layout of its vertices in order.
class MeshVertexData : public Ref {
public:
    // An autoreleased record holding (retaining) the buffer; null, with a log
    // line, for a null buffer or a layout that does not fit one vertex or
    // names an attribute number outside 0 to 10.
    static MeshVertexData* create(VertexBuffer* vertexBuffer, const std::vector<MeshVertexAttrib>& layout);
    // The GPU form of a loaded mesh record: one interleaved buffer with a
    // stream per attribute and one part per index list, whose box is the
    // record's when it has one per part and computed otherwise. Null, with a
    // log line, when a part's index buffer cannot be made.
    static MeshVertexData* create(const MeshSourceData& meshData);

    ~MeshVertexData() override;

    // The first part of that id, or null.
    MeshIndexData* getMeshIndexDataById(const std::string& id) const;
    // Whether some attribute of the layout is the engine attribute number.
    bool hasVertexAttrib(int attrib) const;

    ssize_t getMeshIndexDataCount() const { return _indices.size(); }
    MeshIndexData* getMeshIndexDataByIndex(ssize_t index) const { return _indices.at(index); }
    // The streams of a record-built mesh; null for one made from a buffer.
    VertexData* getVertexData() const { return _vertexData; }
    ssize_t getMeshAttributeCount() const { return static_cast<ssize_t>(_attributes.size()); }
    const MeshAttribute& getMeshAttribute(ssize_t index) const { return _attributes[static_cast<size_t>(index)]; }

    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    int getSizePerVertex() const;
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_layout.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(ssize_t index) const {
        return _layout[static_cast<size_t>(index)];
    }
    const std::vector<MeshVertexAttrib>& getMeshVertexAttribs() const { return _layout; }

protected:
    MeshVertexData() = default;

    VertexData* _vertexData = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    Vector<MeshIndexData*> _indices;
    std::vector<MeshAttribute> _attributes;
    // The renderer's view of the layout; bindings skip unknown attribute numbers.
    std::vector<MeshVertexAttrib> _layout;
};

// One index buffer of a mesh over the vertex data whose vertices it indexes.
class MeshIndexData : public MeshPart {
public:
    // An autoreleased part holding (retaining) both; null for a null argument.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer);
    // A part of a record-built mesh: the index buffer is retained, the vertex
    // data (which retains its parts) is not, so it must outlive the part.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                 const AABB& box);

    ~MeshIndexData() override;

    const std::string& getId() const { return _id; }
    MeshVertexData* getMeshVertexData() const { return _vertexData; }
    const AABB& getAABB() const { return _aabb; }
    GLenum getPrimitiveType() const { return _primitiveType; }

    IndexBuffer* getIndexBuffer() const override { return _indexBuffer; }
    VertexBuffer* getVertexBuffer() const override;
    const std::vector<MeshVertexAttrib>& getVertexLayout() const override;

protected:
    MeshIndexData() = default;

    std::string _id;
    MeshVertexData* _vertexData = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    AABB _aabb;
    GLenum _primitiveType = GL_TRIANGLES;
    bool _retainsVertexData = false;
};

} // namespace engine
