/*
 * Checks TextureAtlas twice over: first as an array of quads in memory, then by drawing it into
 * the fixture's target and reading pixels and draw counts back. The array tests mark each quad
 * with a number in one coordinate, so a shift, a cut or a lost quad shows up in the list that
 * tags() returns. The drawing tests give quads plain colours, make a program current and sample
 * the middle of the area each quad covers. The dirty flag links the two halves, because a draw
 * uploads the quads only when the flag is set.
 */
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/TextureAtlas.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using rendertest::GLRenderFixture;
using rendertest::makeQuad;
using rendertest::pixelIs;

// Each quad is drawn in one flat colour. Black is what the pixel checks expect wherever no quad
// has been drawn.
const Color4B kAtlasRed(255, 0, 0, 255);
const Color4B kAtlasGreen(0, 255, 0, 255);
const Color4B kAtlasWhite(255, 255, 255, 255);
const Color4B kAtlasBlack(0, 0, 0, 255);

// A quad told apart by the x of its top-left corner.
V3F_C4B_T2F_Quad tagged(float tag) {
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices.x = tag;
    return quad;
}

// Lists the quads in use, in order, and leaves out spare capacity. It goes through getQuads(),
// which marks the atlas dirty, so calling it between setDirty(false) and a check of the flag would
// change the result.
std::vector<float> tags(TextureAtlas& atlas) {
    std::vector<float> out;
    V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    for (ssize_t i = 0; i < atlas.getTotalQuads(); ++i) {
        out.push_back(quads[i].tl.vertices.x);
    }
    return out;
}

class TextureAtlasTest : public GLRenderFixture {
protected:
    void SetUp() override {
        GLRenderFixture::SetUp();
        // Returning from the base SetUp does not end this one, so a skip or a fatal failure there
        // has to be checked before a texture is made.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        white = makeTexture(kAtlasWhite);
    }

    // An atlas with count tagged quads 1, 2, ... in use.
    void fill(TextureAtlas& atlas, ssize_t capacity, int count) {
        // An ASSERT returns from the function it stands in, which is why this helper and
        // useProgram() must return void.
        ASSERT_TRUE(atlas.initWithTexture(white, capacity));
        for (int i = 0; i < count; ++i) {
            // Tags start at 1 so that 0 can stand for a slot that was never written.
            V3F_C4B_T2F_Quad quad = tagged(float(i + 1));
            atlas.updateQuad(&quad, i);
        }
    }

    // Draws with the textured program that takes positions as given.
    void useProgram() {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(program, nullptr);
        program->use();
        program->setUniformsForBuiltins(Mat4::IDENTITY);
        // Source times one plus destination times zero replaces the old pixel, so the colour read
        // back is the quad's own and not a mix with the background.
        GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
    }

    Texture2D* white = nullptr;
};

TEST_F(TextureAtlasTest, InitRetainsTheTextureAndWritesTheIndexPattern) {
    // The count is compared with this starting value, so the test does not depend on how many
    // references the fixture itself holds.
    const unsigned int before = white->getReferenceCount();
    {
        auto* atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(white, 10));
        EXPECT_EQ(atlas->getCapacity(), 10);
        EXPECT_EQ(atlas->getTotalQuads(), 0);
        EXPECT_EQ(atlas->getTexture(), white);
        EXPECT_EQ(white->getReferenceCount(), before + 1);
        EXPECT_TRUE(atlas->isDirty());
        // Dropping the last reference destroys the atlas, which must give back its hold on the
        // texture. That is why this atlas lives on the heap.
        atlas->release();
    }
    EXPECT_EQ(white->getReferenceCount(), before);
}

TEST_F(TextureAtlasTest, CapacityZeroInitialisesAndDrawsNothing) {
    TextureAtlas atlas;
    // Zero is a valid capacity, unlike the negative ones below. Both draw calls must then return
    // without counting a draw.
    ASSERT_TRUE(atlas.initWithTexture(white, 0));
    atlas.drawQuads();
    atlas.drawNumberOfQuads(0, 0);
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
    EXPECT_EQ(renderer->getDrawnVertices(), 0u);
}

TEST_F(TextureAtlasTest, CapacitiesThatCannotBeIndexedAreRefused) {
    const unsigned int before = white->getReferenceCount();
    // The three values are a negative one, the first one past the limit, and 2^40. The low 32 bits
    // of 2^40 are all zero, so cutting it to 32 bits before the check would make it look like the
    // valid capacity 0.
    for (ssize_t capacity : {ssize_t(-1), TextureAtlas::MAX_CAPACITY + 1, ssize_t(1) << 40}) {
        TextureAtlas atlas;
        EXPECT_FALSE(atlas.initWithTexture(white, capacity)) << capacity;
        EXPECT_EQ(atlas.getTexture(), nullptr);
        // A refused init must not keep a reference, or the texture would never be freed.
        EXPECT_EQ(white->getReferenceCount(), before);
    }
    // The limit itself is still allowed, so the range is inclusive.
    TextureAtlas largest;
    EXPECT_TRUE(largest.initWithTexture(white, TextureAtlas::MAX_CAPACITY));
}

TEST_F(TextureAtlasTest, UpdateQuadGrowsTheQuadsInUse) {
    TextureAtlas atlas;
    fill(atlas, 10, 2);
    V3F_C4B_T2F_Quad quad = tagged(6.0f);
    // Index 5 is past the two quads in use but inside the capacity, so the count becomes 5 + 1 =
    // 6.
    atlas.updateQuad(&quad, 5);
    EXPECT_EQ(atlas.getTotalQuads(), 6);
    EXPECT_EQ(atlas.getQuads()[5].tl.vertices.x, 6.0f);
    // Quads 2 to 4 keep what they held (zero from initialisation).
    EXPECT_EQ(atlas.getQuads()[3].tl.vertices.x, 0.0f);
    // Updating below the count does not lower it.
    atlas.updateQuad(&quad, 0);
    EXPECT_EQ(atlas.getTotalQuads(), 6);
}

TEST_F(TextureAtlasTest, InsertAndRemoveShiftTheQuads) {
    struct Case {
        const char* what;
        int inserted; // index, or -1 for none
        int removed;  // index, or -1 for none
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"insert at 0", 0, -1, {9, 1, 2, 3}},
        {"insert at the end", 3, -1, {1, 2, 3, 9}},
        {"insert in the middle", 1, -1, {1, 9, 2, 3}},
        {"remove the first", -1, 0, {2, 3}},
        {"remove the last", -1, 2, {1, 2}},
    };
    // Each case starts from quads 1, 2, 3 in five slots, so there is room to insert. Removal has
    // to keep the order: removing the first gives 2, 3, whereas moving the last quad into the gap
    // would give 3, 2.
    for (const Case& c : cases) {
        TextureAtlas atlas;
        fill(atlas, 5, 3);
        if (c.inserted >= 0) {
            V3F_C4B_T2F_Quad quad = tagged(9.0f);
            atlas.insertQuad(&quad, c.inserted);
        }
        if (c.removed >= 0) {
            atlas.removeQuadAtIndex(c.removed);
        }
        EXPECT_EQ(tags(atlas), c.expected) << c.what;
    }
}

TEST_F(TextureAtlasTest, IndicesOutsideTheRangeAreIgnored) {
    TextureAtlas atlas;
    fill(atlas, 4, 3);
    V3F_C4B_T2F_Quad quad = tagged(9.0f);
    // Updates are limited by the capacity and inserts by the quads in use. With capacity 4, index
    // 4 is the first that cannot be updated.
    atlas.updateQuad(&quad, 4); // past the capacity
    atlas.updateQuad(&quad, -1);
    atlas.updateQuad(nullptr, 0);
    atlas.insertQuad(&quad, 5); // past the quads in use
    atlas.insertQuad(&quad, -2);
    atlas.removeQuadAtIndex(3); // not in use
    atlas.removeQuadAtIndex(-1);
    EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3}));

    // Index 3 equals the count, so this insert appends and is allowed.
    atlas.insertQuad(&quad, 3); // fills the last slot
    EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3, 9}));
    atlas.insertQuad(&quad, 0); // full: nothing moves
    EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3, 9}));

    // The count is held between 0 and the capacity: 4 + 10 stays at 4, and 4 - 10 stops at 0.
    atlas.increaseTotalQuadsWith(10);
    EXPECT_EQ(atlas.getTotalQuads(), 4);
    atlas.increaseTotalQuadsWith(-10);
    EXPECT_EQ(atlas.getTotalQuads(), 0);
}

TEST_F(TextureAtlasTest, RemoveAllQuadsAndIncreaseDoNotMarkDirty) {
    TextureAtlas atlas;
    fill(atlas, 4, 3);
    // A freshly initialised atlas is dirty, so the flag is cleared first to show what the next
    // calls do to it.
    atlas.setDirty(false);
    atlas.removeAllQuads();
    EXPECT_EQ(atlas.getTotalQuads(), 0);
    EXPECT_FALSE(atlas.isDirty());
    atlas.increaseTotalQuadsWith(2);
    EXPECT_EQ(atlas.getTotalQuads(), 2);
    EXPECT_FALSE(atlas.isDirty());
    // The pointer handed out is writable, and asking for it is enough to set the flag, even if
    // nothing is written.
    atlas.getQuads();
    EXPECT_TRUE(atlas.isDirty());
}

TEST_F(TextureAtlasTest, ResizeKeepsTheQuadsThatFit) {
    TextureAtlas atlas;
    fill(atlas, 10, 7);
    // Shrinking below the seven quads in use lowers the count as well, from 7 to 4, and keeps the
    // front of the array.
    ASSERT_TRUE(atlas.resizeCapacity(4));
    EXPECT_EQ(atlas.getCapacity(), 4);
    EXPECT_EQ(atlas.getTotalQuads(), 4);
    EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3, 4}));

    ASSERT_TRUE(atlas.resizeCapacity(8));
    EXPECT_EQ(atlas.getCapacity(), 8);
    EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3, 4}));
    // The new slots are zeroed.
    EXPECT_EQ(atlas.getQuads()[7].tl.vertices.x, 0.0f);

    V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    EXPECT_TRUE(atlas.resizeCapacity(8));
    EXPECT_EQ(atlas.getQuads(), quads) << "same capacity: nothing reallocated";
}

TEST_F(TextureAtlasTest, FailedResizeKeepsTheOldArrays) {
    TextureAtlas atlas;
    fill(atlas, 6, 5);
    // Comparing this pointer after each refusal shows that the arrays were neither replaced nor
    // moved.
    V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    for (ssize_t capacity : {ssize_t(-3), TextureAtlas::MAX_CAPACITY + 1, ssize_t(1) << 40}) {
        EXPECT_FALSE(atlas.resizeCapacity(capacity)) << capacity;
        EXPECT_EQ(atlas.getCapacity(), 6);
        EXPECT_EQ(atlas.getTotalQuads(), 5);
        EXPECT_EQ(atlas.getQuads(), quads);
        EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3, 4, 5}));
    }
    // Still usable.
    V3F_C4B_T2F_Quad quad = tagged(6.0f);
    atlas.insertQuad(&quad, 5);
    EXPECT_EQ(tags(atlas), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(TextureAtlasTest, DrawsARangeOfQuadsAndCountsIt) {
    TextureAtlas atlas;
    ASSERT_TRUE(atlas.initWithTexture(white, 8));
    // Quad i covers the pixel columns [8i, 8i + 8).
    for (int i = 0; i < 8; ++i) {
        V3F_C4B_T2F_Quad quad = makeQuad(8.0f * i, 0, 8.0f * i + 8, 64, kAtlasGreen);
        atlas.updateQuad(&quad, i);
    }
    // The atlas is drawn directly here, not through a command, so the test must make a program
    // current itself.
    useProgram();
    // Count comes first, then start: three quads from index 2 are quads 2, 3 and 4. Each is two
    // triangles, so 3 * 6 = 18 vertices are counted.
    atlas.drawNumberOfQuads(3, 2);
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    EXPECT_FALSE(atlas.isDirty());
    for (int i = 0; i < 8; ++i) {
        const bool drawn = i >= 2 && i < 5;
        EXPECT_TRUE(pixelIs(8 * i + 4, 32, drawn ? kAtlasGreen : kAtlasBlack)) << "quad " << i;
    }

    // A range running past the capacity is cut there.
    renderer->resetDrawStats();
    // Ten quads from index 6 are cut to the two that remain of eight, giving 2 * 6 = 12 vertices.
    atlas.drawNumberOfQuads(10, 6);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    // A start at the capacity or below zero draws nothing, so the draw count stays at the one call
    // made above.
    atlas.drawNumberOfQuads(3, 8);
    atlas.drawNumberOfQuads(3, -1);
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureAtlasTest, DrawUploadsOnlyWhatChanged) {
    TextureAtlas atlas;
    ASSERT_TRUE(atlas.initWithTexture(white, 4));
    V3F_C4B_T2F_Quad red = makeQuad(0, 0, 32, 64, kAtlasRed);
    V3F_C4B_T2F_Quad green = makeQuad(32, 0, 64, 64, kAtlasGreen);
    atlas.updateQuad(&red, 0);
    atlas.updateQuad(&green, 1);
    useProgram();
    atlas.drawQuads();
    EXPECT_TRUE(pixelIs(16, 32, kAtlasRed));
    EXPECT_TRUE(pixelIs(48, 32, kAtlasGreen));

    // After removing everything and updating quad 0, one quad is drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    // This lowers the count without setting the flag. The update that follows sets it and brings
    // the count to 1, so the old green quad at index 1 is no longer drawn.
    atlas.removeAllQuads();
    V3F_C4B_T2F_Quad greenLeft = makeQuad(0, 0, 32, 64, kAtlasGreen);
    atlas.updateQuad(&greenLeft, 0);
    renderer->resetDrawStats();
    atlas.drawQuads();
    EXPECT_EQ(renderer->getDrawnVertices(), 6u);
    EXPECT_TRUE(pixelIs(16, 32, kAtlasGreen));
    EXPECT_TRUE(pixelIs(48, 32, kAtlasBlack));

    // Writing without marking the atlas is not uploaded.
    glClear(GL_COLOR_BUFFER_BIT);
    atlas.setDirty(false);
    V3F_C4B_T2F_Quad* quads = atlas.getQuads();
    // getQuads() has just set the flag again, so it must be cleared after the pointer is taken.
    // The red quad then stays in memory only, and the draw shows the green one uploaded before.
    atlas.setDirty(false);
    quads[0] = red;
    atlas.drawQuads();
    EXPECT_TRUE(pixelIs(16, 32, kAtlasGreen));
}

TEST_F(TextureAtlasTest, ResizedAtlasDrawsWithItsNewBuffers) {
    TextureAtlas atlas;
    ASSERT_TRUE(atlas.initWithTexture(white, 1));
    V3F_C4B_T2F_Quad left = makeQuad(0, 0, 32, 64, kAtlasRed);
    atlas.updateQuad(&left, 0);
    ASSERT_TRUE(atlas.resizeCapacity(3));
    V3F_C4B_T2F_Quad right = makeQuad(32, 0, 64, 64, kAtlasGreen);
    // Slot 1 is never written and stays zeroed. It still counts, giving 3 * 6 = 18 vertices, but
    // all its corners coincide and it covers no pixels.
    atlas.updateQuad(&right, 2);
    useProgram();
    atlas.drawQuads();
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    EXPECT_TRUE(pixelIs(16, 32, kAtlasRed));
    EXPECT_TRUE(pixelIs(48, 32, kAtlasGreen));
}

TEST_F(TextureAtlasTest, BatchCommandDrawsTheAtlasInTheRenderPass) {
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(white, 2));
    V3F_C4B_T2F_Quad left = makeQuad(0, 0, 32, 32, kAtlasRed);
    V3F_C4B_T2F_Quad right = makeQuad(32, 32, 64, 64, kAtlasGreen);
    atlas->updateQuad(&left, 0);
    atlas->updateQuad(&right, 1);

    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    BatchCommand command;
    command.init(0.0f, program, BlendFunc::ALPHA_NON_PREMULTIPLIED, atlas, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getTextureID(), white->getName());
    // Adding the command only queues it. The draw happens in render(), so the atlas is released
    // after that.
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 12u);
    EXPECT_TRUE(pixelIs(16, 16, kAtlasRed));
    EXPECT_TRUE(pixelIs(48, 48, kAtlasGreen));
    // The two quads fill opposite quarters of the target, so this quarter must stay empty.
    EXPECT_TRUE(pixelIs(48, 16, kAtlasBlack));
    atlas->release();
}

TEST_F(TextureAtlasTest, Description) {
    TextureAtlas atlas;
    fill(atlas, 12, 12);
    EXPECT_EQ(atlas.getDescription(), "<TextureAtlas | totalQuads = 12>");
}

} // namespace
} // namespace engine
