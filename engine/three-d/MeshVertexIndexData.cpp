/*
 * Builds the vertex and index buffers of a mesh and the parts that draw from them. One
 * MeshVertexData holds the shared vertex buffer, and each MeshIndexData adds the indices and
 * bounding box of one part. Parts made from source data are held by their vertex data and point
 * back without retaining it; parts made on their own retain it instead.
 */
#include "engine/three-d/MeshVertexIndexData.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/renderer/VertexIndexData.h"
#include "engine/three-d/Bundle3D.h"

#include <cstdint>
#include <new>

namespace engine {

namespace {

// Whether the layout's attributes lie inside one vertex and name attributes
// the engine knows.
bool layoutFits(const std::vector<MeshVertexAttrib>& layout, int stride) {
    // Summed in 64 bits so that large sizes cannot overflow and pass the test. Sizes 12, 12 and 8
    // make 32, which fits a stride of 32 but not one of 28.
    int64_t bytes = 0;
    for (const MeshVertexAttrib& attrib : layout) {
        if (attrib.vertexAttrib < 0 || attrib.vertexAttrib >= GLProgram::VERTEX_ATTRIB_MAX ||
            attrib.attribSizeBytes < 0) {
            return false;
        }
        bytes += attrib.attribSizeBytes;
    }
    return bytes <= stride;
}

} // namespace

// Wraps an existing buffer with a layout and makes no parts. The checks come before anything is
// created or retained, so a refused call leaves the buffer's reference count as it was.
MeshVertexData* MeshVertexData::create(VertexBuffer* vertexBuffer,
                                       const std::vector<MeshVertexAttrib>& layout) {
    if (!vertexBuffer) {
        log("MeshVertexData::create: no vertex buffer");
        return nullptr;
    }
    if (!layoutFits(layout, vertexBuffer->getSizePerVertex())) {
        log("MeshVertexData::create: the vertex layout does not fit %d-byte vertices",
            vertexBuffer->getSizePerVertex());
        return nullptr;
    }
    auto* data = new (std::nothrow) MeshVertexData();
    if (!data) {
        return nullptr;
    }
    vertexBuffer->retain();
    data->_vertexBuffer = vertexBuffer;
    data->_layout = layout;
    data->autorelease();
    return data;
}

// Uploads the vertices once, then makes one index buffer and one part per index list. The object
// is autoreleased only at the end; until then this function owns it.
MeshVertexData* MeshVertexData::create(const MeshSourceData& meshData) {
    auto* data = new (std::nothrow) MeshVertexData();
    if (!data) {
        return nullptr;
    }
    const int32_t sizePerVertex = meshData.getVertexByteSize();
    // The source vertices are a flat list of 4-byte floats. At 32 bytes a vertex has 8 floats, so
    // 80 floats make 10 vertices. The test for zero avoids a division by zero when there are no
    // attributes.
    const int32_t floatsPerVertex = sizePerVertex / 4;
    const int vertexCount =
        floatsPerVertex > 0 ? static_cast<int>(meshData.vertices.size() / static_cast<size_t>(floatsPerVertex)) : 0;
    data->_vertexBuffer = VertexBuffer::create(sizePerVertex, vertexCount, GL_STATIC_DRAW);
    data->_vertexData = VertexData::create();
    if (data->_vertexBuffer) {
        data->_vertexBuffer->retain();
    }
    if (data->_vertexData) {
        data->_vertexData->retain();
    }
    // Attributes lie one after another in list order, so each offset is the sum of the sizes
    // before it: sizes 12, 12 and 8 start at 0, 12 and 24.
    int offset = 0;
    for (const MeshAttribute& attribute : meshData.attributes) {
        // An attribute the renderer has no slot for keeps its bytes in the
        // vertex but is not streamed: no program could read it.
        const bool known = attribute.attribIndex >= 0 && attribute.attribIndex < GLProgram::VERTEX_ATTRIB_MAX;
        if (known && data->_vertexData && data->_vertexBuffer) {
            data->_vertexData->setStream(data->_vertexBuffer,
                                         VertexStreamAttribute(offset, attribute.attribIndex,
                                                               static_cast<GLenum>(attribute.glType),
                                                               attribute.componentCount));
        }
        data->_layout.push_back({attribute.componentCount, static_cast<GLenum>(attribute.glType),
                                 attribute.attribIndex, attribute.byteSize});
        // Advanced for attributes that are not streamed too, or all later ones would be read from
        // the wrong place.
        offset += attribute.byteSize;
    }
    data->_attributes = meshData.attributes;
    if (data->_vertexBuffer && !meshData.vertices.empty()) {
        const size_t bytes = meshData.vertices.size() * sizeof(float);
        data->_vertexBuffer->updateVertices(
            meshData.vertices.data(),
            static_cast<int>(bytes / static_cast<size_t>(data->_vertexBuffer->getSizePerVertex())), 0);
    }
    // Stored boxes are used only when there is exactly one per part; otherwise every box is
    // computed from the vertices its part's indices refer to.
    const bool storedBoxes = meshData.partBoxes.size() == meshData.partIndices.size();
    for (size_t i = 0; i < meshData.partIndices.size(); ++i) {
        const std::vector<uint16_t>& indices = meshData.partIndices[i];
        IndexBuffer* indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16,
                                                       static_cast<int>(indices.size()), GL_STATIC_DRAW);
        if (!indexBuffer) {
            log("MeshVertexData::create: no index buffer for part %zu", i);
            // Deleted directly because it is not yet in the autorelease pool. The destructor then
            // gives up the buffers and the parts made so far.
            delete data;
            return nullptr;
        }
        indexBuffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
        const std::string id = i < meshData.partIds.size() ? meshData.partIds[i] : std::string();
        const AABB box = storedBoxes ? meshData.partBoxes[i]
                                     : Bundle3D::computeAABB(meshData.vertices, sizePerVertex, indices);
        // This overload does not retain the vertex data. The vertex data holds its parts, so a
        // reference back would form a cycle and neither would ever be freed.
        data->_indices.pushBack(MeshIndexData::create(id, data, indexBuffer, box));
    }
    data->autorelease();
    return data;
}

MeshVertexData::~MeshVertexData() {
    _indices.clear();
    if (_vertexData) {
        _vertexData->release();
        _vertexData = nullptr;
    }
    if (_vertexBuffer) {
        _vertexBuffer->release();
        _vertexBuffer = nullptr;
    }
}

// Returns the first part with the id, or null. Parts beyond the end of the source's id list share
// an empty id, so only the first of those can be found this way.
MeshIndexData* MeshVertexData::getMeshIndexDataById(const std::string& id) const {
    for (MeshIndexData* part : _indices) {
        if (part->getId() == id) {
            return part;
        }
    }
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const {
    for (const MeshAttribute& attribute : _attributes) {
        if (attribute.attribIndex == attrib) {
            return true;
        }
    }
    return false;
}

int MeshVertexData::getSizePerVertex() const {
    return _vertexBuffer ? _vertexBuffer->getSizePerVertex() : 0;
}

// For a part that stands alone: it keeps its vertex data alive and starts with a default box. The
// flag tells the destructor to give the reference back. Null arguments make the inner call return
// null, so nothing is retained.
MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData,
                                     IndexBuffer* indexBuffer) {
    MeshIndexData* data = create(id, vertexData, indexBuffer, AABB());
    if (data) {
        vertexData->retain();
        data->_retainsVertexData = true;
    }
    return data;
}

// Only the index buffer is retained. Whoever uses a part made this way must keep the vertex data
// alive, since the getters below read through the pointer.
MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                     const AABB& box) {
    if (!vertexData || !indexBuffer) {
        return nullptr;
    }
    auto* data = new (std::nothrow) MeshIndexData();
    if (!data) {
        return nullptr;
    }
    data->_id = id;
    data->_vertexData = vertexData;
    indexBuffer->retain();
    data->_indexBuffer = indexBuffer;
    data->_aabb = box;
    data->autorelease();
    return data;
}

MeshIndexData::~MeshIndexData() {
    if (_indexBuffer) {
        _indexBuffer->release();
        _indexBuffer = nullptr;
    }
    // A part held by its vertex data took no reference, and releasing one here would free the
    // vertex data too early.
    if (_vertexData && _retainsVertexData) {
        _vertexData->release();
    }
    _vertexData = nullptr;
}

VertexBuffer* MeshIndexData::getVertexBuffer() const {
    // Needs no null check for the pointer, as create refuses to make a part without vertex data.
    return _vertexData->getVertexBuffer();
}

const std::vector<MeshVertexAttrib>& MeshIndexData::getVertexLayout() const {
    return _vertexData->getMeshVertexAttribs();
}

} // namespace engine
