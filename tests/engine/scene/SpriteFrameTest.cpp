/*
 * Checks what a sprite frame stores and what it holds on to: its measures in pixels and points,
 * its optional anchor, centre rectangle and mesh, and its texture. The first fixture supplies a
 * director for the content scale factor, and its cases pass a null texture or a file name that is
 * not loaded. Mesh cases start from a quad on the stack, which a PolygonInfo first borrows and
 * then copies, so pointer comparisons show who owns the arrays. The later fixture writes PNG files
 * and follows reference counts through the texture cache and the autorelease pool.
 */
#include "engine/scene/SpriteFrame.h"

#include "tests/engine/scene/NodeTestSupport.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include "tests/engine/scene/SpriteSheetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace engine {
namespace {

// A director for the content scale factor; no GL needed.
class SpriteFrameTest : public testing_nodes::NodeFixture {};

// Compares with a tolerance of a few float rounding steps and without stopping the test, so one
// call can report several wrong fields.
void expectRect(const Rect& got, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(got.origin.x, x);
    EXPECT_FLOAT_EQ(got.origin.y, y);
    EXPECT_FLOAT_EQ(got.size.width, w);
    EXPECT_FLOAT_EQ(got.size.height, h);
}

// Gives corner i the position (i, 10i, 0), the red value i and u = 0.25i, so that a swapped or
// missed vertex shows up in a comparison. The bottom-right corner, i = 3, gets (3, 30, 0), red 3
// and u 0.75.
V3F_C4B_T2F_Quad numberedQuad() {
    V3F_C4B_T2F_Quad quad;
    V3F_C4B_T2F* corners[] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    for (int i = 0; i < 4; ++i) {
        corners[i]->vertices = Vec3(float(i), float(10 * i), 0.0f);
        corners[i]->colors = Color4B(uint8_t(i), 2, 3, 255);
        corners[i]->texCoords = Tex2F(0.25f * float(i), 1.0f);
    }
    return quad;
}

// Points are pixels divided by the factor: at 2 a 64 x 32 rectangle becomes 32 x 16, and at 0.5 a
// 3 x 4 one grows to 6 x 8. Offsets keep their sign.
TEST_F(SpriteFrameTest, PixelMeasuresAreKeptAndDividedByTheContentScaleFactor) {
    struct Case {
        float factor;
        Rect rectPixels;
        Vec2 offsetPixels;
        Size originalPixels;
        Rect rectPoints;
        Vec2 offsetPoints;
        Size originalPoints;
    };
    const Case cases[] = {
        {1.0f, Rect(3, 4, 30, 40), Vec2(2, -3), Size(40, 50), Rect(3, 4, 30, 40), Vec2(2, -3), Size(40, 50)},
        {2.0f, Rect(0, 0, 64, 32), Vec2(1, 5), Size(70, 36), Rect(0, 0, 32, 16), Vec2(0.5f, 2.5f),
         Size(35, 18)},
        {0.5f, Rect(1, 2, 3, 4), Vec2(-1, 0), Size(5, 6), Rect(2, 4, 6, 8), Vec2(-2, 0), Size(10, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        // Set before the frame is made, so the result is the same whether points are worked out at
        // creation or on reading.
        director->setContentScaleFactor(c.factor);
        SpriteFrame* frame =
            SpriteFrame::createWithTexture(nullptr, c.rectPixels, true, c.offsetPixels, c.originalPixels);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getRectInPixels(), c.rectPixels);
        EXPECT_EQ(frame->getOffsetInPixels(), c.offsetPixels);
        EXPECT_EQ(frame->getOriginalSizeInPixels(), c.originalPixels);
        EXPECT_EQ(frame->getRect(), c.rectPoints);
        EXPECT_EQ(frame->getOffset(), c.offsetPoints);
        EXPECT_EQ(frame->getOriginalSize(), c.originalPoints);
        EXPECT_TRUE(frame->isRotated());
        EXPECT_EQ(frame->getTexture(), nullptr);
    }
}

TEST_F(SpriteFrameTest, NewFrameIsEmpty) {
    SpriteFrame frame;
    EXPECT_EQ(frame.getRectInPixels(), Rect::ZERO);
    EXPECT_EQ(frame.getRect(), Rect::ZERO);
    EXPECT_EQ(frame.getOffset(), Vec2::ZERO);
    EXPECT_EQ(frame.getOriginalSize(), Size::ZERO);
    EXPECT_FALSE(frame.isRotated());
    EXPECT_EQ(frame.getTexture(), nullptr);
    EXPECT_TRUE(frame.getTextureFilename().empty());
    EXPECT_FALSE(frame.hasPolygonInfo());
}

TEST_F(SpriteFrameTest, AnchorAndCentreAreUnsetOnNewFramesAndOnClones) {
    director->setContentScaleFactor(2.0f);
    // Nothing here asks for the texture, so the named image does not have to exist.
    SpriteFrame* frame = SpriteFrame::create("sheet.png", Rect(2, 4, 8, 6), true, Vec2(1, 1), Size(10, 8));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->hasAnchorPoint());
    EXPECT_FALSE(frame->hasCenterRect());

    frame->setAnchorPoint(Vec2(0.25f, 0.75f));
    frame->setCenterRectInPixels(Rect(2, 2, 4, 2));
    EXPECT_TRUE(frame->hasAnchorPoint());
    EXPECT_EQ(frame->getAnchorPoint(), Vec2(0.25f, 0.75f));
    ASSERT_TRUE(frame->hasCenterRect());
    // At factor 2 the pixel rectangle (2, 2, 4, 2) reads back as (1, 1, 2, 1) points.
    expectRect(frame->getCenterRect(), 1, 1, 2, 1);

    // A clone takes over the measures and the rotation, but the anchor, the centre rectangle and
    // the file name have to be set again by whoever needs them.
    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, frame);
    EXPECT_FALSE(copy->hasAnchorPoint());
    EXPECT_FALSE(copy->hasCenterRect());
    EXPECT_TRUE(copy->getTextureFilename().empty());
    EXPECT_EQ(copy->getRectInPixels(), frame->getRectInPixels());
    EXPECT_EQ(copy->getRect(), frame->getRect());
    EXPECT_EQ(copy->getOffsetInPixels(), frame->getOffsetInPixels());
    EXPECT_EQ(copy->getOriginalSizeInPixels(), frame->getOriginalSizeInPixels());
    EXPECT_TRUE(copy->isRotated());
}

TEST_F(SpriteFrameTest, CloneCopiesTheMeshDeeply) {
    V3F_C4B_T2F_Quad quad = numberedQuad();
    PolygonInfo borrowed;
    borrowed.setQuad(&quad);
    borrowed.rect = Rect(0, 0, 5, 6);
    borrowed.filename = "mesh.png";

    SpriteFrame* frame =
        SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 5, 6), false, Vec2::ZERO, Size(5, 6));
    frame->setPolygonInfo(borrowed);
    SpriteFrame* copy = frame->clone();

    // These are references into the two frames, so both frames must stay alive until the last
    // check.
    const PolygonInfo& a = frame->getPolygonInfo();
    const PolygonInfo& b = copy->getPolygonInfo();
    ASSERT_TRUE(copy->hasPolygonInfo());
    EXPECT_TRUE(b.isVertsOwner);
    EXPECT_NE(b.triangles.verts, a.triangles.verts);
    EXPECT_NE(b.triangles.indices, a.triangles.indices);
    ASSERT_EQ(b.triangles.vertCount, 4);
    ASSERT_EQ(b.triangles.indexCount, 6);
    // One byte comparison covers four vertices, which relies on the quad being four vertices laid
    // end to end from its top-left one.
    EXPECT_EQ(std::memcmp(b.triangles.verts, &quad, sizeof(quad)), 0);
    EXPECT_EQ(std::memcmp(b.triangles.indices, PolygonInfo::quadIndices, sizeof(PolygonInfo::quadIndices)),
              0);
    EXPECT_EQ(b.filename, "mesh.png");
    EXPECT_EQ(b.rect, Rect(0, 0, 5, 6));
}

TEST_F(SpriteFrameTest, CopyingABorrowedQuadGivesAnOwningMesh) {
    V3F_C4B_T2F_Quad quad = numberedQuad();
    PolygonInfo borrowed;
    borrowed.setQuad(&quad);
    EXPECT_FALSE(borrowed.isVertsOwner);
    EXPECT_EQ(borrowed.triangles.verts, &quad.tl);
    EXPECT_EQ(borrowed.triangles.indices, PolygonInfo::quadIndices);

    PolygonInfo owned;
    // Assigns to an existing object, so this goes through the assignment operator; the mesh built
    // from another with PolygonInfo info(source) further down covers the copy constructor.
    owned = borrowed;
    EXPECT_TRUE(owned.isVertsOwner);
    ASSERT_EQ(owned.triangles.vertCount, 4);
    ASSERT_EQ(owned.triangles.indexCount, 6);
    EXPECT_NE(owned.triangles.verts, &quad.tl);
    EXPECT_EQ(std::memcmp(owned.triangles.verts, &quad, sizeof(quad)), 0);
    // Two triangles, 0-1-2 and 3-2-1, share the edge between vertices 1 and 2 and together fill
    // the quad.
    const unsigned short expected[6] = {0, 1, 2, 3, 2, 1};
    EXPECT_EQ(std::memcmp(owned.triangles.indices, expected, sizeof(expected)), 0);

    // The copy is independent of the quad it came from.
    quad.tl.vertices.x = 99.0f;
    // Vertex 0 was numbered with x = 0, so reading 99 here would mean the copy still points at the
    // quad.
    EXPECT_EQ(owned.triangles.verts[0].vertices.x, 0.0f);

    // Self-assignment keeps the arrays.
    V3F_C4B_T2F* before = owned.triangles.verts;
    const PolygonInfo& same = owned;
    // An assignment that freed its arrays before copying would read freed memory here; an
    // unchanged pointer shows that they were left alone.
    owned = same;
    EXPECT_EQ(owned.triangles.verts, before);
}

TEST_F(SpriteFrameTest, BorrowingReleasesAnOwnedMeshFirstAndNeverFreesBorrowedArrays) {
    // The sanitizer build reports a leak if setQuad or setTriangles forgets
    // the owned arrays, and a double free if a borrowed array is deleted.
    V3F_C4B_T2F_Quad quad = numberedQuad();
    PolygonInfo source;
    // The source only borrows the quad, yet each PolygonInfo constructed from it below starts out
    // owning its own arrays.
    source.setQuad(&quad);

    PolygonInfo info(source);
    ASSERT_TRUE(info.isVertsOwner);
    info.setQuad(&quad);
    EXPECT_FALSE(info.isVertsOwner);
    EXPECT_EQ(info.triangles.verts, &quad.tl);

    V3F_C4B_T2F verts[3] = {};
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = 3;
    triangles.indexCount = 3;
    PolygonInfo other(source);
    other.setTriangles(triangles);
    EXPECT_FALSE(other.isVertsOwner);
    EXPECT_EQ(other.triangles.verts, verts);
    EXPECT_EQ(other.triangles.indexCount, 3);

    // Releasing a borrowed mesh leaves it in place; an owned one is freed
    // with its counts kept.
    other.releaseVertsAndIndices();
    EXPECT_EQ(other.triangles.verts, verts);
    PolygonInfo owning(source);
    owning.releaseVertsAndIndices();
    EXPECT_EQ(owning.triangles.verts, nullptr);
    EXPECT_EQ(owning.triangles.indices, nullptr);
    // Since the counts survive, a non-zero count does not prove that there are vertices to read;
    // the pointer has to be tested.
    EXPECT_EQ(owning.triangles.vertCount, 4);
}

using SpriteFrameTextureTest = sheettest::SheetFixture;

TEST_F(SpriteFrameTextureTest, FrameRetainsItsTextureUntilItGoes) {
    writePng("tex.png", 4, 4);
    Texture2D* texture = textureCache->addImage("tex.png");
    ASSERT_NE(texture, nullptr);
    // Later counts are measured against this one, so the test does not depend on how many
    // references the cache holds.
    const unsigned int before = texture->getReferenceCount();

    auto* frame = new SpriteFrame();
    frame->initWithTexture(texture, Rect(0, 0, 2, 2), false, Vec2::ZERO, Size(2, 2));
    EXPECT_EQ(texture->getReferenceCount(), before + 1);
    EXPECT_EQ(frame->getTexture(), texture);

    SpriteFrame* copy = frame->clone();
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), before + 2);

    // The frame made with new goes at once, while the clone waits in the autorelease pool. The
    // pool must be cleared before the count can return to its starting value.
    frame->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), before);
}

TEST_F(SpriteFrameTextureTest, FrameWithoutTextureLoadsItByNameEachTimeWithoutKeepingIt) {
    writePng("by-name.png", 8, 8);
    SpriteFrame* frame = SpriteFrame::create("by-name.png", Rect(0, 0, 8, 8), false, Vec2::ZERO, Size(8, 8));
    ASSERT_NE(frame, nullptr);

    Texture2D* first = frame->getTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, textureCache->getTextureForKey("by-name.png"));
    EXPECT_EQ(first->getReferenceCount(), 1u); // the cache's own reference only
    // The second call finds the image in the cache and returns the same object, although the frame
    // itself took no reference.
    EXPECT_EQ(frame->getTexture(), first);

    SpriteFrame* missing = SpriteFrame::create("absent.png", Rect(0, 0, 8, 8), false, Vec2::ZERO, Size(8, 8));
    EXPECT_EQ(missing->getTexture(), nullptr);
}

} // namespace
} // namespace engine
