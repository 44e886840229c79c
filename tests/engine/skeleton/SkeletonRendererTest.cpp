// Skeleton nodes at the command level: what one draw queues (read back from
// the renderer's queue), the bounding box, loading failures, and the
// animation node's tracks and listeners.

#include "engine/skeleton/AttachmentVertices.h"
#include "engine/skeleton/SkeletonBatch.h"
#include "engine/skeleton/SkeletonTwoColorBatch.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Node.h"
#include "tests/engine/skeleton/SkeletonNodeTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace skeletontest {
namespace {

using engine::BlendFunc;
using engine::Color4B;
using skeleton::SkeletonAnimation;

// Matches may overlap, since the search goes on one character after each hit: "aa" is found twice
// in "aaa". It serves to prove that a line was logged exactly once, which a plain find could not
// tell.
size_t occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// Looks the name up in the skeleton's data and returns the node's own slot of the same index, so
// writes to it change this node's pose. An unknown name gives nullptr; the tests use the result at
// once, so the name must be one the fixture has.
skSlot* slotOf(SkeletonAnimation* node, const char* name) {
    const int index = skSkeletonData_findSlotIndex(node->getSkeleton()->data, name);
    return index < 0 ? nullptr : node->getSkeleton()->slots[static_cast<size_t>(index)];
}

// Same route as slotOf, but the lookup returns the bone's data, which carries the index itself.
// Whoever moves the bone has to update the world transform before drawing.
skBone* boneOf(SkeletonAnimation* node, const char* name) {
    const skBoneData* data = skSkeletonData_findBone(node->getSkeleton()->data, name);
    return data ? node->getSkeleton()->bones[static_cast<size_t>(data->index)] : nullptr;
}

// Shows the body alone.
void bodyOnly(SkeletonAnimation* node) {
    node->setAttachment("window", nullptr);
    node->setAttachment("cloth", nullptr);
}

using SkeletonNodeTest = SkeletonNodeFixture;

// Each case pairs one bad file with a good one, so the logged text can be traced to a single
// cause. The good pair is loaded at the end to show that it was not to blame.
TEST_F(SkeletonNodeTest, MissingOrMalformedFilesGiveNoNodeAndALogLine) {
    const std::string json = write("good.json", fixtureJson());
    const std::string atlas = write("good.atlas", fixtureAtlas());
    struct Case {
        const char* what;
        std::string json;
        std::string atlas;
        std::string logged;
    };
    // Named apart from the table because its path is needed twice: to load the file and to build
    // the expected refusal.
    const std::string deep =
        write("deep.json", "{\"bones\": " + deepnesting::nested(deepnesting::kMillion, "[", "", "]") + "}");
    // The broken files are written while the table is built. An empty skeleton file is expected to
    // log the same line as an absent one. "region missing" breaks the link from skeleton to atlas
    // by changing the path to "x", for which the atlas has no region.
    const Case cases[] = {
        {"no skeleton file", folder + "absent.json", atlas, "Skeleton: cannot read the skeleton"},
        {"no atlas file", json, folder + "absent.atlas", "Skeleton: cannot read the atlas file"},
        {"skeleton not JSON", write("bad.json", "{\"version\": "), atlas, "not JSON"},
        {"atlas not an atlas", json, write("bad.atlas", "page\n"), "Skeleton: malformed atlas"},
        {"page picture missing", json,
         write("nopage.atlas", replaced(fixtureAtlas(), "fixture.png", "absent.png")),
         "Skeleton: cannot load the atlas page"},
        {"region missing",
         write("noregion.json", replaced(fixtureJson(), "\"path\": \"body\"", "\"path\": \"x\"")), atlas,
         "no region \"x\""},
        {"empty skeleton file", write("empty.json", ""), atlas, "Skeleton: cannot read the skeleton"},
        {"nested a million levels deep", deep, atlas, engine::nestingRefusal("skeleton", deep)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStdout();
        // The capture spans this call alone and is ended before the expectations, so that their
        // own failure messages still reach the output.
        SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile(c.json, c.atlas, 1.0f);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(node, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    SkeletonAnimation* node = SkeletonAnimation::createWithJsonFile(json, atlas, 1.0f);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // Pointers are compared: the node has to hold the very program state that a lookup by this
    // name returns.
    EXPECT_EQ(node->getGLProgramState(), engine::GLProgramState::getOrCreateWithGLProgramName(
                                             engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

TEST_F(SkeletonNodeTest, OneCommandPerAttachmentWithTheNodesMaterialAndTransform) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    // The window would clip the cloth, and clipped geometry gets indices of its own; without it
    // the pointer comparison below can hold.
    node->setAttachment("window", nullptr);
    node->setGlobalZOrder(3.0f);
    engine::Mat4 transform;
    engine::Mat4::createTranslation(5.0f, 6.0f, 0.0f, &transform);
    // The transform is handed over with the draw and has to arrive in the command as its
    // model-view; the vertices stay in the node's space.
    queueDraw(node, transform);

    const auto commands = queue->triangleCommands();
    ASSERT_EQ(commands.size(), 2u);
    const char* slots[2] = {"body", "cloth"};
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(slots[i]);
        const engine::TrianglesCommand* command = commands[i];
        EXPECT_EQ(command->getGlobalOrder(), 3.0f);
        EXPECT_EQ(command->getGLProgramState(), node->getGLProgramState());
        EXPECT_EQ(command->getModelView(), transform);
        auto* attachment = slotOf(node, slots[i])->attachment;
        // getAttachmentVertices is overloaded on the attachment's class, so the type tag has to
        // pick the cast; the body is a region and the cloth a mesh.
        skeleton::AttachmentVertices* vertices =
            attachment->type == SK_ATTACHMENT_REGION
                ? node->getAttachmentVertices(static_cast<skRegionAttachment*>(attachment))
                : node->getAttachmentVertices(static_cast<skMeshAttachment*>(attachment));
        EXPECT_EQ(command->getTextureID(), vertices->_texture->getName());
        EXPECT_EQ(command->getVertexCount(), 4);
        EXPECT_EQ(command->getIndexCount(), 6);
        // Unclipped: the attachment's own indices, not a copy.
        EXPECT_EQ(command->getIndices(), vertices->_triangles->indices);
    }
    // Positions in the node's space, texture coordinates from the attachment.
    const engine::V3F_C4B_T2F* body = commands[0]->getVertices();
    // The body is 20 x 10 around the node's origin. Had the translation by (5, 6) been worked into
    // the vertices, this corner would be at (-5, 1).
    EXPECT_FLOAT_EQ(body[0].vertices.x, -10.0f);
    EXPECT_FLOAT_EQ(body[0].vertices.y, -5.0f);
    EXPECT_FLOAT_EQ(body[2].vertices.x, 10.0f);
    EXPECT_FLOAT_EQ(body[2].vertices.y, 5.0f);
    EXPECT_FLOAT_EQ(body[0].texCoords.v, 10.0f / 32.0f);
    EXPECT_FLOAT_EQ(commands[1]->getVertices()[2].vertices.x, 2.0f);
}

// Each colour channel is node x skeleton x slot x attachment, times the combined alpha when
// premultiplied, then cut to a byte. Half-clear slot: green is 0.5 x 0.5 x 255 = 63.75 and gives
// 63, blue is 0.25 x 0.5 x 255 = 31.875 and gives 31; rounding would give 64 and 32. With straight
// alpha green stays at 127.
TEST_F(SkeletonNodeTest, ColourBytesAreTheProductWithAlphaPremultipliedOrNot) {
    struct Case {
        const char* what;
        bool premultiplied;
        engine::Color3B nodeColor;
        skColor skeletonColor;
        skColor slotColor;
        skColor attachmentColor;
        Color4B expected;
    };
    const skColor white{1, 1, 1, 1};
    const Case cases[] = {
        {"half-clear slot", true, {255, 255, 255}, white, {1, 0.5f, 0.25f, 0.5f}, white, {127, 63, 31, 127}},
        {"half-clear slot, straight alpha", false, {255, 255, 255}, white, {1, 0.5f, 0.25f, 0.5f}, white,
         {255, 127, 63, 127}},
        {"quarter skeleton", true, {255, 255, 255}, {1, 1, 1, 0.25f}, white, white, {63, 63, 63, 63}},
        {"quarter skeleton, straight alpha", false, {255, 255, 255}, {1, 1, 1, 0.25f}, white, white,
         {255, 255, 255, 63}},
        {"tinted node and attachment", true, {0, 255, 255}, white, white, {0.5f, 1, 1, 1}, {0, 255, 255, 255}},
        {"half attachment", true, {255, 255, 255}, white, white, {0.5f, 0.5f, 0.5f, 0.5f}, {63, 63, 63, 127}},
        {"half attachment, straight alpha", false, {255, 255, 255}, white, white, {0.5f, 0.5f, 0.5f, 0.5f},
         {127, 127, 127, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkeletonAnimation* node = makeNode();
        ASSERT_NE(node, nullptr);
        bodyOnly(node);
        node->setOpacityModifyRGB(c.premultiplied);
        node->setColor(c.nodeColor);
        node->getSkeleton()->color = c.skeletonColor;
        slotOf(node, "body")->color = c.slotColor;
        auto* region = static_cast<skRegionAttachment*>(slotOf(node, "body")->attachment);
        region->r = c.attachmentColor.r;
        region->g = c.attachmentColor.g;
        region->b = c.attachmentColor.b;
        region->a = c.attachmentColor.a;
        queueDraw(node);
        const auto commands = queue->triangleCommands();
        ASSERT_EQ(commands.size(), 1u);
        for (int i = 0; i < commands[0]->getVertexCount(); ++i) {
            EXPECT_EQ(commands[0]->getVertices()[i].colors, c.expected) << "vertex " << i;
        }
        // The frame is ended in each round, so that the next draw is counted from an empty queue.
        endFrame();
    }
}

TEST_F(SkeletonNodeTest, NothingIsQueuedForWhatIsFullyClear) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->setAttachment("window", nullptr);
    slotOf(node, "body")->color.a = 0.0f;
    queueDraw(node);
    ASSERT_EQ(queue->triangleCommands().size(), 1u);
    EXPECT_EQ(queue->triangleCommands()[0]->getVertexCount(), 4); // the cloth
    endFrame();

    // The body is made opaque again so that the node's opacity of 0 is what empties the queue.
    slotOf(node, "body")->color.a = 1.0f;
    node->setOpacity(0);
    queueDraw(node);
    EXPECT_TRUE(queue->commands().empty());

    // A skeleton without slots draws nothing.
    endFrame();
    SkeletonAnimation* empty = makeNode(R"({"version": 1, "bones": [{"name": "root"}]})");
    ASSERT_NE(empty, nullptr);
    queueDraw(empty);
    EXPECT_TRUE(queue->commands().empty());
}

TEST_F(SkeletonNodeTest, BlendFunctionFollowsTheSlotsBlendMode) {
    struct Case {
        // An int, not the enum, so that the table can hold 9, a value outside the four modes,
        // which is expected to draw as normal.
        int mode;
        bool premultiplied;
        BlendFunc expected;
    };
    const Case cases[] = {
        {SK_BLEND_MODE_NORMAL, true, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {SK_BLEND_MODE_NORMAL, false, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {SK_BLEND_MODE_ADDITIVE, true, {GL_ONE, GL_ONE}},
        {SK_BLEND_MODE_ADDITIVE, false, {GL_SRC_ALPHA, GL_ONE}},
        {SK_BLEND_MODE_MULTIPLY, true, {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}},
        {SK_BLEND_MODE_MULTIPLY, false, {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA}},
        {SK_BLEND_MODE_SCREEN, true, {GL_ONE, GL_ONE_MINUS_SRC_COLOR}},
        {SK_BLEND_MODE_SCREEN, false, {GL_ONE, GL_ONE_MINUS_SRC_COLOR}},
        {9, true, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
    };
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    bodyOnly(node);
    // The node's own blend function is kept but not drawn with.
    node->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ADDITIVE);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.premultiplied ? " premultiplied" : " straight"));
        // The mode is taken from the slot's data when the node is drawn, so a change made after
        // loading shows in the next draw.
        slotOf(node, "body")->data->blendMode = static_cast<skBlendMode>(c.mode);
        node->setOpacityModifyRGB(c.premultiplied);
        queueDraw(node);
        const auto commands = queue->triangleCommands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0]->getBlendType(), c.expected);
        endFrame();
    }
}

TEST_F(SkeletonNodeTest, ClippingRemovesAndKeepsTriangles) {
    struct Case {
        const char* what;
        float armX, armY;
        size_t commands;          // body, then the cloth when anything of it is left
        // The index count is left open where the window cuts the cloth, as it depends on how the
        // clipping splits what remains.
        int clothIndices;         // -1: not checked
    };
    // With the arm at (10, 0) the cloth spans x 2..10, y 0..8, so 2..5 by 0..5 is left. At (100,
    // 0) it spans x 92..100, nothing is left and no command comes for it. At (4, -4) it spans
    // -4..4 both ways and keeps its six indices.
    const Case cases[] = {
        // The window is (-5, -5) to (5, 5); the cloth is 8 x 8 up from the arm, turned a quarter.
        {"across the window's edge", 10, 0, 2, -1},
        {"outside", 100, 0, 1, 0},
        {"inside", 4, -4, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkeletonAnimation* node = makeNode();
        ASSERT_NE(node, nullptr);
        boneOf(node, "arm")->x = c.armX;
        boneOf(node, "arm")->y = c.armY;
        // The bone was moved locally, while drawing works from world transforms; without this call
        // the cloth would be drawn at its old place.
        node->updateWorldTransform();
        skeleton::SkeletonBatch* batch = skeleton::SkeletonBatch::getInstance();
        queueDraw(node);
        const auto commands = queue->triangleCommands();
        ASSERT_EQ(commands.size(), c.commands);
        // The body comes before the clip: whole, with its own indices.
        EXPECT_EQ(commands[0]->getVertexCount(), 4);
        if (c.commands == 2) {
            const engine::TrianglesCommand* cloth = commands[1];
            if (c.clothIndices >= 0) {
                EXPECT_EQ(cloth->getIndexCount(), c.clothIndices);
            }
            EXPECT_GT(cloth->getIndexCount(), 0);
            for (int i = 0; i < cloth->getVertexCount(); ++i) {
                EXPECT_LE(std::fabs(cloth->getVertices()[i].vertices.x), 5.0f + 1e-4f);
                EXPECT_LE(std::fabs(cloth->getVertices()[i].vertices.y), 5.0f + 1e-4f);
            }
            // The cloth's unclipped vertices were given back.
            EXPECT_EQ(batch->getVertexCount(), 4u + static_cast<size_t>(cloth->getVertexCount()));
        } else {
            // Nothing of the cloth is left, so the vertices it took up before clipping are
            // returned in full and the body's four remain.
            EXPECT_EQ(batch->getVertexCount(), 4u);
        }
        endFrame();
    }
}

// A run is a row of siblings drawn with the two-colour program. Its triangles can be gathered
// until a command marked to flush, which has to be the last of the run; the cases further down
// show what in the tree ends a run early.
TEST_F(SkeletonNodeTest, TwoColourNodesQueueDarkColoursAndFlushAtTheEndOfARun) {
    skeleton::SkeletonTwoColorBatch* twoColor = skeleton::SkeletonTwoColorBatch::getInstance();
    ASSERT_NE(twoColor->getTwoColorGLProgramState(), nullptr);
    EXPECT_EQ(twoColor->getTwoColorGLProgramState()->getUniformCount(), 0);
    auto parent = engine::Node::create();
    SkeletonAnimation* first = makeNode();
    SkeletonAnimation* second = makeNode();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (SkeletonAnimation* node : {first, second}) {
        node->setAttachment("window", nullptr);
        node->setGLProgramState(twoColor->getTwoColorGLProgramState());
        parent->addChild(node);
    }
    // No frame ends between the two draws, so the queue holds body and cloth of the first node,
    // followed by those of the second.
    queueDraw(first);
    queueDraw(second);
    const auto commands = queue->commands();
    ASSERT_EQ(commands.size(), 4u);
    std::vector<skeleton::TwoColorTrianglesCommand*> dual;
    for (engine::RenderCommand* command : commands) {
        // The type tag says custom, not which class; the cast below also rests on both nodes using
        // the two-colour program.
        ASSERT_EQ(command->getType(), engine::RenderCommand::Type::CUSTOM_COMMAND);
        dual.push_back(static_cast<skeleton::TwoColorTrianglesCommand*>(command));
    }
    // The body has no dark colour; the cloth's is (0.2, 0.4, 0.6).
    EXPECT_EQ(dual[0]->getVertices()[0].color2, Color4B(0, 0, 0, 1));
    // 0.2 x 255 = 51, 0.4 x 255 = 102, 0.6 x 255 = 153. The alpha byte is 1, the same as for the
    // body, which has no dark colour.
    EXPECT_EQ(dual[1]->getVertices()[0].color2, Color4B(51, 102, 153, 1));
    EXPECT_EQ(dual[1]->getVertices()[0].color, Color4B(255, 255, 255, 255));
    // The first node's run goes on into its sibling: only the sibling's last command flushes.
    EXPECT_FALSE(dual[0]->isForceFlush());
    EXPECT_FALSE(dual[1]->isForceFlush());
    EXPECT_FALSE(dual[2]->isForceFlush());
    EXPECT_TRUE(dual[3]->isForceFlush());
    endFrame();

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The changes run in the loop, not when the table is built. The removal stands last, as the
    // rows before it work on the second node while its parent still holds it.
    const Case cases[] = {
        {"the sibling is hidden", [&] { second->setVisible(false); }},
        {"the sibling draws plain", [&] {
             second->setGLProgramState(engine::GLProgramState::getOrCreateWithGLProgramName(
                 engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
         }},
        {"the sibling stands at another depth", [&] { second->setGlobalZOrder(1.0f); }},
        {"the node has children", [&] { first->addChild(engine::Node::create()); }},
        {"the node stands last", [&] { parent->removeChild(second); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The first node is drawn alone and gives its body and cloth; the second of these commands
        // must now flush, since no sibling carries the run on.
        queueDraw(first);
        const auto again = queue->commands();
        ASSERT_EQ(again.size(), 2u);
        EXPECT_TRUE(static_cast<skeleton::TwoColorTrianglesCommand*>(again[1])->isForceFlush());
        endFrame();
    }
}

TEST_F(SkeletonNodeTest, BoundingBoxOfALargeMeshAndOfNothing) {
    // 600 vertices: more than the 1,000 floats a smaller scratch buffer holds.
    std::string vertices;
    std::string uvs;
    std::string triangles;
    // Builds a zigzag strip: x runs from 0 to 59.9 in steps of 0.1, y alternates between 0 and 3.
    // Two floats for each vertex make 1200.
    for (int i = 0; i < 600; ++i) {
        vertices += (i ? ", " : "") + std::to_string(i * 0.1) + ", " + std::to_string((i % 2) * 3);
        uvs += i ? ", 0, 0" : "0, 0";
        // From the third vertex on, each closes a triangle with the two before it: 0 1 2, 1 2 3,
        // up to 597 598 599, so no vertex is left unused.
        if (i >= 2) {
            triangles += (i > 2 ? ", " : "") + std::to_string(i - 2) + ", " + std::to_string(i - 1) + ", " +
                         std::to_string(i);
        }
    }
    // The bone "up" lifts the strip by 2, to y 2..5; the body, 4 x 4 around the root, spans -2..2
    // both ways.
    const std::string json = R"({"version": 1, "bones": [{"name": "root"}, {"name": "up", "parent": "root", "y": 2}],
      "slots": [{"name": "strip", "bone": "up", "attachment": "strip"}, {"name": "body", "bone": "root", "attachment": "body"}],
      "skins": {"default": {
        "strip": {"strip": {"type": "mesh", "path": "cloth", "vertices": [)" +
                             vertices + R"(], "uvs": [)" + uvs + R"(], "triangles": [)" + triangles + R"(]}},
        "body": {"body": {"width": 4, "height": 4}}}}})";
    SkeletonAnimation* node = makeNode(json);
    ASSERT_NE(node, nullptr);
    node->setPosition(5.0f, 7.0f);
    node->setScale(2.0f, 0.5f);
    node->setRotation(30.0f);
    node->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    struct Case {
        const char* what;
        std::function<void()> hide;
        engine::Rect expected;
    };
    // The hides add up, so the order of the rows matters. Strip alone: bottom 7 + 2 x 0.5 = 8,
    // width 59.9 x 2 = 119.8, height 3 x 0.5 = 1.5. With nothing shown the box has no size and
    // stands at the node's position.
    const Case cases[] = {
        // x from -2 (the body) to 59.9 (the strip), y from -2 to 5, scaled by (2, 0.5);
        // rotation and anchor play no part.
        {"all shown", [] {}, engine::Rect(5 - 4, 7 - 1, 2 * 61.9f, 0.5f * 7)},
        {"strip alone", [&] { node->setAttachment("body", nullptr); }, engine::Rect(5, 7 + 1, 2 * 59.9f, 0.5f * 3)},
        {"all hidden", [&] { node->setAttachment("strip", nullptr); }, engine::Rect(5, 7, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.hide();
        const engine::Rect box = node->getBoundingBox();
        EXPECT_NEAR(box.origin.x, c.expected.origin.x, 1e-3f);
        EXPECT_NEAR(box.origin.y, c.expected.origin.y, 1e-3f);
        EXPECT_NEAR(box.size.width, c.expected.size.width, 1e-3f);
        EXPECT_NEAR(box.size.height, c.expected.size.height, 1e-3f);
    }
}

// --- the animation node -----------------------------------------------------------------------------

TEST_F(SkeletonNodeTest, MissingAnimationIsLoggedOnceAndTheTrackPlaysOn) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    skTrackEntry* wave = node->setAnimation(0, "wave", true);
    ASSERT_NE(wave, nullptr);
    node->update(0.25f);

    ::testing::internal::CaptureStdout();
    // A name without an animation returns nullptr and leaves track 0 as it was: the entry checked
    // below is still wave, and its clock has gone on from 0.25 to 0.5.
    skTrackEntry* missing = node->setAnimation(0, "jump", true);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(occurrences(log, "Skeleton: Animation not found: jump"), 1u) << log;

    node->update(0.25f);
    EXPECT_EQ(node->getState()->tracks[0], wave);
    EXPECT_FLOAT_EQ(wave->trackTime, 0.5f);
    // The wave turns the arm down from 90 at 90 degrees a second: 90 - 90 x 0.5 = 45. The
    // sqrt(0.5) below is the cosine of that angle.
    EXPECT_FLOAT_EQ(boneOf(node, "arm")->rotation, 45.0f);
    // The world transform follows the pose.
    EXPECT_NEAR(boneOf(node, "arm")->a, std::sqrt(0.5f), 1e-5f);
}

TEST_F(SkeletonNodeTest, UpdateRunsTheClocksByTheTimeScale) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    skTrackEntry* wave = node->setAnimation(0, "wave", false);
    node->setTimeScale(0.5f);
    // The step is scaled before it reaches either clock: 0.5 x 0.5 = 0.25 seconds for skeleton and
    // track, in which the arm turns by 90 x 0.25 = 22.5 degrees.
    node->update(0.5f);
    EXPECT_FLOAT_EQ(node->getSkeleton()->time, 0.25f);
    EXPECT_FLOAT_EQ(wave->trackTime, 0.25f);
    EXPECT_FLOAT_EQ(boneOf(node, "arm")->rotation, 90.0f - 22.5f);
}

TEST_F(SkeletonNodeTest, ListenersHearTheirTypesAndAnEmptiedOneFallsSilent) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    std::vector<std::string> heard;
    auto named = [&](const char* type) {
        // type is copied into the inner lambda, since the parameter is gone once named returns;
        // heard is held by reference, so that all listeners write to one list in the order they
        // are called.
        return [&heard, type](skTrackEntry* entry) { heard.push_back(std::string(type) + " " + entry->animation->name); };
    };
    node->setStartListener(named("start"));
    node->setInterruptListener(named("interrupt"));
    node->setEndListener(named("end"));
    node->setDisposeListener(named("dispose"));
    node->setCompleteListener(named("complete"));
    node->setEventListener([&heard](skTrackEntry*, skEvent* event) {
        heard.push_back("event " + std::to_string(event->intValue));
    });

    node->setAnimation(0, "swap", false);
    // Replacing swap on the same track before any update still takes it through start, interrupt,
    // end and dispose, all of them ahead of wave's start.
    node->setAnimation(0, "wave", true);
    node->update(1.1f);
    EXPECT_EQ(heard, (std::vector<std::string>{"start swap", "interrupt swap", "end swap", "dispose swap",
                                               "start wave", "event 7", "event 3", "complete wave"}));
    heard.clear();

    // An empty function takes the listener away. The update below still carries wave past the end
    // of a lap, but the node no longer reports it.
    node->setCompleteListener(nullptr);
    node->update(1.0f);
    EXPECT_EQ(heard, (std::vector<std::string>{"event 7", "event 3"}));
    heard.clear();

    // Listeners of one entry, kept as its renderer object, hear it besides the node's.
    skeleton::TrackEntryListeners own;
    int ownCompletes = 0;
    own.completeListener = [&ownCompletes](skTrackEntry*) { ++ownCompletes; };
    // The entry keeps the plain address of a local, so own has to outlive the entry's use of it;
    // clearTracks below disposes of the entry before own goes out of scope.
    node->getState()->tracks[0]->rendererObject = &own;
    node->update(1.0f);
    EXPECT_EQ(ownCompletes, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"event 7", "event 3"}));
    node->clearTracks();
    EXPECT_EQ(heard, (std::vector<std::string>{"event 7", "event 3", "end wave", "dispose wave"}));
}

TEST_F(SkeletonNodeTest, AListenerMayLetGoOfTheNode) {
    auto* parent = engine::Node::create();
    // The extra reference keeps the parent alive when the pool is cleared below; it is given back
    // at the end.
    parent->retain();
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    parent->addChild(node);
    // From here on the parent holds the node's only reference.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(node->getReferenceCount(), 1u);
    int completions = 0;
    // The listener captures the bare pointer and takes no reference, so removeFromParent drops the
    // last one while update is still running. update has to keep the node alive until it has
    // finished, and the test does not touch the node afterwards.
    node->setCompleteListener([node, &completions](skTrackEntry*) {
        ++completions;
        node->removeFromParent();
    });
    node->setAnimation(0, "wave", false);
    // 1.5 seconds runs past the end of wave, which is not looped and so completes once.
    node->update(1.5f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(parent->getChildrenCount(), 0);
    parent->release();
}

TEST_F(SkeletonNodeTest, SkinsAndAttachmentsThroughTheNode) {
    SkeletonAnimation* node = makeNode();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->setSkin("blue"));
    EXPECT_TRUE(node->setSkin("red"));
    EXPECT_EQ(static_cast<skRegionAttachment*>(slotOf(node, "body")->attachment)->g, 0.0f);
    EXPECT_TRUE(node->setSkin(nullptr));
    // Attachments are looked up by slot: "body" exists, but not for the cloth's slot. A null name,
    // by contrast, empties the slot and counts as success.
    EXPECT_FALSE(node->setAttachment("cloth", "body"));
    EXPECT_TRUE(node->setAttachment("cloth", nullptr));
    EXPECT_EQ(slotOf(node, "cloth")->attachment, nullptr);
    node->setAnimation(0, "wave", false);
    node->update(1.0f);
    // Undoes both the emptied cloth slot and the turn that wave gave the arm, which goes back to
    // 90 degrees.
    node->setToSetupPose();
    EXPECT_NE(slotOf(node, "cloth")->attachment, nullptr);
    EXPECT_FLOAT_EQ(boneOf(node, "arm")->rotation, 90.0f);
}

} // namespace
} // namespace skeletontest
