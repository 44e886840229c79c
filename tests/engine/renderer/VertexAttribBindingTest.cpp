/*
 * Checks how a mesh part's vertex layout is joined to a program's attributes, and what GL state
 * binding and unbinding that pair leaves. The parameterised fixture runs its tests twice, with
 * vertex array objects and without, and both ways must give the same visible result. It prepares a
 * cube mesh, a program and a program state; the tests create bindings from them, bind, and query
 * GL directly. A separate fixture without vertex array objects covers switching from one mesh to
 * another. Objects are owned by the autorelease pool, so a test that clears it must retain what it
 * still needs.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "tests/engine/renderer/MeshTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace engine {
namespace {

using meshtest::TestMeshPart;
using rendertest::GLRenderFixture;

// With vertex array objects in use, attribute state belongs to the bound one. A query about a
// binding therefore has to come between its bind() and unbind().
GLint attribInteger(GLuint location, GLenum name) {
    GLint value = 0;
    glGetVertexAttribiv(location, name, &value);
    return value;
}

// With a buffer attached to the attribute, GL's pointer value is a byte offset into that buffer,
// not an address.
uintptr_t attribOffset(GLuint location) {
    void* pointer = nullptr;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    return reinterpret_cast<uintptr_t>(pointer);
}

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The mask of the attribute arrays GL has enabled.
uint32_t enabledArrays() {
    // The mask is built from GL's own answers and not from GLStateCache, so it can expose a cache
    // that disagrees with GL. Bit i stands for array i: arrays 0 and 1 give 3.
    uint32_t mask = 0;
    for (GLuint i = 0; i < static_cast<GLuint>(GLStateCache::kMaxVertexAttribs); ++i) {
        if (attribInteger(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED) != 0) {
            mask |= 1u << i;
        }
    }
    return mask;
}

class VertexAttribBindingTest : public GLRenderFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter can be read this early because gtest sets it before it constructs the fixture.
    VertexAttribBindingTest() : GLRenderFixture(GetParam()) {}

    void SetUp() override {
        GLRenderFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // Makes sure the requested mode is really in force; otherwise both runs could exercise the
        // same path unnoticed.
        ASSERT_EQ(glext::vertexArraysInUse(), GetParam());
        cube = TestMeshPart::createCube();
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE);
        ASSERT_NE(program, nullptr);
        state = GLProgramState::create(program);
    }

    // The attribute's location in the fixture's program. This function returns a value, so it
    // cannot use a fatal assertion; a missing attribute is recorded as a failure and 0 is returned
    // to let the test go on.
    GLuint location(const char* attribute) {
        VertexAttrib* record = program->getVertexAttrib(attribute);
        EXPECT_NE(record, nullptr) << attribute;
        return record ? record->index : 0;
    }

    // Plain pointers filled by SetUp() without a retain. They stay null when the base SetUp skips
    // or fails.
    TestMeshPart* cube = nullptr;
    GLProgram* program = nullptr;
    GLProgramState* state = nullptr;
};

TEST_P(VertexAttribBindingTest, BindingsAreSharedPerMeshPartAndProgramState) {
    VertexAttribBinding* binding = VertexAttribBinding::create(cube, state);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(VertexAttribBinding::create(cube, state), binding);
    EXPECT_EQ(binding->getMeshIndexData(), cube);
    EXPECT_EQ(binding->getGLProgramState(), state);

    // The second state uses the same program and still gets its own binding, so sharing goes by
    // the state object and not by the program.
    VertexAttribBinding* otherState = VertexAttribBinding::create(cube, GLProgramState::create(program));
    VertexAttribBinding* otherPart = VertexAttribBinding::create(TestMeshPart::createCube(), state);
    EXPECT_NE(otherState, binding);
    EXPECT_NE(otherPart, binding);
    EXPECT_NE(otherPart, otherState);
    EXPECT_EQ(VertexAttribBinding::create(nullptr, state), nullptr);
    EXPECT_EQ(VertexAttribBinding::create(cube, nullptr), nullptr);
}

TEST_P(VertexAttribBindingTest, TheLayoutGivesEachAttributeItsOffsetWithTheVertexAsStride) {
    VertexAttribBinding* binding = VertexAttribBinding::create(cube, state);
    ASSERT_NE(binding, nullptr);
    const GLuint position = location("a_position");
    const GLuint normal = location("a_normal");
    const GLuint texCoord = location("a_texCoord");
    // Each attribute contributes the bit of its location, and no other bit may be set.
    EXPECT_EQ(binding->getVertexAttribsFlags(), (1u << position) | (1u << normal) | (1u << texCoord));

    binding->bind();
    // A non-zero vertex array is expected only in the run that uses them.
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES) != 0, GetParam());
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(cube->ibo()));
    struct Case {
        const char* name;
        GLuint location;
        uintptr_t offset;
        GLint size;
    };
    // Offsets follow from the sizes before them: three position floats take 12 bytes, three normal
    // floats end at 24, and two texture floats end at 32, which is the stride.
    for (const Case& c : {Case{"position", position, 0, 3}, Case{"normal", normal, 12, 3},
                          Case{"texture coordinate", texCoord, 24, 2}}) {
        EXPECT_EQ(attribOffset(c.location), c.offset) << c.name;
        EXPECT_EQ(attribInteger(c.location, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 32) << c.name;
        EXPECT_EQ(attribInteger(c.location, GL_VERTEX_ATTRIB_ARRAY_SIZE), c.size) << c.name;
        EXPECT_EQ(attribInteger(c.location, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1) << c.name;
        EXPECT_EQ(attribInteger(c.location, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
                  static_cast<GLint>(cube->vbo()))
            << c.name;
    }

    // Both modes must end with no vertex array and no index buffer bound, so later code cannot
    // change this mesh's state by accident.
    binding->unbind();
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(VertexAttribBindingTest, LayoutEntriesTheProgramDoesNotReadAreLeftOut) {
    // The position-only program reads no normal.
    GLProgram* plain = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION);
    VertexAttribBinding* binding = VertexAttribBinding::create(cube, GLProgramState::create(plain));
    ASSERT_NE(binding, nullptr);
    // The cube's layout does contain a normal; it has to be dropped because this program has no
    // use for it.
    EXPECT_EQ(binding->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL), 0u);
    EXPECT_NE(binding->getVertexAttribsFlags() & (1u << plain->getVertexAttrib("a_position")->index), 0u);
}

TEST_P(VertexAttribBindingTest, ALayoutThatDoesNotFitItsVerticesIsRefused) {
    std::vector<MeshVertexAttrib> layout = meshtest::cubeLayout();
    layout.push_back({4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_COLOR, 16}); // 48 bytes in 32-byte vertices
    // The part reuses the cube's own buffers, so the added colour entry is the only thing that can
    // cause the refusal.
    TestMeshPart* part = TestMeshPart::create(cube->getVertexBuffer(), cube->getIndexBuffer(), layout);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(VertexAttribBinding::create(part, state), nullptr);
    // The refused binding is not listed: the pair is tried again.
    EXPECT_EQ(VertexAttribBinding::create(part, state), nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Each refusal prints one line, so two attempts give two. A single line would mean the second
    // call never repeated the check.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_NE(out.find("VertexAttribBinding"), std::string::npos);
}

TEST_P(VertexAttribBindingTest, ADestroyedBindingLeavesTheListOfLiveBindings) {
    VertexAttribBinding* binding = VertexAttribBinding::create(cube, state);
    ASSERT_NE(binding, nullptr);
    // The mesh part and the state are in the same pool as the binding. Without these references
    // they would go with it, and the second create() would be handed dangling pointers.
    cube->retain();
    state->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The pool held the binding's only reference: it is gone, and asking
    // again makes a new one instead of handing out the dead one.
    VertexAttribBinding* again = VertexAttribBinding::create(cube, state);
    ASSERT_NE(again, nullptr);
    // A count of 1 means only the pool holds the new binding; the list of live bindings adds no
    // reference of its own.
    EXPECT_EQ(again->getReferenceCount(), 1u);
    again->bind();
    again->unbind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The second binding is destroyed here, before the test gives up the mesh part and the state
    // it was made from.
    PoolManager::getInstance()->getCurrentPool()->clear();
    cube->release();
    state->release();
}

// Each value becomes a suffix of the test name, so a failure report tells which mode broke.
INSTANTIATE_TEST_SUITE_P(VertexSetUps, VertexAttribBindingTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVertexArrayObjects" : "WithoutVertexArrayObjects";
                         });

// Without vertex array objects the enabled arrays are state of the whole context, so arrays left
// on by one mesh are still on when the next is bound.
class VertexAttribBindingWithoutVAOTest : public GLRenderFixture {
protected:
    VertexAttribBindingWithoutVAOTest() : GLRenderFixture(false) {}
};

TEST_F(VertexAttribBindingWithoutVAOTest, BindEnablesExactlyItsOwnAttributesAfterAnotherMesh) {
    GLProgram* lit =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE);
    GLProgram* coloured = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(coloured, nullptr);

    // Another mesh: position and colour in 16-byte vertices.
    VertexBuffer* vertices = VertexBuffer::create(16, 4);
    // Six indices are enough for a buffer that is only bound; nothing is drawn from it, and no
    // index data is uploaded.
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, 6);
    TestMeshPart* other = TestMeshPart::create(vertices, indices,
                                               {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                                {4, GL_UNSIGNED_BYTE, GLProgram::VERTEX_ATTRIB_COLOR, 4}});

    VertexAttribBinding* cubeBinding =
        VertexAttribBinding::create(TestMeshPart::createCube(), GLProgramState::create(lit));
    VertexAttribBinding* otherBinding = VertexAttribBinding::create(other, GLProgramState::create(coloured));
    ASSERT_NE(cubeBinding, nullptr);
    ASSERT_NE(otherBinding, nullptr);
    // With equal masks the switch below could not reveal an array that was wrongly left enabled.
    ASSERT_NE(cubeBinding->getVertexAttribsFlags(), otherBinding->getVertexAttribsFlags());

    otherBinding->bind();
    EXPECT_EQ(enabledArrays(), otherBinding->getVertexAttribsFlags());
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(indices->getVBO()));
    // There is deliberately no unbind() in between: the colour array of the other mesh is still
    // enabled, and this bind() has to turn it off while enabling the cube's own.
    cubeBinding->bind();
    EXPECT_EQ(enabledArrays(), cubeBinding->getVertexAttribsFlags());
    // The cache must agree with GL, or a later change of arrays would start from a wrong record
    // and skip calls that are needed.
    EXPECT_EQ(GLStateCache::getEnabledVertexAttribs(), cubeBinding->getVertexAttribsFlags());
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING),
              static_cast<GLint>(cubeBinding->getMeshIndexData()->getIndexBuffer()->getVBO()));
    cubeBinding->unbind();
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

} // namespace
} // namespace engine
