// The frame memory shared by all skeletons: growth in the middle of a frame,
// the reset after it, and the two-colour batch's staging.

#include "engine/skeleton/AttachmentVertices.h"
#include "engine/skeleton/BatchSupport.h"
#include "engine/skeleton/SkeletonBatch.h"
#include "engine/skeleton/SkeletonTwoColorBatch.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/engine/skeleton/SkeletonNodeTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace skeletontest {
namespace {

using skeleton::SkeletonAnimation;
using skeleton::SkeletonBatch;
using skeleton::SkeletonTwoColorBatch;
using skeleton::TwoColorTrianglesCommand;

using SkeletonBatchTest = SkeletonNodeFixture;

// What a command points at, copied.
struct Snapshot {
    // The address at the time of the snapshot, kept to be compared and not followed: once the
    // batch has grown, the old block may be gone.
    const engine::V3F_C4B_T2F* vertices;
    const unsigned short* indices;
    std::vector<engine::V3F_C4B_T2F> vertexCopy;
    std::vector<unsigned short> indexCopy;
};

Snapshot snapshot(const engine::TrianglesCommand* command) {
    Snapshot s{command->getVertices(), command->getIndices(), {}, {}};
    s.vertexCopy.assign(command->getVertices(), command->getVertices() + command->getVertexCount());
    s.indexCopy.assign(command->getIndices(), command->getIndices() + command->getIndexCount());
    return s;
}

::testing::AssertionResult sameContents(const engine::TrianglesCommand* command, const Snapshot& s) {
    // Counts go first, so that the memcmp calls below cannot read past the end of the copies.
    if (command->getVertexCount() != static_cast<int>(s.vertexCopy.size()) ||
        command->getIndexCount() != static_cast<int>(s.indexCopy.size())) {
        return ::testing::AssertionFailure() << "counts changed";
    }
    // Compares bytes at the command's present address, so a command may have moved and still pass.
    // What counts is that its data came along.
    if (std::memcmp(command->getVertices(), s.vertexCopy.data(), s.vertexCopy.size() * sizeof(s.vertexCopy[0])) != 0) {
        return ::testing::AssertionFailure() << "vertices changed";
    }
    if (std::memcmp(command->getIndices(), s.indexCopy.data(), s.indexCopy.size() * sizeof(unsigned short)) != 0) {
        return ::testing::AssertionFailure() << "indices changed";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SkeletonBatchTest, CommandPoolGrowsPastTenThousandAndKeepsItsSize) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    // Takes the clip away, which leaves the body and the cloth as two plain commands in each draw.
    node->setAttachment("window", nullptr);
    SkeletonBatch* batch = SkeletonBatch::getInstance();
    const size_t before = batch->getCommandPoolSize();
    // The numbers below rest on this start. If another test had already grown the shared pool, the
    // fixed 20001 at the end would not hold.
    ASSERT_EQ(before, static_cast<size_t>(SkeletonBatch::kInitialCommands));
    // Two attachments a draw: one command more than the pool holds.
    for (size_t i = 0; i < before / 2 + 1; ++i) {
        // With a pool of 10000 this makes 5001 draws and so 10002 commands.
        queueDraw(node);
    }
    EXPECT_EQ(batch->getCommandsInUse(), before + 2);
    // Growth adds one more than the present size: 10000 becomes 20001.
    EXPECT_EQ(batch->getCommandPoolSize(), 2 * before + 1);
    EXPECT_EQ(queue->triangleCommands().size(), before + 2);
    endFrame();
    EXPECT_EQ(batch->getCommandsInUse(), 0u);
    EXPECT_EQ(batch->getCommandPoolSize(), 20001u);
}

// A pooled command that keeps count of how many of it exist.
struct CountedPoolCommand {
    // Shared by all instances, so each case below sets it back to 0 before it starts.
    static int alive;
    CountedPoolCommand() { ++alive; }
    ~CountedPoolCommand() { --alive; }
    // With copying deleted there is no move either, so the frame memory has to build commands in
    // place and leave them there when the pool grows.
    CountedPoolCommand(const CountedPoolCommand&) = delete;
    CountedPoolCommand& operator=(const CountedPoolCommand&) = delete;
    // These commands hold no vertex or index pointers, so there is nothing to shift when a block
    // moves.
    void relocateVertices(uintptr_t, uintptr_t, size_t) {}
    void relocateIndices(uintptr_t, uintptr_t, size_t) {}
};
int CountedPoolCommand::alive = 0;

using CountedFrameMemory = skeleton::FrameMemory<engine::V3F_C4B_T2F, CountedPoolCommand>;

TEST(SkeletonFrameMemoryTest, PooledCommandsAreMadeOnFirstHandOutAndServeEveryLaterFrame) {
    struct Case {
        const char* what;
        size_t pool;
        size_t handedOut;
        size_t poolAfter;
    };
    // Each growth takes a pool from n to 2n + 1. A pool of 2 becomes 5 at the third command and 11
    // at the sixth, while 3 out of 10000 need no growth.
    const Case cases[] = {
        {"a few of the ten thousand", 10000, 3, 10000},
        {"past the pool's size", 2, 3, 5},
        {"past the pool's size twice", 2, 6, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedPoolCommand::alive = 0;
        {
            CountedFrameMemory memory(c.pool);
            EXPECT_EQ(memory.commandPoolSize(), c.pool);
            // The pool has its full size here, yet no command has been constructed.
            EXPECT_EQ(CountedPoolCommand::alive, 0);
            std::vector<CountedPoolCommand*> frame;
            for (size_t i = 0; i < c.handedOut; ++i) frame.push_back(memory.nextCommand());
            // A set drops duplicates, so a full count shows that no command was handed out twice
            // in the frame.
            EXPECT_EQ(std::set<CountedPoolCommand*>(frame.begin(), frame.end()).size(), c.handedOut);
            EXPECT_EQ(CountedPoolCommand::alive, static_cast<int>(c.handedOut));
            EXPECT_EQ(memory.commandPoolSize(), c.poolAfter);
            // Rewinds the pool without destroying anything, which is why the count of living
            // commands stays the same below.
            memory.reset();
            // The next frame gets the same commands in the same order and makes none.
            for (size_t i = 0; i < c.handedOut; ++i) EXPECT_EQ(memory.nextCommand(), frame[i]) << i;
            EXPECT_EQ(CountedPoolCommand::alive, static_cast<int>(c.handedOut));
            EXPECT_EQ(memory.commandPoolSize(), c.poolAfter);
        }
        // The inner scope has ended and the memory with it. A count above 0 would mean leaked
        // commands, one below 0 that places never handed out were destroyed as well.
        EXPECT_EQ(CountedPoolCommand::alive, 0);
    }
}

TEST_F(SkeletonBatchTest, VertexGrowthMidFrameKeepsEarlierCommandsOnTheirVertices) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->setAttachment("window", nullptr);
    SkeletonBatch* batch = SkeletonBatch::getInstance();
    queueDraw(node);
    const auto commands = queue->triangleCommands();
    ASSERT_EQ(commands.size(), 2u);
    std::vector<Snapshot> before;
    for (const engine::TrianglesCommand* command : commands) {
        before.push_back(snapshot(command));
    }
    const size_t capacity = batch->getVertexCapacity();
    // Asks for one vertex more than is left, the smallest request that forces growth while two
    // commands are still queued.
    batch->allocateVertices(static_cast<uint32_t>(capacity - batch->getVertexCount() + 1));
    ASSERT_GT(batch->getVertexCapacity(), capacity);
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(i);
        // A changed address shows that the block really moved. Without it the comparison of
        // contents would prove nothing about relocation.
        EXPECT_NE(commands[i]->getVertices(), before[i].vertices);
        EXPECT_TRUE(sameContents(commands[i], before[i]));
    }
    // Commands of the same frame after the growth are fine too.
    queueDraw(node);
    // The first queued command is still the body of the first draw, and a further draw must not
    // have written over its vertices.
    EXPECT_TRUE(sameContents(queue->triangleCommands()[0], before[0]));
}

TEST_F(SkeletonBatchTest, IndexGrowthKeepsClippedAndUnclippedIndices) {
    // The window stays on here, unlike in the vertex test, because the clipped cloth is what puts
    // indices into the batch.
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    SkeletonBatch* batch = SkeletonBatch::getInstance();
    queueDraw(node);
    const auto commands = queue->triangleCommands();
    // The body before the clip keeps its attachment's indices; the clipped cloth's live in the batch.
    ASSERT_EQ(commands.size(), 2u);
    // Slot 0 is "body" in the fixture, and its attachment is a region, so the cast holds.
    auto* body = static_cast<skRegionAttachment*>(node->getSkeleton()->slots[0]->attachment);
    const unsigned short* bodyIndices = node->getAttachmentVertices(body)->_triangles->indices;
    ASSERT_EQ(commands[0]->getIndices(), bodyIndices);
    ASSERT_NE(commands[1]->getIndices(), nullptr);
    const Snapshot bodyBefore = snapshot(commands[0]);
    const Snapshot clothBefore = snapshot(commands[1]);

    const int capacity = batch->getIndexCapacity();
    // One index more than is left, so the index block has to grow.
    ASSERT_NE(batch->allocateIndices(static_cast<uint32_t>(capacity - batch->getIndexCount() + 1)), nullptr);
    ASSERT_GT(batch->getIndexCapacity(), capacity);
    // This pointer leads into the attachment, outside the batch's block. Relocation must leave it
    // alone and shift only pointers that lie in the old block.
    EXPECT_EQ(commands[0]->getIndices(), bodyIndices);
    EXPECT_TRUE(sameContents(commands[0], bodyBefore));
    EXPECT_TRUE(sameContents(commands[1], clothBefore));
}

TEST_F(SkeletonBatchTest, EverythingIsTakenBackAfterTheFrame) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    SkeletonBatch* batch = SkeletonBatch::getInstance();
    SkeletonTwoColorBatch* twoColor = SkeletonTwoColorBatch::getInstance();
    queueDraw(node);
    // The program state decides which batch the node draws into, so the second draw fills the
    // two-colour batch and both have something to give back.
    node->setGLProgramState(twoColor->getTwoColorGLProgramState());
    queueDraw(node);
    EXPECT_GT(batch->getCommandsInUse(), 0u);
    EXPECT_GT(batch->getVertexCount(), 0u);
    EXPECT_GT(batch->getIndexCount(), 0);
    EXPECT_GT(twoColor->getCommandsInUse(), 0u);
    EXPECT_GT(twoColor->getVertexCount(), 0u);
    const size_t vertexCapacity = batch->getVertexCapacity();
    const int indexCapacity = batch->getIndexCapacity();

    // The queue holds pointers to pooled commands, so it is emptied before the event lets the
    // batches hand those commands out again.
    queue->clean();
    director->getEventDispatcher()->dispatchCustomEvent(engine::Director::EVENT_AFTER_DRAW);
    EXPECT_EQ(batch->getCommandsInUse(), 0u);
    EXPECT_EQ(batch->getVertexCount(), 0u);
    EXPECT_EQ(batch->getIndexCount(), 0);
    EXPECT_EQ(twoColor->getCommandsInUse(), 0u);
    EXPECT_EQ(twoColor->getVertexCount(), 0u);
    EXPECT_EQ(twoColor->getIndexCount(), 0);
    EXPECT_EQ(twoColor->getStagedVertexCount(), 0);
    // The memory stays for the next frame.
    EXPECT_EQ(batch->getVertexCapacity(), vertexCapacity);
    EXPECT_EQ(batch->getIndexCapacity(), indexCapacity);
}

TEST_F(SkeletonBatchTest, BatchesFollowTheDirectorThatReplacesAReset) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    // Clearing the autorelease pool below would otherwise take the node's last reference. The
    // release at the end of the test balances this.
    node->retain();
    queueDraw(node);
    endFrame();

    // A new director after a purge, on the same context.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    director->purgeDirector();
    engine::Configuration::getInstance()->gatherGPUInfo();
    // The fixture's director and renderer pointers are replaced as well, because drawing, endFrame
    // and TearDown go on using them after the purge.
    director = engine::Director::getInstance();
    engine::GLStateCache::invalidateStateCache();
    renderer = director->getRenderer();
    renderer->initGLView();
    // The new director has no view and starts with its events off, as in SetUp. Without this the
    // after-draw event would not reach the batches.
    director->getEventDispatcher()->setEnabled(true);

    SkeletonBatch* batch = SkeletonBatch::getInstance();
    SkeletonTwoColorBatch* twoColor = SkeletonTwoColorBatch::getInstance();
    EXPECT_NE(twoColor->getTwoColorGLProgramState(), nullptr);
    queueDraw(node);
    EXPECT_GT(batch->getCommandsInUse(), 0u);
    queue->clean();
    director->getEventDispatcher()->dispatchCustomEvent(engine::Director::EVENT_AFTER_DRAW);
    // Reaching 0 shows that the batch listens to the new director's dispatcher and not just to the
    // purged one.
    EXPECT_EQ(batch->getCommandsInUse(), 0u);
    node->release();
}

class TwoColorStagingTest : public SkeletonNodeFixture {
protected:
    // A command of `vertices` vertices and `indices` indices with the texture name as its material.
    TwoColorTrianglesCommand* command(int vertices, int indices, GLuint texture, bool forceFlush = false) {
        SkeletonTwoColorBatch* twoColor = SkeletonTwoColorBatch::getInstance();
        TwoColorTrianglesCommand::Triangles triangles;
        triangles.verts = twoColor->allocateVertices(static_cast<uint32_t>(vertices));
        triangles.indices = twoColor->allocateIndices(static_cast<uint32_t>(indices));
        triangles.vertCount = vertices;
        triangles.indexCount = indices;
        for (int i = 0; i < indices; ++i) {
            // The remainder keeps each index inside the command's own vertices: 3 vertices and 5
            // indices give 0, 1, 2, 0, 1. The vertex count must not be 0.
            triangles.indices[i] = static_cast<unsigned short>(i % vertices);
        }
        TwoColorTrianglesCommand* made =
            twoColor->addCommand(nullptr, 0.0f, texture, twoColor->getTwoColorGLProgramState(),
                                 engine::BlendFunc::ALPHA_PREMULTIPLIED, triangles, engine::Mat4::IDENTITY, 0);
        made->setForceFlush(forceFlush);
        return made;
    }
};

TEST_F(TwoColorStagingTest, StagedVerticesAreDrawnAt64000AndOnANewMaterial) {
    SkeletonTwoColorBatch* twoColor = SkeletonTwoColorBatch::getInstance();
    ASSERT_NE(twoColor->getTwoColorGLProgramState(), nullptr);
    engine::Texture2D* first = makeTexture(engine::Color4B(255, 0, 0, 255));
    engine::Texture2D* second = makeTexture(engine::Color4B(0, 255, 0, 255));
    struct Step {
        const char* what;
        int vertices;
        int indices;
        engine::Texture2D* texture;
        bool forceFlush;
        size_t draws;  // draw calls made by staging this command
        int staged;    // vertices staged afterwards
    };
    // The steps build on each other, so their order matters. 30000 + 30000 + 4000 reaches 64000,
    // so the 60000 are drawn first and 4000 stay staged; the indices stop at 63999 and play no
    // part. Later 63000 + 1002 indices pass the limit with only 20 vertices. The 65000 vertices
    // cost two draws, one for the 10 still staged and one for themselves, while the last step
    // finds nothing staged and costs one.
    const Step steps[] = {
        {"first", 30000, 30000, first, false, 0, 30000},
        {"same material", 30000, 30000, first, false, 0, 60000},
        {"reaching 64,000 vertices", 4000, 3999, first, false, 1, 4000},
        {"a new material", 100, 99, second, false, 1, 100},
        {"marked to flush", 100, 99, second, true, 1, 0},
        {"reaching 64,000 indices", 10, 63000, second, false, 0, 10},
        {"then more indices", 10, 1002, second, false, 1, 10},
        {"too many vertices for the staging", 65000, 3, second, false, 2, 0},
        {"too many indices for the staging", 100, 64002, second, false, 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        TwoColorTrianglesCommand* staged = command(step.vertices, step.indices, step.texture->getName(),
                                                   step.forceFlush);
        // Read after the command is made and just before it is staged, so the difference counts
        // the draws of this one batch call.
        const size_t draws = twoColor->getFlushCount();
        twoColor->batch(staged);
        EXPECT_EQ(twoColor->getFlushCount() - draws, step.draws);
        EXPECT_EQ(twoColor->getStagedVertexCount(), step.staged);
        EXPECT_LT(twoColor->getStagedIndexCount(), SkeletonTwoColorBatch::kMaxStaged);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TwoColorStagingTest, MaterialIdFollowsTextureBlendAndProgram) {
    SkeletonTwoColorBatch* twoColor = SkeletonTwoColorBatch::getInstance();
    TwoColorTrianglesCommand* a = command(3, 3, 5);
    // Same texture, blend and program as the first but with vertices and indices of its own, so
    // equal ids show that geometry plays no part.
    TwoColorTrianglesCommand* b = command(3, 3, 5);
    TwoColorTrianglesCommand* c = command(3, 3, 6);
    EXPECT_EQ(a->getMaterialID(), b->getMaterialID());
    EXPECT_NE(a->getMaterialID(), c->getMaterialID());
    // Texture and blend numbers that add up the same still differ.
    TwoColorTrianglesCommand::Triangles triangles = a->getTriangles();
    // The source factor goes from GL_ONE (1) to GL_SRC_ALPHA (770) and the texture number drops by
    // the same 769, wrapping around as unsigned. Texture plus factor is 6 both times, so an id
    // made by plain adding would wrongly match.
    TwoColorTrianglesCommand* d = twoColor->addCommand(nullptr, 0.0f, 5 + GL_ONE - GL_SRC_ALPHA,
                                                       twoColor->getTwoColorGLProgramState(),
                                                       engine::BlendFunc::ALPHA_NON_PREMULTIPLIED, triangles,
                                                       engine::Mat4::IDENTITY, 0);
    EXPECT_NE(a->getMaterialID(), d->getMaterialID());
    EXPECT_FALSE(a->isSkipBatching());
    // Index counts are kept to whole triangles.
    EXPECT_EQ(command(3, 5, 5)->getIndexCount(), 3);
}

} // namespace
} // namespace skeletontest
