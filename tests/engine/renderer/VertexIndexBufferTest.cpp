/*
 * Exercises vertex and index buffers, the vertex data that ties buffers to attributes, and the
 * primitive that draws from them. Sizes, usage and attribute pointers are read back from GL, while
 * the bytes written by updates are checked through the optional shadow copies kept in main memory.
 * The drawing tests go the whole way: buffers are filled, attached to vertex data, handed to a
 * primitive and drawn, and single pixels show which vertices were used. Shadow copying is a
 * class-wide switch that must be on before a buffer is created, and the fixture turns it off after
 * each test.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Primitive.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/renderer/VertexIndexData.h"
#include "tests/engine/renderer/ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {
namespace {

using programtest::attribArrayEnabled;
using programtest::getInteger;
using programtest::GLStateFixture;

// GL answers for the buffer bound to the target, so the buffer is bound for the query. Afterwards
// the target holds 0 and not what it held before.
GLint bufferParameter(GLenum target, GLuint buffer, GLenum name) {
    glBindBuffer(target, buffer);
    GLint value = 0;
    glGetBufferParameteriv(target, name, &value);
    glBindBuffer(target, 0);
    return value;
}

class VertexIndexBufferTest : public GLStateFixture {
protected:
    // The switches are static, so they would carry over into later tests. Resetting them here also
    // covers a test that stopped at a failed assertion.
    void TearDown() override {
        VertexBuffer::enableShadowCopy(false);
        IndexBuffer::enableShadowCopy(false);
        GLStateFixture::TearDown();
    }
};

TEST_F(VertexIndexBufferTest, InvalidSizesGiveNoBuffer) {
    struct Case {
        int sizePerVertex;
        int count;
    };
    // The last two cases are positive but overflow 32 bits: INT_MAX * 2 would wrap to -2, and
    // 65536 * 65536 to 0. The size must be checked in a way that does not wrap.
    for (const Case& c :
         {Case{0, 6}, Case{24, 0}, Case{-1, 6}, Case{24, -3}, Case{INT_MAX, 2}, Case{65536, 65536}}) {
        EXPECT_EQ(VertexBuffer::create(c.sizePerVertex, c.count), nullptr)
            << c.sizePerVertex << " x " << c.count;
    }
    // INT_MAX / 2 is a valid count by itself, but at 4 bytes an index it comes to 4294967292
    // bytes, far more than an int can hold.
    for (int count : {0, -1, INT_MAX / 2}) {
        EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::UINT_32, count), nullptr) << count;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexIndexBufferTest, BuffersAreAllocatedOnTheGPU) {
    VertexBuffer* vertices = VertexBuffer::create(24, 6, GL_DYNAMIC_DRAW);
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->getSizePerVertex(), 24);
    EXPECT_EQ(vertices->getVertexNumber(), 6);
    // 24 bytes times 6 vertices; GL must report the same size for its own storage.
    EXPECT_EQ(vertices->getSize(), 144);
    EXPECT_EQ(bufferParameter(GL_ARRAY_BUFFER, vertices->getVBO(), GL_BUFFER_SIZE), 144);
    EXPECT_EQ(bufferParameter(GL_ARRAY_BUFFER, vertices->getVBO(), GL_BUFFER_USAGE), GL_DYNAMIC_DRAW);
    EXPECT_TRUE(vertices->getShadowCopy().empty()) << "shadow copies are off unless asked for";
    EXPECT_EQ(getInteger(GL_ARRAY_BUFFER_BINDING), 0);

    // The same count of 10 in both index types shows that the byte size follows the type: 20 bytes
    // against 40. No usage is passed, so the static default is expected below.
    IndexBuffer* shorts = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, 10);
    IndexBuffer* ints = IndexBuffer::create(IndexBuffer::IndexType::UINT_32, 10);
    ASSERT_NE(shorts, nullptr);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(shorts->getSizePerIndex(), 2);
    EXPECT_EQ(ints->getSizePerIndex(), 4);
    EXPECT_EQ(ints->getIndexNumber(), 10);
    EXPECT_EQ(bufferParameter(GL_ELEMENT_ARRAY_BUFFER, shorts->getVBO(), GL_BUFFER_SIZE), 20);
    EXPECT_EQ(bufferParameter(GL_ELEMENT_ARRAY_BUFFER, ints->getVBO(), GL_BUFFER_SIZE), 40);
    EXPECT_EQ(bufferParameter(GL_ELEMENT_ARRAY_BUFFER, ints->getVBO(), GL_BUFFER_USAGE), GL_STATIC_DRAW);
    EXPECT_EQ(getInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(VertexIndexBufferTest, DestructionDeletesTheGLBuffer) {
    VertexBuffer* vertices = VertexBuffer::create(8, 4);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, 4);
    // The GL names are kept because the buffer objects are gone after the pool is cleared, while
    // GL can still be asked about the names.
    const GLuint vertexName = vertices->getVBO();
    const GLuint indexName = indices->getVBO();
    EXPECT_EQ(glIsBuffer(vertexName), GL_TRUE);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(glIsBuffer(vertexName), GL_FALSE);
    EXPECT_EQ(glIsBuffer(indexName), GL_FALSE);
}

TEST_F(VertexIndexBufferTest, VertexUpdatesAreClampedToTheBuffer) {
    VertexBuffer::enableShadowCopy(true);
    VertexBuffer* buffer = VertexBuffer::create(4, 6);
    ASSERT_NE(buffer, nullptr);
    // 6 vertices of 4 bytes. One vertex is exactly one uint32_t, so the values below can be read
    // as vertices.
    ASSERT_EQ(buffer->getShadowCopy().size(), 24u);

    std::vector<uint32_t> data(10);
    for (uint32_t i = 0; i < data.size(); ++i) {
        data[i] = 100 + i;
    }
    // A negative start becomes 0 and the count is cut at the end: vertices 0 to 5.
    EXPECT_TRUE(buffer->updateVertices(data.data(), 10, -4));
    // The source is still read from its first element after a negative start: vertex 0 receives
    // 100 and not 104.
    std::vector<uint32_t> shadow(6);
    std::memcpy(shadow.data(), buffer->getShadowCopy().data(), 24);
    EXPECT_EQ(shadow, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105}));

    // Only vertices 4 and 5 lie inside the buffer, so the third value is dropped. Vertices 0 to 3
    // keep what the first update wrote.
    EXPECT_TRUE(buffer->updateVertices(data.data(), 3, 4));
    std::memcpy(shadow.data(), buffer->getShadowCopy().data(), 24);
    EXPECT_EQ(shadow, (std::vector<uint32_t>{100, 101, 102, 103, 100, 101}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexIndexBufferTest, UpdatesOutsideTheBufferAreRefusedBeforeAnyCopy) {
    VertexBuffer::enableShadowCopy(true);
    IndexBuffer::enableShadowCopy(true);
    VertexBuffer* vertices = VertexBuffer::create(4, 6);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, 6);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    // Taken by value, so the comparison after the refused updates is made against the contents as
    // they were before.
    const std::vector<unsigned char> vertexBefore = vertices->getShadowCopy();
    const std::vector<unsigned char> indexBefore = indices->getShadowCopy();
    // All four bytes of each value are equal, so a single byte can be checked later without regard
    // to byte order.
    std::vector<uint32_t> data(8, 0xABABABAB);

    struct Case {
        const void* data;
        int count;
        int begin;
    };
    // Start 6 is the first one past the end of six elements, and 100 lies well beyond it. INT_MAX
    // as both start and count would overflow if the two were simply added. The remaining cases are
    // a zero count, a negative count and a null source with an otherwise valid range.
    const Case refused[] = {
        {data.data(), 1, 6}, {data.data(), 4, 100}, {data.data(), INT_MAX, INT_MAX},
        {data.data(), 0, 0}, {data.data(), -5, 0},  {nullptr, 2, 0},
    };
    // Both buffers hold six elements, so the same ranges are out of bounds for each.
    for (const Case& c : refused) {
        EXPECT_FALSE(vertices->updateVertices(c.data, c.count, c.begin)) << c.count << " at " << c.begin;
        EXPECT_FALSE(indices->updateIndices(c.data, c.count, c.begin)) << c.count << " at " << c.begin;
    }
    EXPECT_EQ(vertices->getShadowCopy(), vertexBefore);
    EXPECT_EQ(indices->getShadowCopy(), indexBefore);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "nothing reached GL";

    // A start inside with a huge count is cut at the end, without overflow.
    EXPECT_TRUE(vertices->updateVertices(data.data(), INT_MAX, 5));
    // Vertex 5 starts at byte 5 * 4 = 20. Only one vertex fits from there, so only the first of
    // the eight source values is needed despite the huge count.
    EXPECT_EQ(vertices->getShadowCopy()[20], 0xAB);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VertexIndexBufferTest, IndexUpdatesAreClampedAndCopied) {
    IndexBuffer::enableShadowCopy(true);
    IndexBuffer* buffer = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, 4);
    ASSERT_NE(buffer, nullptr);
    const uint16_t indices[6] = {1, 2, 3, 4, 5, 6};
    // From index 1 there is room for three of the six values, so 4, 5 and 6 are dropped.
    EXPECT_TRUE(buffer->updateIndices(indices, 6, 1));
    std::vector<uint16_t> shadow(4);
    std::memcpy(shadow.data(), buffer->getShadowCopy().data(), 8);
    // The leading 0 was never written by the update: a new shadow copy starts out zeroed.
    EXPECT_EQ(shadow, (std::vector<uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(getInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(VertexIndexBufferTest, VertexDataReplacesStreamsOfTheSameSemantic) {
    VertexData* data = VertexData::create();
    VertexBuffer* first = VertexBuffer::create(12, 3);
    VertexBuffer* second = VertexBuffer::create(16, 3);
    // A stream without a buffer is refused, and it must not count as a stream afterwards.
    EXPECT_FALSE(
        data->setStream(nullptr, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3)));
    EXPECT_TRUE(
        data->setStream(first, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3)));
    // One reference belongs to the autorelease pool and one to the vertex data.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_TRUE(
        data->setStream(second, VertexStreamAttribute(4, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3)));
    // Only the pool's reference is left, so the buffer is still alive here and its count may be
    // read.
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the replaced buffer was let go";
    EXPECT_EQ(second->getReferenceCount(), 2u);
    // The second stream took the place of the first because both have the position semantic; the
    // different buffer and offset do not make it a new entry.
    EXPECT_EQ(data->getVertexStreamCount(), 1u);
    EXPECT_EQ(data->getStreamBuffer(GLProgram::VERTEX_ATTRIB_POSITION), second);
    EXPECT_EQ(data->getStreamAttribute(GLProgram::VERTEX_ATTRIB_POSITION)->_offset, 4);
    EXPECT_EQ(data->getStreamAttribute(GLProgram::VERTEX_ATTRIB_COLOR), nullptr);
}

TEST_F(VertexIndexBufferTest, VertexDataPointsEveryStreamAtItsBuffer) {
    VertexData* data = VertexData::create();
    VertexBuffer* interleaved = VertexBuffer::create(24, 4);
    VertexBuffer* normals = VertexBuffer::create(12, 4);
    data->setStream(interleaved, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
    data->setStream(interleaved,
                    VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
    data->setStream(normals, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_NORMAL, GL_FLOAT, 3));
    // An array that none of the three streams uses is enabled beforehand, so the test can tell
    // whether use() also turns off what does not belong to it.
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_TEX_COORD);

    data->use();
    // Position, colour and normal are attributes 0, 1 and 6, which makes 1 + 2 + 64 = 67. The
    // texture coordinate bit set just before must be gone.
    EXPECT_EQ(GLStateCache::getEnabledVertexAttribs(), 1u | 2u | (1u << 6));
    EXPECT_TRUE(attribArrayEnabled(0));
    EXPECT_TRUE(attribArrayEnabled(1));
    EXPECT_FALSE(attribArrayEnabled(2));
    EXPECT_TRUE(attribArrayEnabled(6));

    auto attrib = [](GLuint index, GLenum name) {
        GLint value = 0;
        glGetVertexAttribiv(index, name, &value);
        return value;
    };
    // Two attributes share the interleaved buffer and the third has its own, so the right buffer
    // has to be bound before each pointer is set; GL records the one bound at that moment.
    EXPECT_EQ(attrib(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(interleaved->getVBO()));
    EXPECT_EQ(attrib(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(interleaved->getVBO()));
    EXPECT_EQ(attrib(6, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), static_cast<GLint>(normals->getVBO()));
    // The stride is the vertex size of the stream's buffer, 24 here and 12 for the normals, and
    // not the size of the attribute itself.
    EXPECT_EQ(attrib(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 24);
    EXPECT_EQ(attrib(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_TRUE);
    EXPECT_EQ(attrib(1, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
    EXPECT_EQ(attrib(6, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 12);
    void* offset = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    EXPECT_EQ(reinterpret_cast<intptr_t>(offset), 12);
}

// Draws through a primitive into the pbuffer: two quads, one per half of the
// index buffer, coloured by vertex.
class PrimitiveDrawTest : public GLStateFixture {
protected:
    void SetUp() override {
        GLStateFixture::SetUp();
        // Without a context the GL calls below cannot work, so nothing is built when the base
        // SetUp failed or skipped.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The tests read back the pixels they draw, so they need a default frame buffer to draw
        // into.
        ASSERT_TRUE(gl.hasDefaultFramebuffer());
        // The vertex shader passes positions through unchanged, so the vertices below are given
        // directly in clip space, from -1 to 1.
        program =
            GLProgram::createWithByteArrays("attribute vec4 a_position;\nattribute vec4 a_color;\n"
                                            "varying vec4 v_color;\n"
                                            "void main() { v_color = a_color; gl_Position = a_position; }\n",
                                            "precision mediump float;\nvarying vec4 v_color;\n"
                                            "void main() { gl_FragColor = v_color; }\n");
        ASSERT_NE(program, nullptr);
        // The program stays current for the test body; the tests draw without selecting one
        // themselves.
        program->use();
        glViewport(0, 0, 32, 32);
        // Black is the background that pixels outside the drawn quad are compared with.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);

        // Left half red (vertices 0-3), right half green (vertices 4-7).
        struct Vertex {
            float x, y;
            uint8_t r, g, b, a;
        };
        const Vertex vertices[8] = {
            {-1, -1, 255, 0, 0, 255}, {0, -1, 255, 0, 0, 255}, {0, 1, 255, 0, 0, 255},
            {-1, 1, 255, 0, 0, 255},  {0, -1, 0, 255, 0, 255}, {1, -1, 0, 255, 0, 255},
            {1, 1, 0, 255, 0, 255},   {0, 1, 0, 255, 0, 255},
        };
        // Two floats and four bytes make 12 bytes a vertex, so the colour starts at offset 8.
        vertexBuffer = VertexBuffer::create(sizeof(Vertex), 8);
        ASSERT_TRUE(vertexBuffer->updateVertices(vertices, 8, 0));
        data = VertexData::create();
        // Only x and y are supplied; GL fills the missing components of the vec4 with z = 0 and w
        // = 1.
        data->setStream(vertexBuffer,
                        VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 2));
        // Normalised, so a byte of 255 reaches the shader as 1.0 and comes back as 255 when the
        // pixel is read.
        data->setStream(vertexBuffer,
                        VertexStreamAttribute(8, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
    }

    // Compares red, green and blue exactly, which works because the colours used are just 0 and
    // 255; alpha is ignored. In the 32-pixel viewport x = 8 lies in the middle of the left half
    // and x = 24 in the middle of the right.
    static bool pixelIs(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return rgba[0] == r && rgba[1] == g && rgba[2] == b;
    }

    GLProgram* program = nullptr;
    VertexBuffer* vertexBuffer = nullptr;
    VertexData* data = nullptr;
};

TEST_F(PrimitiveDrawTest, IndexedDrawStartsAtTheByteOffsetOfItsFirstIndex) {
    // Indices 0 to 9 are padding; 10 to 15 draw the green quad.
    std::vector<uint32_t> indices(16, 0);
    const uint32_t green[6] = {4, 5, 6, 4, 6, 7};
    // The padding repeats vertex 0, which makes triangles without area. A draw that started at
    // index 0 would therefore leave the green half black and fail the check.
    std::memcpy(indices.data() + 10, green, sizeof green);
    IndexBuffer* indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::UINT_32, 16);
    ASSERT_TRUE(indexBuffer->updateIndices(indices.data(), 16, 0));

    Primitive* primitive = Primitive::create(data, indexBuffer, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    // The start is counted in indices, but GL wants a byte offset, so the primitive has to
    // multiply by the index size: 10 * 4 = 40.
    primitive->setStart(10);
    primitive->setCount(6);
    primitive->draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(pixelIs(24, 16, 0, 255, 0)) << "the green quad from index 10 (byte 40)";
    EXPECT_TRUE(pixelIs(8, 16, 0, 0, 0)) << "nothing else";
    // draw() must not leave its buffers bound, or later buffer calls could act on them.
    EXPECT_EQ(getInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(getInteger(GL_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(PrimitiveDrawTest, SixteenBitIndices) {
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    IndexBuffer* indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, 6);
    ASSERT_TRUE(indexBuffer->updateIndices(indices, 6, 0));
    // No start is set, so drawing begins at the first index. The triangles 0-1-2 and 0-2-3 cover
    // the red quad only.
    Primitive* primitive = Primitive::create(data, indexBuffer, GL_TRIANGLES);
    primitive->setCount(6);
    primitive->draw();
    EXPECT_TRUE(pixelIs(8, 16, 255, 0, 0));
    EXPECT_TRUE(pixelIs(24, 16, 0, 0, 0));
}

TEST_F(PrimitiveDrawTest, WithoutIndicesTheVerticesAreDrawnAsArrays) {
    // A null index buffer is allowed and selects drawing straight from the vertex arrays.
    Primitive* primitive = Primitive::create(data, nullptr, GL_TRIANGLE_FAN);
    ASSERT_NE(primitive, nullptr);
    // Without indices, start and count refer to vertices: 4 to 7 are the green quad. As a fan they
    // form the triangles 4-5-6 and 4-6-7, the same two that the indexed test spells out.
    primitive->setStart(4);
    primitive->setCount(4);
    primitive->draw();
    EXPECT_TRUE(pixelIs(24, 16, 0, 255, 0));
    EXPECT_TRUE(pixelIs(8, 16, 0, 0, 0));
    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr) << "no vertex data, no primitive";
}

} // namespace
} // namespace engine
