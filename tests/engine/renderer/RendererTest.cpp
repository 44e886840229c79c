/*
 * Queues hand-built commands on a Renderer that draws into a 64 x 64 off-screen target, then
 * checks what render() did through the draw-call and vertex counters, a log of labels, the GL
 * state seen by callbacks, and pixels read back. The helper commands and the two fixtures supply
 * fixed materials, so that a test varies only the property it is about. Commands are queued by
 * address and reach their vertices through pointers, so both have to stay alive and in place until
 * render() returns. The counters add up over renders, which is why loops reset them for each case.
 * The visiting camera is static and outlasts a test, so it is cleared before and after use.
 */
#include "engine/renderer/BatchCommand.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/scene/Scene.h"
#include "tests/engine/director/DirectorTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using rendertest::GLRenderFixture;
using rendertest::makeQuad;
using rendertest::pixelIs;

// Full alpha and channels of only 0 or 255 let blended quads replace what is under them, so pixels
// can be compared for exact equality.
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);
// Also the fixture's clear colour: a black pixel means that nothing was drawn there.
const Color4B kBlack(0, 0, 0, 255);

using Log = std::vector<std::string>;

// The GL state a command saw when it ran.
struct SeenState {
    bool depthTest = false;
    bool depthWrite = false;
    bool blend = false;
    bool cullFace = false;
    bool operator==(const SeenState& o) const {
        return depthTest == o.depthTest && depthWrite == o.depthWrite && blend == o.blend &&
               cullFace == o.cullFace;
    }
};

// Lets a failed EXPECT_EQ print the four flags by name; gtest would otherwise show the raw bytes
// of the struct.
std::ostream& operator<<(std::ostream& out, const SeenState& s) {
    return out << "{depthTest " << s.depthTest << ", depthWrite " << s.depthWrite << ", blend " << s.blend
               << ", cullFace " << s.cullFace << "}";
}

// Asks GL itself and not the engine's own record of the state, so the tests see what a draw call
// would really run under.
SeenState currentState() {
    SeenState s;
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    GLboolean mask = GL_FALSE;
    // The depth mask is a value and not a capability, so glIsEnabled() cannot report it.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    s.depthWrite = mask;
    s.blend = glIsEnabled(GL_BLEND);
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    return s;
}

// A custom command that writes its label to a log and remembers the GL state
// it ran with; the depth can be set directly.
class LabelCommand : public CustomCommand {
public:
    LabelCommand(std::string label, Log* log) : _label(std::move(label)) {
        // The callback captures this, so a LabelCommand must not be copied or moved: the copy
        // would log and record through the original. Inside the callback, _label is the member, as
        // the constructor's parameter has been moved from.
        drawCallback = [this, log] {
            log->push_back(_label);
            seen = currentState();
        };
    }
    // Transparency and depth are written after init(), so the values passed here hold whatever
    // init() leaves in them. Setting the depth by hand lets a test choose the sorting of
    // transparent 3-D commands without placing a camera.
    void set(float globalOrder, bool is3D, bool transparent = true, float depth = 0.0f) {
        init(globalOrder, Mat4::IDENTITY, is3D ? kFlagRenderAs3D : 0);
        setTransparent(transparent);
        _depth = depth;
    }
    // Overwritten on each run, and all false for as long as the command has not run.
    SeenState seen;

private:
    std::string _label;
};

// A command with the unused type code 1.
class TypeOneCommand : public RenderCommand {
public:
    // Written straight into the base class's field, as the command goes through no init() that
    // would give it a code.
    TypeOneCommand() { _type = static_cast<Type>(1); }
};

// Vertex and index arrays for triangles commands.
struct TriangleData {
    std::vector<V3F_C4B_T2F> verts;
    std::vector<unsigned short> indices;

    // The result only points into the two vectors. This object must outlive the render() that uses
    // it, and neither vector may grow after the call, since that could move its storage.
    TrianglesCommand::Triangles triangles() {
        TrianglesCommand::Triangles t;
        t.verts = verts.data();
        t.indices = indices.data();
        t.vertCount = static_cast<int>(verts.size());
        t.indexCount = static_cast<int>(indices.size());
        return t;
    }
};

// Uses the fixture's default, the vertex-array-object path, and adds two textures and two programs
// so that tests can make equal or differing materials. MergedPixelsTest below covers both upload
// paths.
class RendererTest : public GLRenderFixture {
protected:
    void SetUp() override {
        GLRenderFixture::SetUp();
        // A fatal failure or a skip in the base SetUp() only returns from that function. Without
        // this check the lines below would go on to make textures with no usable GL context.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // With no visiting camera the tests start alike, whatever camera an earlier test left in
        // this static.
        Camera::setVisitingCamera(nullptr);
        white = makeTexture(kWhite);
        blue = makeTexture(kBlue);
        textured = programState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        colored = programState(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    }

    // Program and blend function are fixed, so two commands made here with the same texture have
    // the same material and can merge. The command keeps the pointer to quads, not a copy, so the
    // caller must keep them alive until they are drawn.
    void initQuad(QuadCommand& command, V3F_C4B_T2F_Quad* quads, ssize_t count, Texture2D* texture,
                  const Mat4& mv = Mat4::IDENTITY, float order = 0.0f) {
        command.init(order, texture, textured, BlendFunc::ALPHA_NON_PREMULTIPLIED, quads, count, mv, 0);
    }

    // A running scene in a 480 x 320 view, its default camera visiting.
    Scene* runSceneInView() {
        // No log: the view outlives this test body (the fixture ends it).
        auto* view = testing_director::TestGLView::create(480, 320, nullptr);
        director->setOpenGLView(view);
        Scene* scene = Scene::create();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns a Scene*.
        EXPECT_NE(scene, nullptr);
        director->runWithScene(scene);
        // No main loop runs here to take up the scene that runWithScene() hands over, so the
        // switch is made by hand; the next line checks that it happened.
        director->setNextScene();
        EXPECT_EQ(director->getRunningScene(), scene);
        // The visibility check culls against the scene's default camera, so that camera has to be
        // the visiting one.
        Camera::setVisitingCamera(scene->getDefaultCamera());
        return scene;
    }

    // White leaves the vertex colours as they are. Blue differs from it only as a texture, which
    // is enough to make another material.
    Texture2D* white = nullptr;
    Texture2D* blue = nullptr;
    GLProgramState* textured = nullptr;
    GLProgramState* colored = nullptr;
};

// --- batching and statistics --------------------------------------------------------

TEST_F(RendererTest, SameMaterialMergesIntoOneDrawCallAndATextureChangeBreaksIt) {
    V3F_C4B_T2F_Quad quads[3] = {makeQuad(0, 0, 16, 16, kRed), makeQuad(16, 0, 32, 16, kGreen),
                                 makeQuad(32, 0, 48, 16, kWhite)};
    QuadCommand a, b, c;
    initQuad(a, &quads[0], 1, white);
    initQuad(b, &quads[1], 1, white);
    // The merge below rests on equal material IDs, so the test stops here if they differ.
    ASSERT_EQ(a.getMaterialID(), b.getMaterialID());
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    // The counter counts indices, not corners: a quad has 4 corners but is two triangles, so two
    // quads give 2 x 6 = 12.
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);

    renderer->resetDrawStats();
    // Commands a and b are queued again without a new init(). They merge as before and c needs its
    // own call, which makes 2 calls and 3 x 6 = 18 vertices.
    initQuad(c, &quads[2], 1, blue);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->addCommand(&c);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, StatisticsGrowAcrossRendersUntilReset) {
    V3F_C4B_T2F_Quad quad = makeQuad(0, 0, 8, 8, kRed);
    QuadCommand command;
    for (int frame = 1; frame <= 3; ++frame) {
        initQuad(command, &quad, 1, white);
        renderer->addCommand(&command);
        renderer->render();
        EXPECT_EQ(renderer->getDrawCalls(), static_cast<size_t>(frame));
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<size_t>(6 * frame));
    }
    // Three frames have left 3 calls and 18 vertices; adding 2 and 10 by hand gives 5 and 28.
    renderer->addDrawCalls(2);
    renderer->addDrawnVertices(10);
    EXPECT_EQ(renderer->getDrawCalls(), 5u);
    EXPECT_EQ(renderer->getDrawnVertices(), 28u);
    renderer->resetDrawStats();
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
    EXPECT_EQ(renderer->getDrawnVertices(), 0u);
}

TEST_F(RendererTest, SkipBatchingCommandIsDrawnAloneAndNeverJoined) {
    V3F_C4B_T2F_Quad quads[3] = {makeQuad(0, 0, 8, 8, kRed), makeQuad(8, 0, 16, 8, kRed),
                                 makeQuad(16, 0, 24, 8, kRed)};
    // The index -1 matches no command, so all three merge into one call. Skipping the first or
    // last leaves a pair that still merges, hence 2. Skipping the middle one gives 3, as the third
    // quad may not join the first across it.
    struct Case {
        int skipped;
        size_t drawCalls;
    };
    // All three share one material.
    const Case cases[] = {{-1, 1}, {0, 2}, {1, 3}, {2, 2}};
    for (const Case& c : cases) {
        QuadCommand commands[3];
        renderer->resetDrawStats();
        for (int i = 0; i < 3; ++i) {
            initQuad(commands[i], &quads[i], 1, white);
            commands[i].setSkipBatching(i == c.skipped);
            renderer->addCommand(&commands[i]);
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawCalls(), c.drawCalls) << "skipping command " << c.skipped;
        // The same 3 x 6 vertices are drawn however they are split into calls.
        EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    }
}

TEST_F(RendererTest, OtherCommandKindsBetweenTrianglesSplitTheBatch) {
    V3F_C4B_T2F_Quad quads[2] = {makeQuad(0, 0, 8, 8, kRed), makeQuad(8, 0, 16, 8, kRed)};
    Log log;
    LabelCommand custom("custom", &log);
    GroupCommand group;
    BatchCommand batch;         // no atlas: draws nothing
    PrimitiveCommand primitive; // no primitive: draws nothing
    TypeOneCommand unused;      // skipped without a flush
    RenderCommand untyped;      // likewise

    struct Case {
        const char* what;
        RenderCommand* between;
        size_t drawCalls;
    };
    // Two calls mean the quads were drawn apart, one means they merged across the command between
    // them. The custom command's callback issues no GL draw and adds nothing to the counter, so
    // both calls come from the quads.
    const Case cases[] = {
        {"custom", &custom, 2},       {"group", &group, 2},   {"batch", &batch, 2},
        {"primitive", &primitive, 2}, {"type 1", &unused, 1}, {"untyped", &untyped, 1},
    };
    for (const Case& c : cases) {
        QuadCommand first, second;
        initQuad(first, &quads[0], 1, white);
        initQuad(second, &quads[1], 1, white);
        renderer->resetDrawStats();
        renderer->addCommand(&first);
        renderer->addCommand(c.between);
        renderer->addCommand(&second);
        renderer->render();
        EXPECT_EQ(renderer->getDrawCalls(), c.drawCalls) << c.what;
    }
    // The log was shared by all six cases, but the custom command was queued in only one of them,
    // so one entry is right.
    EXPECT_EQ(log, Log{"custom"});
}

// The vertex limit matches the 16-bit indices: 65,536 vertices are numbered 0 to 65,535, the
// largest unsigned short.
TEST_F(RendererTest, VertexAndIndexLimitsOfOneUpload) {
    struct Case {
        // Each row brings only one limit into play: the first two use 6 indices in all, the last
        // two only 1,200 vertices.
        int queuedVertices;
        int nextVertices;
        int queuedIndices;
        int nextIndices;
        size_t drawCalls;
    };
    const Case cases[] = {
        {65000, 536, 3, 3, 1},   // exactly 65,536 vertices still fit
        {65000, 537, 3, 3, 2},   // one more: the queued ones are drawn first
        {600, 600, 98301, 3, 1}, // exactly 98,304 indices still fit
        {600, 600, 98301, 6, 2}, // one triangle more
    };
    for (const Case& c : cases) {
        TriangleData first, second;
        first.verts.assign(static_cast<size_t>(c.queuedVertices), V3F_C4B_T2F());
        // With every index 0, all triangles collapse to a point. They cover no pixels but still
        // count, so the counters alone tell the cases apart.
        first.indices.assign(static_cast<size_t>(c.queuedIndices), 0);
        second.verts.assign(static_cast<size_t>(c.nextVertices), V3F_C4B_T2F());
        second.indices.assign(static_cast<size_t>(c.nextIndices), 0);
        TrianglesCommand a, b;
        a.init(0.0f, white, colored, BlendFunc::ALPHA_NON_PREMULTIPLIED, first.triangles(), Mat4::IDENTITY,
               0);
        b.init(0.0f, white, colored, BlendFunc::ALPHA_NON_PREMULTIPLIED, second.triangles(), Mat4::IDENTITY,
               0);
        renderer->resetDrawStats();
        renderer->addCommand(&a);
        renderer->addCommand(&b);
        renderer->render();
        EXPECT_EQ(renderer->getDrawCalls(), c.drawCalls)
            << c.queuedVertices << " + " << c.nextVertices << " vertices, " << c.queuedIndices << " + "
            << c.nextIndices << " indices";
        // Splitting must lose no indices: the last row draws 98,301 + 6 = 98,307 in its two calls.
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<size_t>(c.queuedIndices + c.nextIndices));
    }
}

TEST_F(RendererTest, ManyMaterialsGrowTheBatchList) {
    // More draw calls in one flush than the 500 batch records made at start.
    const int count = 800;
    // Both vectors get their full size at once, so the addresses handed to the commands and to the
    // renderer stay valid.
    std::vector<V3F_C4B_T2F_Quad> quads(count, makeQuad(0, 0, 1, 1, kRed));
    std::vector<QuadCommand> commands(count);
    for (int i = 0; i < count; ++i) {
        // Odd commands use white and even ones blue, so no two neighbours share a material and
        // each command needs its own draw call.
        initQuad(commands[i], &quads[i], 1, i % 2 ? white : blue);
        renderer->addCommand(&commands[i]);
    }
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), static_cast<size_t>(count));
    EXPECT_EQ(renderer->getDrawnVertices(), static_cast<size_t>(count * 6));
}

TEST_F(RendererTest, RenderBeforeTheGLViewDrawsNothingAndEmptiesTheQueues) {
    auto fresh = std::make_unique<Renderer>();
    Log log;
    LabelCommand command("c", &log);
    command.set(0.0f, false);
    fresh->addCommand(&command);
    fresh->render();
    EXPECT_TRUE(log.empty());
    // Now that the renderer can draw, a command left over from the first render() would show up in
    // the log.
    fresh->initGLView();
    fresh->render();
    EXPECT_TRUE(log.empty()) << "the queue was emptied by the first render";
    // Queuing the command once more shows that the renderer works normally after the early
    // render().
    fresh->addCommand(&command);
    fresh->render();
    EXPECT_EQ(log, Log{"c"});
}

TEST_F(RendererTest, NullCommandsAndUnbalancedPopsAreHarmless) {
    Log log;
    LabelCommand command("c", &log);
    command.set(0.0f, false);
    renderer->addCommand(nullptr);
    // Neither pop has a matching push. The command added after them must still land in the queue
    // that render() starts from.
    renderer->popGroup();
    renderer->popGroup();
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(log, Log{"c"});
}

// --- commands larger than the batch arrays ----------------------------------------------------

TEST_F(RendererTest, QuadCommandBeyondTheSharedIndexArrayIsDrawnWhole) {
    // 12,000 quads fit the batch arrays but not the shared index array
    // (10,922 quads); the last quad must still be drawn from its own vertices.
    std::vector<V3F_C4B_T2F_Quad> quads(12000);
    // The quads in between are value-initialised, so their four corners coincide and they cover no
    // pixels.
    quads.front() = makeQuad(0, 0, 8, 8, kRed);
    quads.back() = makeQuad(56, 56, 64, 64, kGreen);
    QuadCommand command;
    initQuad(command, quads.data(), static_cast<ssize_t>(quads.size()), white);
    renderer->addCommand(&command);
    renderer->render();
    // The batch arrays do hold it in one go: 12,000 x 4 = 48,000 vertices and 12,000 x 6 = 72,000
    // indices, below 65,536 and 98,304.
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 72000u);
    EXPECT_TRUE(pixelIs(4, 4, kRed));
    EXPECT_TRUE(pixelIs(60, 60, kGreen));
    EXPECT_TRUE(pixelIs(30, 30, kBlack));
}

TEST_F(RendererTest, QuadCommandLargerThanTheBatchArraysIsDrawnInPieces) {
    // 20,000 quads: 80,000 vertices and 120,000 indices, more than one upload holds.
    std::vector<V3F_C4B_T2F_Quad> quads(20000);
    quads.front() = makeQuad(0, 0, 8, 8, kRed);
    // Both limits fall on the same quad: 65,536 / 4 and 98,304 / 6 are each 16,384. Quads 0 to
    // 16383 make the first piece and the other 3,616 the second; markers on either side of the cut
    // show a quad lost or misplaced there.
    quads[16383] = makeQuad(0, 56, 8, 64, kBlue);  // last of the first piece
    quads[16384] = makeQuad(56, 0, 64, 8, kWhite); // first of the second
    quads.back() = makeQuad(56, 56, 64, 64, kGreen);
    V3F_C4B_T2F_Quad before = makeQuad(24, 24, 32, 32, kRed);
    V3F_C4B_T2F_Quad after = makeQuad(32, 32, 40, 40, kGreen);

    // All three share one material, so only the size of the middle command keeps them from
    // merging.
    QuadCommand queuedBefore, big, queuedAfter;
    initQuad(queuedBefore, &before, 1, white);
    initQuad(big, quads.data(), static_cast<ssize_t>(quads.size()), white);
    initQuad(queuedAfter, &after, 1, white);
    renderer->addCommand(&queuedBefore);
    renderer->addCommand(&big);
    renderer->addCommand(&queuedAfter);
    renderer->render();

    // The queued command, two pieces, the command after.
    EXPECT_EQ(renderer->getDrawCalls(), 4u);
    // The big command gives 20,000 x 6 = 120,000 and the two single quads 6 each.
    EXPECT_EQ(renderer->getDrawnVertices(), 120012u);
    EXPECT_TRUE(pixelIs(4, 4, kRed));
    EXPECT_TRUE(pixelIs(4, 60, kBlue));
    EXPECT_TRUE(pixelIs(60, 4, kWhite));
    EXPECT_TRUE(pixelIs(60, 60, kGreen));
    EXPECT_TRUE(pixelIs(28, 28, kRed));
    EXPECT_TRUE(pixelIs(36, 36, kGreen));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, TrianglesCommandLargerThanTheBatchArraysIsDrawnInPieces) {
    // 70,000 vertices and 100,002 indices; most triangles are degenerate.
    TriangleData data;
    data.verts.assign(70000, V3F_C4B_T2F());
    data.indices.assign(100002, 0);
    // Overwrites four vertices and six indices in place. The pattern makes the triangles tl, bl,
    // tr and br, tr, bl, which wind the same way and together cover the quad.
    auto putQuad = [&](int firstVertex, size_t firstIndex, const V3F_C4B_T2F_Quad& quad) {
        data.verts[firstVertex] = quad.tl;
        data.verts[firstVertex + 1] = quad.bl;
        data.verts[firstVertex + 2] = quad.tr;
        data.verts[firstVertex + 3] = quad.br;
        const int pattern[] = {0, 1, 2, 3, 2, 1};
        for (int i = 0; i < 6; ++i) {
            // The highest value that arises is 65,532 + 3 = 65,535, which just fits an unsigned
            // short.
            data.indices[firstIndex + i] = static_cast<unsigned short>(firstVertex + pattern[i]);
        }
    };
    putQuad(0, 0, makeQuad(0, 0, 8, 8, kRed));
    // The second piece holds indices 98,304 to 100,001, that is 1,698 of them. Its last six name
    // the highest vertices a 16-bit index can reach, so the piece must find vertices from far
    // along the array.
    putQuad(65532, 100002 - 6, makeQuad(56, 56, 64, 64, kGreen));
    putQuad(40000, 98304 - 6, makeQuad(0, 56, 8, 64, kBlue)); // last triangles of the first piece

    TrianglesCommand command;
    command.init(0.0f, white, textured, BlendFunc::ALPHA_NON_PREMULTIPLIED, data.triangles(), Mat4::IDENTITY,
                 0);
    renderer->addCommand(&command);
    renderer->render();
    // The cut follows the index count: 98,304 indices in one call, and the remaining 1,698 in
    // another.
    EXPECT_EQ(renderer->getDrawCalls(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 100002u);
    EXPECT_TRUE(pixelIs(4, 4, kRed));
    EXPECT_TRUE(pixelIs(4, 60, kBlue));
    EXPECT_TRUE(pixelIs(60, 60, kGreen));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- pixels of merged draws, on both upload paths -------------------------------------------------

class MergedPixelsTest : public GLRenderFixture, public ::testing::WithParamInterface<bool> {
protected:
    // gtest sets the parameter before it constructs the fixture, so it can be read here. It has to
    // reach the base this early because SetUp() uses it before it sets up the renderer.
    MergedPixelsTest() : GLRenderFixture(GetParam()) {}
};

TEST_P(MergedPixelsTest, TwoQuadsOfOneMaterialDrawTheirOwnColours) {
    Texture2D* white = makeTexture(kWhite);
    Texture2D* blue = makeTexture(kBlue);
    GLProgramState* state = programState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);

    V3F_C4B_T2F_Quad red = makeQuad(0, 0, 16, 16, kRed);
    // Made at the left and moved right by its model-view matrix.
    V3F_C4B_T2F_Quad green = makeQuad(0, 0, 16, 16, kGreen);
    Mat4 toTheRight;
    // The distance is in clip units: clipX(32) - clipX(0) = 0 - (-1) = 1, half the width of the
    // target. The quad moves from pixels 0-16 to 32-48.
    Mat4::createTranslation(rendertest::clipX(32) - rendertest::clipX(0), 0.0f, 0.0f, &toTheRight);
    V3F_C4B_T2F_Quad third = makeQuad(0, 32, 16, 48, kWhite);

    QuadCommand a, b, c;
    a.init(0.0f, white, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &red, 1, Mat4::IDENTITY, 0);
    b.init(0.0f, white, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &green, 1, toTheRight, 0);
    c.init(0.0f, blue, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &third, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->addCommand(&c);
    renderer->render();

    // The first two merge although their matrices differ, so each matrix must have been applied to
    // its own vertices. The blue texture forces the second call.
    EXPECT_EQ(renderer->getDrawCalls(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    EXPECT_TRUE(pixelIs(8, 8, kRed));
    EXPECT_TRUE(pixelIs(40, 8, kGreen));
    EXPECT_TRUE(pixelIs(8, 40, kBlue)); // white vertices over the blue texture
    // This pixel lies between the red quad and the moved green one; the next probe lies above the
    // green one.
    EXPECT_TRUE(pixelIs(24, 8, kBlack));
    EXPECT_TRUE(pixelIs(40, 40, kBlack));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MergedPixelsTest, TrianglesInVertexColoursWithThePositionColourProgram) {
    GLProgramState* state = programState(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    V3F_C4B_T2F_Quad left = makeQuad(0, 0, 32, 64, kBlue);
    V3F_C4B_T2F_Quad right = makeQuad(32, 0, 64, 64, kGreen);
    TriangleData first{{left.tl, left.bl, left.tr, left.br}, {0, 1, 2, 3, 2, 1}};
    // Both index lists start at 0. When the two are merged, the second list must be shifted past
    // the first four vertices, or it would draw the blue quad again and leave the right half
    // black.
    TriangleData second{{right.tl, right.bl, right.tr, right.br}, {0, 1, 2, 3, 2, 1}};
    TrianglesCommand a, b;
    // Texture name 0 is GL's "no texture", which will do because this program takes its colour
    // from the vertices.
    a.init(0.0f, 0u, state, BlendFunc::DISABLE, first.triangles(), Mat4::IDENTITY, 0);
    b.init(0.0f, 0u, state, BlendFunc::DISABLE, second.triangles(), Mat4::IDENTITY, 0);
    renderer->addCommand(&a);
    renderer->addCommand(&b);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_TRUE(pixelIs(10, 50, kBlue));
    EXPECT_TRUE(pixelIs(50, 10, kGreen));
}

// Quads of one material queued in every arrangement that breaks the run of
// vertices the renderer takes as they are queued (3-D quads between them,
// group queues between them, sorted buckets beside them) or the run of quad
// indices (a lone triangle among them). Each must still be drawn where, and
// in the colour, it was queued.
TEST_P(MergedPixelsTest, QuadsDrawInPlaceHoweverTheirQueuingInterleaves) {
    Texture2D* white = makeTexture(kWhite);
    GLProgramState* state = programState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    // Plain is a 2-D quad at order 0, ThreeD an opaque 3-D quad at order 0, Sorted a quad at order
    // 1, InGroup a quad in the group's queue, and Triangle a triangles command without the quad
    // index pattern.
    enum Where { Plain, ThreeD, Sorted, InGroup, Triangle };
    struct Case {
        const char* name;
        std::vector<Where> quads;
    };
    const Case cases[] = {
        {"one run", {Plain, Plain, Plain, Plain}},
        {"3-D between", {Plain, ThreeD, Plain, ThreeD, Plain}},
        {"group between", {Plain, InGroup, InGroup, Plain, Plain}},
        {"sorted beside", {Sorted, Plain, Sorted, Plain, ThreeD, Plain}},
        {"all kinds", {InGroup, ThreeD, Sorted, Plain, InGroup, Plain, ThreeD}},
        {"triangle among quads", {Plain, Plain, Triangle, Plain}},
        {"triangle first", {Triangle, Plain, Plain}},
    };
    const Color4B colours[] = {kRed, kGreen, kBlue, kWhite};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases draw over the same cells, so pixels left by the case before could hide a
        // missing quad.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Filled completely before any command takes an address from it, since push_back() may
        // move the elements. The triangles vector below gets its full size at once for the same
        // reason.
        std::vector<V3F_C4B_T2F_Quad> quads;
        for (size_t i = 0; i < c.quads.size(); ++i) {
            // Command i owns the 8 pixels from 8 x i. The cells do not overlap, so the order in
            // which the buckets are drawn cannot change the expected colours.
            const float x = 8.0f * static_cast<float>(i);
            quads.push_back(makeQuad(x, 0, x + 8, 8, colours[i % 4]));
        }
        std::vector<std::unique_ptr<TrianglesCommand>> commands;
        std::vector<TriangleData> triangles(c.quads.size());
        GroupCommand group;
        group.init(0);
        bool groupQueued = false;
        for (size_t i = 0; i < c.quads.size(); ++i) {
            const Where where = c.quads[i];
            if (where == Triangle) {
                // The lower left half of its cell.
                triangles[i] = TriangleData{{quads[i].bl, quads[i].br, quads[i].tl}, {0, 1, 2}};
                commands.push_back(std::make_unique<TrianglesCommand>());
                commands.back()->init(0.0f, white, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles[i].triangles(),
                                      Mat4::IDENTITY, 0);
            } else {
                auto quad = std::make_unique<QuadCommand>();
                quad->init(where == Sorted ? 1.0f : 0.0f, white, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &quads[i],
                           1, Mat4::IDENTITY, where == ThreeD ? kFlagRenderAs3D : 0u);
                commands.push_back(std::move(quad));
            }
            if (where == ThreeD) {
                // Puts the 3-D quad among the opaque commands, apart from the depth-sorted
                // transparent ones.
                commands.back()->setTransparent(false);
            }
            if (where == InGroup) {
                // The group command is queued once, where its first quad stands. Later InGroup
                // quads go into the same queue, even with plain quads queued in between, as in
                // "all kinds".
                if (!groupQueued) {
                    renderer->addCommand(&group);
                    groupQueued = true;
                }
                renderer->pushGroup(group.getRenderQueueID());
                renderer->addCommand(commands.back().get());
                renderer->popGroup();
            } else {
                renderer->addCommand(commands.back().get());
            }
        }
        renderer->render();
        for (size_t i = 0; i < c.quads.size(); ++i) {
            EXPECT_TRUE(pixelIs(static_cast<int>(8 * i + 2), 2, colours[i % 4])) << "command " << i;
            // The two probes lie on either side of the cell's diagonal. In an 8 x 8 cell (2, 2) is
            // inside the lower left triangle, as 2 + 2 < 8, and (6, 6) is outside it, so a
            // Triangle cell must be black there.
            EXPECT_TRUE(pixelIs(static_cast<int>(8 * i + 6), 6, c.quads[i] == Triangle ? kBlack : colours[i % 4]))
                << "command " << i;
        }
        // Just right of the last cell: 4 commands give x = 36, and the longest case, 7 commands,
        // gives 60, still inside the target. The next probe checks above the row.
        EXPECT_TRUE(pixelIs(static_cast<int>(8 * c.quads.size() + 4), 4, kBlack));
        EXPECT_TRUE(pixelIs(4, 12, kBlack));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(MergedPixelsTest, ACommandQueuedAgainDrawsItsVerticesAsTheyAreThen) {
    Texture2D* white = makeTexture(kWhite);
    GLProgramState* state = programState(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    V3F_C4B_T2F_Quad quad = makeQuad(0, 0, 16, 16, kRed);
    QuadCommand command;
    // The only init() of the test. The command holds the address of quad, so assigning to quad
    // later changes what the next queuing draws; vertices kept from the first render would show as
    // red at the old place.
    command.init(0.0f, white, state, BlendFunc::ALPHA_NON_PREMULTIPLIED, &quad, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_TRUE(pixelIs(8, 8, kRed));

    // The same command, unchanged, over new vertex colours and a new place.
    quad = makeQuad(32, 0, 48, 16, kGreen);
    // Removes the red quad of the first render, so that a black pixel at its old place proves it
    // was not drawn again.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_TRUE(pixelIs(40, 8, kGreen));
    EXPECT_TRUE(pixelIs(8, 8, kBlack));
}

INSTANTIATE_TEST_SUITE_P(UploadPaths, MergedPixelsTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs by upload path in the test output in place of a
                             // bare index. gtest accepts only letters, digits and underscores
                             // here.
                             return info.param ? std::string("VertexArrayObjects")
                                               : std::string("PlainBuffers");
                         });

// --- queues and buckets ---------------------------------------------------------------------

TEST_F(RendererTest, GlobalOrderDecidesTheDrawingOrder) {
    // Labels are the order values, with "#" and the queuing index added where a value occurs more
    // than once. In the second row the two commands at -1 were queued as 3 and 4 and must run in
    // that order, so sorting has to keep equal orders as queued.
    struct Case {
        std::vector<float> orders;
        Log expected;
    };
    const Case cases[] = {
        {{-2, 1, -5, 0, 3}, {"-5", "-2", "0", "1", "3"}},
        {{1, 1, 0, -1, -1}, {"-1#3", "-1#4", "0", "1#0", "1#1"}},
    };
    for (const Case& c : cases) {
        Log log;
        std::vector<std::unique_ptr<LabelCommand>> commands;
        for (size_t i = 0; i < c.orders.size(); ++i) {
            const float z = c.orders[i];
            const bool repeated = std::count(c.orders.begin(), c.orders.end(), z) > 1;
            std::string label = std::to_string(static_cast<int>(z));
            if (repeated) {
                label += "#" + std::to_string(i);
            }
            commands.push_back(std::make_unique<LabelCommand>(label, &log));
            commands.back()->set(z, false);
            renderer->addCommand(commands.back().get());
        }
        renderer->render();
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(RendererTest, ThreeDimensionalBucketsSitBetweenNegativeAndZero) {
    Log log;
    LabelCommand zero("zero", &log), negative("negative", &log), opaque1("opaque1", &log), near("near", &log),
        opaque2("opaque2", &log), far("far", &log), nearToo("nearToo", &log), positive3D("positive3D", &log),
        positive("positive", &log);
    // Queued out of order on purpose. At order 0 the opaque 3-D commands come first, then the
    // transparent ones from the greatest depth down: far (9), then near and nearToo, which tie at
    // 5 and keep their queuing order. The 2-D command at 0 follows, then orders 1 and 2.
    zero.set(0, false);
    positive3D.set(2, true, false);
    positive.set(1, false);
    negative.set(-1, false);
    opaque1.set(0, true, false);
    near.set(0, true, true, 5.0f);
    opaque2.set(0, true, false);
    far.set(0, true, true, 9.0f);
    nearToo.set(0, true, true, 5.0f);
    for (LabelCommand* c :
         {&zero, &positive3D, &positive, &negative, &opaque1, &near, &opaque2, &far, &nearToo}) {
        renderer->addCommand(c);
    }
    renderer->render();
    EXPECT_EQ(log, (Log{"negative", "opaque1", "opaque2", "far", "near", "nearToo", "zero", "positive",
                        "positive3D"}));

    // The fields are depth test, depth write, blend and cull face. Depth is off for 2-D commands
    // here because the renderer's depth-test switch has not been turned on.
    const SeenState twoD{false, false, true, false};
    EXPECT_EQ(negative.seen, twoD);
    EXPECT_EQ(zero.seen, twoD);
    EXPECT_EQ(positive.seen, twoD);
    EXPECT_EQ(positive3D.seen, twoD) << "a 3-D command off order 0 is drawn as 2-D";
    // Opaque commands write the depth that transparent ones are then tested against. Transparent
    // ones write none themselves and are blended from back to front instead.
    EXPECT_EQ(opaque1.seen, (SeenState{true, true, false, true}));
    EXPECT_EQ(far.seen, (SeenState{true, false, true, true}));
}

TEST_F(RendererTest, TwoDimensionalDepthTestFollowsTheSwitch) {
    Log log;
    LabelCommand command("c", &log);
    // Flagged 3-D but at order 3, so it runs in a 2-D bucket, the kind that the switch governs.
    command.set(3, true);
    renderer->setDepthTest(true);
    // The switch acts on GL at once, before any render(). The engine's default state block must
    // record the same setting, as checked below.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    ASSERT_NE(RenderState::StateBlock::_defaultState, nullptr);
    EXPECT_TRUE(RenderState::StateBlock::_defaultState->isDepthTest());
    EXPECT_EQ(RenderState::StateBlock::_defaultState->getDepthFunction(), static_cast<GLenum>(GL_LEQUAL));

    renderer->addCommand(&command);
    renderer->render();
    // With the switch on, 2-D commands both test and write depth, while culling stays off in spite
    // of the 3-D flag.
    EXPECT_EQ(command.seen, (SeenState{true, true, true, false}));

    renderer->setDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(RenderState::StateBlock::_defaultState->isDepthTest());
    EXPECT_FALSE(renderer->getDepthTest());
}

TEST_F(RendererTest, QueueVisitRestoresCullingAndDepthButNotBlending) {
    Log log;
    LabelCommand opaque("opaque", &log);
    opaque.set(0, true, false);
    glEnable(GL_CULL_FACE);
    // The opaque bucket turns depth testing on, as the bucket test above shows, so finding it off
    // after render() means that it was put back.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    renderer->addCommand(&opaque);
    renderer->render();
    const SeenState after = currentState();
    EXPECT_TRUE(after.cullFace);
    EXPECT_FALSE(after.depthTest);
    EXPECT_TRUE(after.depthWrite);
    // The engine keeps its own record of the state apart from GL, so the two are checked
    // separately and have to agree.
    RenderState::StateBlock* block = RenderState::StateBlock::_defaultState;
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->isCullFace());
    EXPECT_FALSE(block->isDepthTest());
    EXPECT_TRUE(block->isDepthWrite());
    // The opaque bucket turned blending off; it stays off.
    EXPECT_FALSE(after.blend);
}

TEST_F(RendererTest, GroupQueuesAreVisitedWhereTheirCommandStands) {
    Log log;
    LabelCommand a("a", &log), c("c", &log), x("x", &log), y("y", &log), z("z", &log), first("first", &log);
    a.set(0, false);
    c.set(0, false);
    x.set(1, false);
    y.set(-1, false);
    z.set(0, false);
    first.set(0, false);
    GroupCommand group, earlyGroup;
    // A group stands in the outer queue by its own order: group runs between a and c, where it was
    // queued, and earlyGroup runs first although it was queued last.
    group.init(0);
    earlyGroup.init(-1);

    renderer->addCommand(&a);
    renderer->addCommand(&group);
    // From here until popGroup(), commands go into the group's queue. The group command itself is
    // added before the push so that it lands in the outer queue, where render() can meet it.
    renderer->pushGroup(group.getRenderQueueID());
    renderer->addCommand(&x);
    renderer->addCommand(&y);
    renderer->addCommand(&z);
    renderer->popGroup();
    renderer->addCommand(&c);
    renderer->addCommand(&earlyGroup);
    renderer->pushGroup(earlyGroup.getRenderQueueID());
    renderer->addCommand(&first);
    renderer->popGroup();
    renderer->render();
    // The group's queue is sorted by itself: y (-1), z (0), x (1). The order 1 of x counts only
    // inside the group, so x still runs before c, which has order 0 in the outer queue.
    EXPECT_EQ(log, (Log{"first", "a", "y", "z", "x", "c"}));

    // Every queue is empty afterwards.
    log.clear();
    renderer->render();
    EXPECT_TRUE(log.empty());
}

TEST_F(RendererTest, GroupQueuedIntoItsOwnQueueIsVisitedOnce) {
    Log log;
    LabelCommand inner("inner", &log);
    inner.set(0, false);
    GroupCommand group;
    group.init(0);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    // This places the group's command inside the very queue it stands for. Following it there
    // would visit the same queue without end; a single "inner" in the log shows that it was not
    // followed.
    renderer->addCommand(&group);
    renderer->addCommand(&inner);
    renderer->popGroup();
    renderer->render();
    EXPECT_EQ(log, Log{"inner"});
}

TEST_F(RendererTest, ClearUsesTheClearColourAndLeavesDepthWritesOff) {
    renderer->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    renderer->clear();
    EXPECT_TRUE(pixelIs(10, 10, kBlue));
    // Starts as the opposite of the expected value, so a query that wrote nothing would fail the
    // check.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(mask);
    ASSERT_NE(RenderState::StateBlock::_defaultState, nullptr);
    EXPECT_FALSE(RenderState::StateBlock::_defaultState->isDepthWrite());
}

// --- visibility ----------------------------------------------------------------------------

TEST_F(RendererTest, EverythingIsVisibleWithoutARunningScene) {
    Mat4 farAway;
    // Far beyond any view, so only the lack of a running scene, and with it of a camera to cull
    // against, can make it visible.
    Mat4::createTranslation(1.0e6f, -1.0e6f, 0.0f, &farAway);
    EXPECT_TRUE(renderer->checkVisibility(farAway, Size(10, 10)));
}

TEST_F(RendererTest, VisibilityUsesTheDefaultCameraAndTheHalfExtent) {
    runSceneInView();

    // The view is 480 x 320. Vertically, y = 315 puts the centre at 325, 5 above the top and
    // within the half extent of 10; y = 325 puts it at 335, 15 above and out of reach.
    struct Case {
        float x;
        float y;
        bool visible;
    };
    // A 20 x 20 box whose origin is placed at (x, y): its centre is at
    // (x + 10, y + 10) and its half extent 10.
    const Case cases[] = {
        {100, 100, true},  {-15, 100, true}, // centre 5 left of the screen, reached by the half extent
        {-25, 100, false},                   // centre 15 left: out of reach
        {100, 315, true},  {100, 325, false},
    };
    for (const Case& c : cases) {
        Mat4 transform;
        Mat4::createTranslation(c.x, c.y, 0.0f, &transform);
        EXPECT_EQ(renderer->checkVisibility(transform, Size(20, 20)), c.visible) << c.x << ", " << c.y;
    }

    // Other cameras do not cull.
    Camera* other = Camera::create();
    // A valid camera, but not the scene's default one. The box at (5000, 5000) is far outside the
    // view and would be culled if this camera were treated alike.
    Camera::setVisitingCamera(other);
    Mat4 farAway;
    Mat4::createTranslation(5000, 5000, 0.0f, &farAway);
    EXPECT_TRUE(renderer->checkVisibility(farAway, Size(20, 20)));
    // Clears the static so that it does not keep pointing to a camera that goes away with this
    // test.
    Camera::setVisitingCamera(nullptr);
}

TEST_F(RendererTest, VisibilityFollowsACameraMovedBetweenPasses) {
    Scene* scene = runSceneInView();
    ASSERT_NE(scene, nullptr);
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);

    Mat4 onScreen;
    Mat4::createTranslation(100, 100, 0.0f, &onScreen);
    Mat4 farRight;
    Mat4::createTranslation(1100, 100, 0.0f, &farRight);
    // These two checks also make the renderer work with the camera's first position, so that
    // anything it keeps from this pass would give wrong answers after the move.
    EXPECT_TRUE(renderer->checkVisibility(onScreen, Size(20, 20)));
    EXPECT_FALSE(renderer->checkVisibility(farRight, Size(20, 20)));

    // The pass ends; the camera moves 1000 to the right before the next one.
    renderer->render();
    // The view now spans x from 1000 to 1480. The box centred at x = 110 falls outside it and the
    // one at 1110 inside, so both answers must flip.
    camera->setPosition3D(camera->getPosition3D() + Vec3(1000, 0, 0));
    EXPECT_FALSE(renderer->checkVisibility(onScreen, Size(20, 20)));
    EXPECT_TRUE(renderer->checkVisibility(farRight, Size(20, 20)));
    Camera::setVisitingCamera(nullptr);
}

} // namespace
} // namespace engine
