#pragma once

// Shared by the mesh command, vertex attribute binding and material tests:
// a cube's GPU buffers, a mesh part over them, and a recorder of the GL state
// each indexed draw ran with.

#include "engine/foundation/Ref.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/MeshPart.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "tests/support/CubeMesh.h"

#include <GLES2/gl2.h>

#include <new>
#include <vector>

namespace engine {
namespace meshtest {

// Position (3 floats), normal (3 floats), texture coordinate (2 floats).
inline std::vector<MeshVertexAttrib> cubeLayout() {
    return {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
            {3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12},
            {2, GL_FLOAT, GLProgram::VERTEX_ATTRIB_TEX_COORD, 8}};
}

// A mesh part over buffers of its own, autoreleased.
class TestMeshPart : public MeshPart {
public:
    static TestMeshPart* create(VertexBuffer* vertices, IndexBuffer* indices,
                                std::vector<MeshVertexAttrib> layout) {
        auto* part = new (std::nothrow) TestMeshPart();
        vertices->retain();
        indices->retain();
        part->_vertices = vertices;
        part->_indices = indices;
        part->_layout = std::move(layout);
        part->autorelease();
        return part;
    }

    // The cube of tests/support/CubeMesh.h in new buffers.
    static TestMeshPart* createCube() {
        const std::vector<testsupport::CubeVertex> vertices = testsupport::cubeVertices();
        const std::vector<unsigned short> indices = testsupport::cubeIndices();
        VertexBuffer* vb =
            VertexBuffer::create(sizeof(testsupport::CubeVertex), static_cast<int>(vertices.size()));
        IndexBuffer* ib =
            IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, static_cast<int>(indices.size()));
        vb->updateVertices(vertices.data(), static_cast<int>(vertices.size()), 0);
        ib->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
        return create(vb, ib, cubeLayout());
    }

    ~TestMeshPart() override {
        _vertices->release();
        _indices->release();
    }

    IndexBuffer* getIndexBuffer() const override { return _indices; }
    VertexBuffer* getVertexBuffer() const override { return _vertices; }
    const std::vector<MeshVertexAttrib>& getVertexLayout() const override { return _layout; }

    GLuint vbo() const { return _vertices->getVBO(); }
    GLuint ibo() const { return _indices->getVBO(); }

private:
    TestMeshPart() = default;

    VertexBuffer* _vertices = nullptr;
    IndexBuffer* _indices = nullptr;
    std::vector<MeshVertexAttrib> _layout;
};

// What GL had bound and set when an indexed draw ran.
struct RecordedDraw {
    GLenum mode;
    GLsizei count;
    GLint vertexArray;
    GLint elementBuffer;
    GLint depthFunc;
    bool cullFace;
};

// Records every glDrawElements of the process while it lives (one at a time).
class DrawRecorder {
public:
    DrawRecorder();
    ~DrawRecorder();
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    const std::vector<RecordedDraw>& draws() const { return _draws; }
    void record(const RecordedDraw& draw) { _draws.push_back(draw); }

private:
    std::vector<RecordedDraw> _draws;
};

} // namespace meshtest
} // namespace engine
