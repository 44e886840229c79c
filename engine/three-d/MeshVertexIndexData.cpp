#include "engine/three-d/MeshVertexIndexData.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/VertexIndexBuffer.h"

#include <cstdint>
#include <new>

namespace engine {

namespace {

// Whether the layout's attributes lie inside one vertex and name attributes
// the engine knows.
bool layoutFits(const std::vector<MeshVertexAttrib>& layout, int stride) {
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

MeshVertexData::~MeshVertexData() {
    if (_vertexBuffer) {
        _vertexBuffer->release();
        _vertexBuffer = nullptr;
    }
}

int MeshVertexData::getSizePerVertex() const {
    return _vertexBuffer ? _vertexBuffer->getSizePerVertex() : 0;
}

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData,
                                     IndexBuffer* indexBuffer) {
    if (!vertexData || !indexBuffer) {
        return nullptr;
    }
    auto* data = new (std::nothrow) MeshIndexData();
    if (!data) {
        return nullptr;
    }
    data->_id = id;
    vertexData->retain();
    data->_vertexData = vertexData;
    indexBuffer->retain();
    data->_indexBuffer = indexBuffer;
    data->autorelease();
    return data;
}

MeshIndexData::~MeshIndexData() {
    if (_indexBuffer) {
        _indexBuffer->release();
        _indexBuffer = nullptr;
    }
    if (_vertexData) {
        _vertexData->release();
        _vertexData = nullptr;
    }
}

VertexBuffer* MeshIndexData::getVertexBuffer() const {
    return _vertexData->getVertexBuffer();
}

const std::vector<MeshVertexAttrib>& MeshIndexData::getVertexLayout() const {
    return _vertexData->getMeshVertexAttribs();
}

} // namespace engine
