/*
 * Checks the data that render commands carry, without drawing anything. It starts from the memory
 * layout of vertices and quads, goes on to the flags of the base command and the material ids of
 * triangle commands, and ends with quad and group commands. Quad commands share one index array
 * for the whole process, so their results can depend on which tests ran before. Group commands
 * take queue ids that are tied to the director's renderer, so their fixture purges the director
 * after each test.
 */
#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/PrimitiveCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TrianglesCommand.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

// --- vertex and quad records --------------------------------------------------

TEST(VertexRecords, DefaultQuadIsAllZero) {
    // Fill the storage first so that a constructor that leaves bytes alone shows.
    alignas(V3F_C4B_T2F_Quad) unsigned char storage[sizeof(V3F_C4B_T2F_Quad)];
    std::memset(storage, 0xAB, sizeof storage);
    // Built in place over the 0xAB bytes, so a field left unwritten would read as garbage instead
    // of zero. The storage is a local array, so nothing is deleted.
    auto* quad = new (storage) V3F_C4B_T2F_Quad();
    const V3F_C4B_T2F* corners[] = {&quad->tl, &quad->bl, &quad->tr, &quad->br};
    for (const V3F_C4B_T2F* v : corners) {
        EXPECT_EQ(v->vertices.x, 0.0f);
        EXPECT_EQ(v->vertices.y, 0.0f);
        EXPECT_EQ(v->vertices.z, 0.0f);
        EXPECT_EQ(v->colors, Color4B(0, 0, 0, 0));
        EXPECT_EQ(v->texCoords.u, 0.0f);
        EXPECT_EQ(v->texCoords.v, 0.0f);
    }
}

TEST(VertexRecords, LayoutMatchesTheAttributePointers) {
    // Three floats, four colour bytes and two floats: 12 + 4 + 8 = 24 bytes without padding. GL
    // reads vertices by byte offset, so a reordered field would draw wrongly without any compile
    // error.
    EXPECT_EQ(sizeof(V3F_C4B_T2F), 24u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, vertices), 0u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, colors), 12u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F, texCoords), 16u);
    // Four vertices of 24 bytes, in the order tl, bl, tr, br. The quad indices tested further down
    // count on this order: 0, 1, 2 is tl, bl, tr and 3, 2, 1 is br, tr, bl.
    EXPECT_EQ(sizeof(V3F_C4B_T2F_Quad), 96u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, bl), 24u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, tr), 48u);
    EXPECT_EQ(offsetof(V3F_C4B_T2F_Quad, br), 72u);
}

// --- the command base -----------------------------------------------------------

TEST(RenderCommandTest, NewCommandDefaults) {
    RenderCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::UNTYPED_COMMAND);
    EXPECT_EQ(command.getGlobalOrder(), 0.0f);
    EXPECT_TRUE(command.isTransparent());
    EXPECT_FALSE(command.isSkipBatching());
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST(RenderCommandTest, TypeCodesOfTheCommandKinds) {
    // The numbers are pinned, so reordering the enum fails here. Quad and triangles commands share
    // code 7, so the type alone does not tell them apart.
    EXPECT_EQ(static_cast<int>(CustomCommand().getType()), 2);
    EXPECT_EQ(static_cast<int>(BatchCommand().getType()), 3);
    EXPECT_EQ(static_cast<int>(PrimitiveCommand().getType()), 6);
    EXPECT_EQ(static_cast<int>(TrianglesCommand().getType()), 7);
    EXPECT_EQ(static_cast<int>(QuadCommand().getType()), 7);
}

TEST(RenderCommandTest, InitWithoutThe3DFlagMakesA2DCommandAtDepthZero) {
    RenderCommand command;
    // All three flags are moved off their defaults first, which shows which of them init resets:
    // the 3D flag is cleared, the other two are kept.
    command.set3D(true);
    command.setTransparent(false);
    command.setSkipBatching(true);
    command.init(4.5f, Mat4::IDENTITY, 1);
    EXPECT_EQ(command.getGlobalOrder(), 4.5f);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
    // The other flags are the user's.
    EXPECT_FALSE(command.isTransparent());
    EXPECT_TRUE(command.isSkipBatching());
}

TEST(RenderCommandTest, InitWithThe3DFlagAndNoCameraKeepsTheDepth) {
    RenderCommand command;
    command.init(0.0f, Mat4::IDENTITY, kFlagRenderAs3D | 1);
    // The 3D flag is taken from the flags argument. With no camera there is nothing to measure a
    // distance from, so the depth stays at 0.
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST(CustomCommandTest, ExecuteRunsTheCallbackOnlyWhenSet) {
    CustomCommand command;
    command.execute(); // no callback: nothing happens
    int calls = 0;
    command.drawCallback = [&calls] { ++calls; };
    command.execute();
    // Running the callback does not use it up; a command can be executed repeatedly.
    command.execute();
    EXPECT_EQ(calls, 2);
}

TEST(CustomCommandTest, ShortInitOnlyStoresTheGlobalOrder) {
    CustomCommand command;
    command.init(0.0f, Mat4::IDENTITY, kFlagRenderAs3D);
    ASSERT_TRUE(command.is3D());
    // The one-argument init leaves the 3D flag of the previous full init in place, so a reused
    // command must go through the full form to become 2D again.
    command.init(-3.0f);
    EXPECT_EQ(command.getGlobalOrder(), -3.0f);
    EXPECT_TRUE(command.is3D());
}

// --- triangles commands -------------------------------------------------------------

class TrianglesCommandTest : public ::testing::Test {
protected:
    // Returns pointers into the fixture's vectors, which the next call refills and may reallocate.
    // Commands initialised earlier may then hold stale pointers, so the tests read back counts and
    // ids, not vertices. A negative count gets empty storage but is passed on unchanged, so that
    // the command has to deal with it.
    TrianglesCommand::Triangles triangles(int vertCount, int indexCount) {
        _verts.assign(static_cast<size_t>(std::max(vertCount, 0)), V3F_C4B_T2F());
        _indices.assign(static_cast<size_t>(std::max(indexCount, 0)), 0);
        TrianglesCommand::Triangles t;
        t.verts = _verts.data();
        t.indices = _indices.data();
        t.vertCount = vertCount;
        t.indexCount = indexCount;
        return t;
    }

    // Only the addresses of these program states matter: nothing is applied.
    GLProgramState stateA;
    GLProgramState stateB;

private:
    std::vector<V3F_C4B_T2F> _verts;
    std::vector<unsigned short> _indices;
};

TEST_F(TrianglesCommandTest, IndexCountIsCutToWholeTriangles) {
    struct Case {
        int given;
        int kept;
    };
    // The count is rounded down to a multiple of three: 7 holds two triangles, so 6 are kept, and
    // 2 holds none. 98305 is 3 x 32768 + 1 and is cut to 98304, which also shows that the count is
    // not squeezed into 16 bits. A negative count becomes 0.
    const Case cases[] = {{7, 6}, {2, 0}, {9, 9}, {0, 0}, {98305, 98304}, {-4, 0}};
    for (const Case& c : cases) {
        TrianglesCommand command;
        command.init(0.0f, 1u, &stateA, BlendFunc::ALPHA_PREMULTIPLIED, triangles(4, c.given), Mat4::IDENTITY,
                     0);
        EXPECT_EQ(command.getIndexCount(), c.kept) << "given " << c.given;
    }
}

TEST_F(TrianglesCommandTest, SameMaterialKeepsItsIdWhateverElseChanges) {
    TrianglesCommand command;
    command.init(0.0f, 7u, &stateA, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles(4, 6), Mat4::IDENTITY, 0);
    const uint32_t id = command.getMaterialID();

    Mat4 moved;
    Mat4::createTranslation(10.0f, 20.0f, 0.0f, &moved);
    // Global order, geometry, transform and the 3D flag all change here while texture, program
    // state and blending stay the same.
    command.init(3.0f, 7u, &stateA, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles(8, 12), moved,
                 kFlagRenderAs3D);
    EXPECT_EQ(command.getMaterialID(), id);
    EXPECT_EQ(command.getVertexCount(), 8);

    // The id comes from the material and not from the command object, so a second command with the
    // same material gets the same id.
    TrianglesCommand twin;
    twin.init(0.0f, 7u, &stateA, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles(3, 3), moved, 0);
    EXPECT_EQ(twin.getMaterialID(), id);
}

TEST_F(TrianglesCommandTest, EachPartOfTheMaterialChangesTheId) {
    TrianglesCommand base;
    base.init(0.0f, 7u, &stateA, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles(4, 6), Mat4::IDENTITY, 0);

    struct Case {
        const char* what;
        GLuint texture;
        GLProgramState* state;
        BlendFunc blend;
    };
    // Each row changes one part of the base material. ALPHA_NON_PREMULTIPLIED is (GL_SRC_ALPHA,
    // GL_ONE_MINUS_SRC_ALPHA), so the two blend rows differ from it in one factor each. The
    // program state row shows that the object's address counts, not its content.
    const Case cases[] = {
        {"texture", 8u, &stateA, BlendFunc::ALPHA_NON_PREMULTIPLIED},
        {"program state (an equal one)", 7u, &stateB, BlendFunc::ALPHA_NON_PREMULTIPLIED},
        {"blend source", 7u, &stateA, BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {"blend destination", 7u, &stateA, BlendFunc{GL_SRC_ALPHA, GL_ONE}},
    };
    for (const Case& c : cases) {
        TrianglesCommand other;
        other.init(0.0f, c.texture, c.state, c.blend, triangles(4, 6), Mat4::IDENTITY, 0);
        EXPECT_NE(other.getMaterialID(), base.getMaterialID()) << c.what;

        // Re-initialising the base command with that material switches it too.
        TrianglesCommand switched;
        // The first init gives the command the base material; the second must notice the one
        // changed part and compute a new id, not keep the old one.
        switched.init(0.0f, 7u, &stateA, BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles(4, 6), Mat4::IDENTITY,
                      0);
        switched.init(0.0f, c.texture, c.state, c.blend, triangles(4, 6), Mat4::IDENTITY, 0);
        EXPECT_EQ(switched.getMaterialID(), other.getMaterialID()) << c.what;
    }
}

// --- quad commands and the shared index array -------------------------------------------

// The shared index array is process-wide: this walks its growth from the first
// use, so it needs a process in which no quad command has run yet (ctest runs
// it in a process of its own: tests/CMakeLists.txt).
TEST(QuadCommandTest, SharedIndexArrayGrowthTable) {
    // -1 means that no shared array has been made yet. Any earlier quad command would have moved
    // the table's starting point.
    if (QuadCommand::getSharedIndexCapacity() != -1) {
        GTEST_SKIP() << "quad commands already ran in this process";
    }
    // Sized for the largest step below, so each quad count passed with this pointer stays inside
    // the vector.
    std::vector<V3F_C4B_T2F_Quad> quads(20000);
    GLProgramState state;

    auto first = std::make_unique<QuadCommand>();
    // One quad needs 6 indices, far below the smallest request of 2,048, so the minimum decides
    // the first capacity.
    first->init(0.0f, 1u, &state, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), 2560); // 2,048 x 1.25
    EXPECT_EQ(first->getIndexCount(), 6);
    EXPECT_EQ(first->getVertexCount(), 4);
    const unsigned short* firstArray = first->getIndices();
    ASSERT_EQ(firstArray, QuadCommand::getSharedIndices());
    // Filled for 426 whole quads: the last is quad 425.
    const unsigned short lastQuad[] = {1700, 1701, 1702, 1703, 1702, 1701};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(firstArray[6 * 425 + i], lastQuad[i]) << i;
    }
    const unsigned short quadOne[] = {4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(firstArray[6 + i], quadOne[i]) << i;
    }

    struct Step {
        int quads;
        int capacity;
    };
    // A quad takes 6 indices, and growth adds a quarter to what is needed: 500 quads need 3,000
    // and get 3,750, and 400 need 2,400, which fits. 10,000 quads need 60,000, whose quarter extra
    // would pass the cap of 65,536. 20,000 need 120,000, more than the array ever holds.
    const Step steps[] = {
        {500, 3750},    // 3,000 x 1.25
        {400, 3750},    // fits: no growth
        {10000, 65536}, // 75,000 capped
        {20000, 65536}, // at the cap: no new array
    };
    const unsigned short* previous = firstArray;
    for (const Step& step : steps) {
        auto command = std::make_unique<QuadCommand>();
        command->init(0.0f, 1u, &state, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), step.quads,
                      Mat4::IDENTITY, 0);
        EXPECT_EQ(QuadCommand::getSharedIndexCapacity(), step.capacity) << step.quads << " quads";
        // The command reports its full count even when the shared array is shorter, as in the last
        // step: 120,000 against 65,536.
        EXPECT_EQ(command->getIndexCount(), step.quads * 6);
        // True for the last step alone, where the step before has already brought the array to the
        // cap. The earlier steps may replace the array.
        if (step.capacity == 65536 && previous != firstArray && step.quads == 20000) {
            EXPECT_EQ(QuadCommand::getSharedIndices(), previous) << "no regrowth at the cap";
        }
        previous = QuadCommand::getSharedIndices();
        // The command that caused a growth goes away here; the arrays stay.
    }

    // Re-initialising a command beyond the cap every frame does not allocate
    // a new array each time.
    QuadCommand big;
    const unsigned short* atCap = QuadCommand::getSharedIndices();
    for (int frame = 0; frame < 3; ++frame) {
        big.init(0.0f, 1u, &state, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 20000, Mat4::IDENTITY, 0);
        EXPECT_EQ(QuadCommand::getSharedIndices(), atCap);
    }
    const unsigned short* capArray = QuadCommand::getSharedIndices();
    // At the cap, 65536 / 6 leaves 10,922 whole quads, the last being quad 10921. Its first vertex
    // is 43684 and its sixth index is 43685, which still fits an unsigned short.
    EXPECT_EQ(capArray[6 * 10921 + 5], 4 * 10921 + 1);

    // The first command still points at the array it was initialised with,
    // although the commands that replaced it are gone.
    EXPECT_EQ(first->getIndices(), firstArray);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(first->getIndices()[6 * 425 + i], lastQuad[i]);
    }
}

TEST(QuadCommandTest, IndicesOfAnEarlierArrayOutliveTheCommandThatReplacedIt) {
    std::vector<V3F_C4B_T2F_Quad> quads(12000);
    GLProgramState state;
    QuadCommand early;
    early.init(0.0f, 1u, &state, BlendFunc::DISABLE, quads.data(), 2, Mat4::IDENTITY, 0);
    const unsigned short* earlyIndices = early.getIndices();
    ASSERT_NE(earlyIndices, nullptr);
    {
        // Grows the shared array as far as it goes, then is destroyed.
        QuadCommand grower;
        // 12,000 quads need 72,000 indices, more than the cap. If the array was already at the
        // cap, it is not replaced and both commands share it; the expected indices are the same
        // either way.
        grower.init(0.0f, 1u, &state, BlendFunc::DISABLE, quads.data(), 12000, Mat4::IDENTITY, 0);
    }
    // Under the sanitizers a freed array would be reported here.
    const unsigned short expected[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(earlyIndices[i], expected[i]);
    }
}

TEST(QuadCommandTest, QuadCountsBeyondTheSharedArrayAreKeptWhole) {
    std::vector<V3F_C4B_T2F_Quad> quads(20000);
    GLProgramState state;
    QuadCommand command;
    command.init(0.0f, 1u, &state, BlendFunc::DISABLE, quads.data(), 20000, Mat4::IDENTITY, 0);
    // 4 vertices and 6 indices for each of 20,000 quads. Both totals are beyond what 16 bits can
    // count, and neither is cut to the size of the shared array.
    EXPECT_EQ(command.getQuadCount(), 20000);
    EXPECT_EQ(command.getVertexCount(), 80000);
    EXPECT_EQ(command.getIndexCount(), 120000);
    EXPECT_TRUE(command.hasQuadIndices());
    EXPECT_LE(QuadCommand::getSharedIndexCapacity(), QuadCommand::MAX_SHARED_INDICES);

    QuadCommand none;
    // A negative quad count is treated as no quads, not turned into negative counts.
    none.init(0.0f, 1u, &state, BlendFunc::DISABLE, quads.data(), -5, Mat4::IDENTITY, 0);
    EXPECT_EQ(none.getVertexCount(), 0);
    EXPECT_EQ(none.getIndexCount(), 0);
}

// --- group commands and their ids -----------------------------------------------------------

class GroupCommandTest : public ::testing::Test {
protected:
    void SetUp() override { director = Director::getInstance(); }
    // The pool is cleared before the purge, so pooled objects go while the director still exists,
    // and again afterwards for anything the purge left in it.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    Director* director = nullptr;
};

TEST_F(GroupCommandTest, InitKeepsTheSameQueueId) {
    GroupCommand command;
    const int id = command.getRenderQueueID();
    EXPECT_GT(id, 0);
    // A group command is initialised again and again; taking a new id each time would use up a
    // queue per call.
    for (int i = 0; i < 5; ++i) {
        command.init(static_cast<float>(i));
        EXPECT_EQ(command.getRenderQueueID(), id);
        EXPECT_EQ(command.getGlobalOrder(), static_cast<float>(i));
    }
    EXPECT_FALSE(command.is3D());
}

TEST_F(GroupCommandTest, LiveCommandsHaveDistinctIdsAndFreedIdsAreReused) {
    auto first = std::make_unique<GroupCommand>();
    auto second = std::make_unique<GroupCommand>();
    const int firstID = first->getRenderQueueID();
    EXPECT_NE(firstID, second->getRenderQueueID());

    Renderer* renderer = director->getRenderer();
    // Creating a queue returns its number, so this call serves as a probe: the next one returns
    // one more, provided no queue was made in between.
    const int queuesBefore = renderer->createRenderQueue(); // the number of queues so far (+1 made here)

    // The id must be free before the third command is constructed. The second command is still
    // alive, so its id may not be handed out.
    first.reset();
    GroupCommand third;
    EXPECT_EQ(third.getRenderQueueID(), firstID);
    // No queue was created for the reused id.
    EXPECT_EQ(renderer->createRenderQueue(), queuesBefore + 1);
}

TEST_F(GroupCommandTest, CommandOutlivingItsRendererGivesItsIdBackSafely) {
    auto command = std::make_unique<GroupCommand>();
    EXPECT_GT(command->getRenderQueueID(), 0);
    // The purge comes while the command still holds its id, the reverse of the usual order of
    // destruction.
    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::getInstance()->purgeDirector();
    // The renderer and its queues are gone; the command still holds the
    // manager, so destroying it touches no freed memory.
    command.reset();
    // The member was set before the purge, so it is fetched again instead of being left pointing
    // at the old director.
    director = Director::getInstance();
}

} // namespace
} // namespace engine
