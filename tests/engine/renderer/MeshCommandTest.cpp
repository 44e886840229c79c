/*
 * Sends mesh commands through the renderer and checks how they are batched, what GL state each
 * draw runs with and what is reported when a command cannot draw. Neighbouring commands with equal
 * material ids form a run: the first one sets up the buffers for all, and each one still applies
 * its own state block. DrawRecorder captures the GL state at every indexed draw, so it has to be
 * alive before render() is called. The whole suite runs twice, with and without vertex array
 * objects, and the expectations branch on GetParam() where the two paths differ.
 */
#include "engine/scene/Camera.h"
#include "engine/renderer/GLExtensions.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "tests/engine/renderer/MeshTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using meshtest::DrawRecorder;
using meshtest::RecordedDraw;
using meshtest::TestMeshPart;
using rendertest::GLRenderFixture;
using StateBlock = RenderState::StateBlock;

// A material with no technique at all.
class TechniquelessMaterial : public Material {
public:
    static TechniquelessMaterial* create() {
        auto* material = new TechniquelessMaterial();
        material->autorelease();
        return material;
    }
};

// Counts newline characters, so a last line without one would not be counted.
size_t countLines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Mesh commands over one cube, on the vertex-array-object path (true) or the
// plain buffer path (false).
class MeshCommandTest : public GLRenderFixture, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter goes to the base fixture, which chooses the vertex path before SetUp runs.
    MeshCommandTest() : GLRenderFixture(GetParam()) {}

    void SetUp() override {
        GLRenderFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The visiting camera is static state, so it is cleared to keep one set elsewhere from
        // influencing these tests.
        Camera::setVisitingCamera(nullptr);
        // Confirms that the requested path is really active; otherwise both parameter values could
        // exercise the same one.
        ASSERT_EQ(glext::vertexArraysInUse(), GetParam());
        cube = TestMeshPart::createCube();
        program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION);
        ASSERT_NE(program, nullptr);
        state = GLProgramState::create(program);
        // The stride of 32 bytes is one cube vertex: 12 for the position, 12 for the normal and 8
        // for the texture coordinate. The position comes first, hence the null offset.
        state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
        state->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
        // Left without any setting, so commands that use it draw with the default states.
        block = StateBlock::create();
    }

    // A state-block command over the cube, in the opaque 3-D bucket.
    void initStateBlockCommand(MeshCommand& command, StateBlock* stateBlock = nullptr) {
        // A cube has 6 faces of 2 triangles with 3 indices each, which gives the count of 36.
        command.init(0.0f, 0, state, stateBlock ? stateBlock : block, cube->vbo(), cube->ibo(), GL_TRIANGLES,
                     GL_UNSIGNED_SHORT, 36, Mat4::IDENTITY, 0);
        // The state block is not an input of the id, so commands that differ only in their block
        // get equal ids and can share a run.
        command.genMaterialID(0, state, cube->vbo(), cube->ibo(), BlendFunc::DISABLE);
        command.setTransparent(false);
    }

    // Queues the commands in the order given and draws them in one render() call. Only pointers
    // are queued, so the commands must outlive this call.
    void render(std::initializer_list<RenderCommand*> commands) {
        for (RenderCommand* command : commands) {
            renderer->addCommand(command);
        }
        renderer->render();
    }

    // Autoreleased and not retained here, so it must not be used after the autorelease pool has
    // been drained.
    TestMeshPart* cube = nullptr;
    GLProgram* program = nullptr;
    GLProgramState* state = nullptr;
    StateBlock* block = nullptr;
};

TEST_P(MeshCommandTest, ARunOfEqualIdsSharesTheFirstCommandsSetUpUntilATrianglesCommand) {
    // The second command's block asks for another depth function, which the
    // run's post-batch draw takes back before the triangles are drawn.
    StateBlock* alwaysPasses = StateBlock::create();
    alwaysPasses->setDepthFunction(GL_ALWAYS);
    MeshCommand first, second;
    initStateBlockCommand(first);
    initStateBlockCommand(second, alwaysPasses);
    // Equal ids are the precondition for the run; without them the second command would get a
    // set-up of its own.
    ASSERT_EQ(first.getMaterialID(), second.getMaterialID());

    V3F_C4B_T2F_Quad quad = rendertest::makeQuad(0, 0, 8, 8, Color4B(0, 255, 0, 255));
    QuadCommand triangles;
    // The 3-D flag, together with the transparency setting below, puts the quad in the same bucket
    // as the meshes, so it is drawn after them in the order of adding.
    triangles.init(0.0f, makeTexture(Color4B(255, 255, 255, 255)),
                   programState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP), BlendFunc::DISABLE,
                   &quad, 1, Mat4::IDENTITY, kFlagRenderAs3D);
    triangles.setTransparent(false);

    DrawRecorder recorder;
    render({&first, &second, &triangles});

    const std::vector<RecordedDraw>& draws = recorder.draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].count, 36);
    EXPECT_EQ(draws[1].count, 36);
    // One quad is two triangles, so six indices.
    EXPECT_EQ(draws[2].count, 6);
    if (GetParam()) {
        EXPECT_NE(first.getVAO(), 0u) << "the run's pre-batch draw built the first command's object";
        EXPECT_EQ(second.getVAO(), 0u) << "no pre-batch draw for the second command";
        EXPECT_EQ(draws[0].vertexArray, static_cast<GLint>(first.getVAO()));
        // The second draw reuses the object built for the first command, which works because both
        // commands use the same buffers.
        EXPECT_EQ(draws[1].vertexArray, static_cast<GLint>(first.getVAO()));
    } else {
        EXPECT_EQ(first.getVAO(), 0u);
        EXPECT_EQ(draws[1].vertexArray, 0);
        // Without vertex array objects, the element buffer bound for the first command is still in
        // place for the second draw.
        EXPECT_EQ(draws[1].elementBuffer, static_cast<GLint>(cube->ibo()));
    }
    // Sharing the set-up does not share the render states: the second command's own block is
    // applied to its draw.
    EXPECT_EQ(draws[1].depthFunc, GL_ALWAYS);
    EXPECT_EQ(draws[2].depthFunc, GL_LESS) << "the run ended before the triangles were drawn";
    EXPECT_EQ(renderer->getDrawCalls(), 3u);
    // Indices are counted per draw, not unique vertices: 36 + 36 + 6 = 78.
    EXPECT_EQ(renderer->getDrawnVertices(), 36u + 36u + 6u);
    EXPECT_EQ(StateBlock::_defaultState->getDepthFunction(), static_cast<GLenum>(GL_LESS));
}

TEST_P(MeshCommandTest, ASkipBatchingCommandEndsTheRunAndTheNextCommandStartsANewOne) {
    MeshCommand first, alone, third;
    initStateBlockCommand(first);
    initStateBlockCommand(alone);
    initStateBlockCommand(third);
    // All three ids are equal, so this flag is the only reason for the run to break.
    alone.setSkipBatching(true);

    DrawRecorder recorder;
    render({&first, &alone, &third});

    const std::vector<RecordedDraw>& draws = recorder.draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[1].vertexArray, 0) << "executed without a vertex array object";
    EXPECT_EQ(alone.getVAO(), 0u);
    EXPECT_EQ(draws[1].elementBuffer, static_cast<GLint>(cube->ibo()));
    if (GetParam()) {
        EXPECT_NE(third.getVAO(), 0u) << "a new run: its own pre-batch draw";
        // The third command has the same id as the first but does not pick up its object, because
        // a run does not continue across the lone command.
        EXPECT_NE(third.getVAO(), first.getVAO());
        EXPECT_EQ(draws[2].vertexArray, static_cast<GLint>(third.getVAO()));
    } else {
        // The lone command unbound its buffers; only a new pre-batch draw
        // binds them again.
        EXPECT_EQ(draws[2].elementBuffer, static_cast<GLint>(cube->ibo()));
    }
    EXPECT_EQ(renderer->getDrawCalls(), 3u);
    // The switch between batched and lone drawing must not leave a GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MeshCommandTest, AMaterialOfTwoPassesDrawsTheMeshTwice) {
    Material* material = Material::createWithGLProgramState(state);
    Technique* technique = material->getTechnique();
    ASSERT_NE(technique, nullptr);
    // Each pass gets its own program state, so the two hold their uniforms and attributes
    // separately.
    GLProgramState* secondState = state->clone();
    technique->addPass(Pass::createWithGLProgramState(technique, secondState));
    ASSERT_EQ(technique->getPassCount(), 2);
    for (Pass* pass : technique->getPasses()) {
        // The binding is built from the state of the very pass it is attached to, since the two
        // passes do not share one.
        pass->setVertexAttribBinding(VertexAttribBinding::create(cube, pass->getGLProgramState()));
    }

    MeshCommand command;
    command.init(0.0f, material, cube->vbo(), cube->ibo(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 36,
                 Mat4::IDENTITY, 0);
    // The material's address takes the place of the program state in the id, as a material can
    // hold several states.
    command.genMaterialID(0, material, cube->vbo(), cube->ibo(), BlendFunc::DISABLE);
    command.setTransparent(false);
    EXPECT_TRUE(command.is3D());

    for (bool skipBatching : {false, true}) {
        command.setSkipBatching(skipBatching);
        // The renderer is reused for both settings, so without this reset the second round would
        // count 4 draws instead of 2.
        renderer->resetDrawStats();
        // Declared inside the loop so that one recorder is gone before the next is made; only one
        // may exist at a time.
        DrawRecorder recorder;
        render({&command});
        EXPECT_EQ(renderer->getDrawCalls(), 2u) << skipBatching;
        // Two passes over the same 36 indices give 72.
        EXPECT_EQ(renderer->getDrawnVertices(), 72u) << skipBatching;
        ASSERT_EQ(recorder.draws().size(), 2u);
        EXPECT_EQ(recorder.draws()[0].count, 36);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MeshCommandTest, TheMaterialIdHashesItsTwentyEightBytes) {
    // Rebuilds the hashed bytes independently of the engine. The fields start at 0, 4, 12, 16, 20
    // and 24, and the last one ends at 28.
    auto expected = [](uint32_t texture, const void* programState, uint32_t vertices, uint32_t indices,
                       uint32_t src, uint32_t dst) {
        unsigned char bytes[28];
        // Widened to 64 bits so that the pointer fills 8 bytes even where pointers are 4 bytes
        // long.
        const uint64_t address = reinterpret_cast<uintptr_t>(programState);
        // Copied field by field because a struct would usually get 4 bytes of padding before the
        // 64-bit address, and those would enter the hash.
        std::memcpy(bytes, &texture, 4);
        std::memcpy(bytes + 4, &address, 8);
        std::memcpy(bytes + 12, &vertices, 4);
        std::memcpy(bytes + 16, &indices, 4);
        std::memcpy(bytes + 20, &src, 4);
        std::memcpy(bytes + 24, &dst, 4);
        return XXH32(bytes, sizeof bytes, 0);
    };
    MeshCommand command;
    // The texture and buffer numbers are only hashed, not used for drawing, so no such GL objects
    // need to exist.
    command.genMaterialID(7, state, 11, 12, BlendFunc::ALPHA_PREMULTIPLIED);
    const uint32_t base = command.getMaterialID();
    EXPECT_EQ(base, expected(7, state, 11, 12, GL_ONE, GL_ONE_MINUS_SRC_ALPHA));

    struct Case {
        const char* field;
        std::function<void(MeshCommand&)> gen;
    };
    // Each row changes exactly one input of the base id. The program state row passes the state
    // block, which here serves only as a different address.
    const std::vector<Case> cases = {
        {"texture",
         [&](MeshCommand& c) { c.genMaterialID(8, state, 11, 12, BlendFunc::ALPHA_PREMULTIPLIED); }},
        {"program state",
         [&](MeshCommand& c) { c.genMaterialID(7, block, 11, 12, BlendFunc::ALPHA_PREMULTIPLIED); }},
        {"vertex buffer",
         [&](MeshCommand& c) { c.genMaterialID(7, state, 13, 12, BlendFunc::ALPHA_PREMULTIPLIED); }},
        {"index buffer",
         [&](MeshCommand& c) { c.genMaterialID(7, state, 11, 13, BlendFunc::ALPHA_PREMULTIPLIED); }},
        {"blend source",
         [&](MeshCommand& c) {
             // Only the source factor differs from the premultiplied blend, which is GL_ONE with
             // GL_ONE_MINUS_SRC_ALPHA.
             c.genMaterialID(7, state, 11, 12, BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
         }},
        {"blend destination",
         [&](MeshCommand& c) {
             // Only the destination factor differs.
             c.genMaterialID(7, state, 11, 12, BlendFunc{GL_ONE, GL_ONE});
         }},
    };
    for (const Case& c : cases) {
        MeshCommand other;
        c.gen(other);
        EXPECT_NE(other.getMaterialID(), base) << c.field;
    }
}

TEST_P(MeshCommandTest, CommandsWithoutWhatTheirModeNeedsDrawNothingAndSaySoOnce) {
    StateBlock* noBlock = nullptr;
    GLProgramState* noState = nullptr;
    // A material whose only pass has no program state and no target node
    // (a new one for each run: a pass says it once).
    Material* nothingToDrawWith = nullptr;
    // A material without a current technique, as a clone is when its
    // source's current technique is not found by name.
    Material* withoutTechnique = TechniquelessMaterial::create();

    struct Case {
        const char* what;
        std::function<void(MeshCommand&)> init;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"no program state",
         [&](MeshCommand& c) {
             c.init(0, 0, noState, block, cube->vbo(), cube->ibo(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 36,
                    Mat4::IDENTITY, 0);
         },
         "MeshCommand"},
        {"no state block",
         [&](MeshCommand& c) {
             c.init(0, 0, state, noBlock, cube->vbo(), cube->ibo(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 36,
                    Mat4::IDENTITY, 0);
         },
         "MeshCommand"},
        {"a pass without a program",
         [&](MeshCommand& c) {
             // Captured by reference, so this reads the material made for the current run and not
             // the null it held when the table was built.
             c.init(0, nothingToDrawWith, cube->vbo(), cube->ibo(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 36,
                    Mat4::IDENTITY, 0);
         },
         "Pass::bind"},
        {"no current technique",
         [&](MeshCommand& c) {
             c.init(0, withoutTechnique, cube->vbo(), cube->ibo(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 36,
                    Mat4::IDENTITY, 0);
         },
         "no current technique"},
    };
    for (const Case& c : cases) {
        for (bool skipBatching : {false, true}) {
            // The command and the material are new for each run, since each run expects a message
            // of its own.
            MeshCommand command;
            nothingToDrawWith = Material::createWithGLProgramState(nullptr);
            renderer->resetDrawStats();
            ::testing::internal::CaptureStdout();
            // The second frame repeats the same failure and must stay silent, even though the
            // command is initialised again.
            for (int frame = 0; frame < 2; ++frame) {
                c.init(command);
                command.setTransparent(false);
                command.setSkipBatching(skipBatching);
                render({&command});
            }
            const std::string out = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(renderer->getDrawCalls(), 0u) << c.what;
            // One line over two frames shows both that the failure is reported and that it is not
            // repeated.
            EXPECT_EQ(countLines(out), 1u) << c.what << ": " << out;
            EXPECT_NE(out.find(c.says), std::string::npos) << c.what;
        }
    }
    // The material has a single pass at index 0, so 1 is just past the end and -1 just before the
    // start. Both give null.
    EXPECT_EQ(nothingToDrawWith->getTechnique()->getPassByIndex(1), nullptr);
    EXPECT_EQ(nothingToDrawWith->getTechnique()->getPassByIndex(-1), nullptr);
}

INSTANTIATE_TEST_SUITE_P(VertexSetUps, MeshCommandTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Test name suffixes may hold only letters, digits and underscores,
                             // so the two paths are spelled out as single words.
                             return info.param ? "WithVertexArrayObjects" : "WithoutVertexArrayObjects";
                         });

} // namespace
} // namespace engine
