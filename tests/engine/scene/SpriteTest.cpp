/*
 * Checks the geometry, colours and state of a sprite as a plain quad, a nine-slice grid, a polygon
 * mesh and a quad in a batch's atlas, then draws sprites off screen and reads pixels back.
 * Textures are mostly built in memory by the fixture, which holds them until TearDown; the
 * SpriteFileTest cases load PNG files instead. Expected values are tables of corners or grid
 * lines, compared with a small tolerance. A batched sprite has to run updateTransform() before its
 * moved quad can be read, and a drawing case has to visit the node and then render before it
 * probes a pixel.
 */
#include "engine/scene/Sprite.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Value.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/director/DirectorTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/engine/scene/SpriteSheetTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Used for positions and texture coordinates alike. One texel of a 256-pixel texture is about
// 0.0039, far above this limit, while floats near 100 are about 7.6e-6 apart, so a position there
// may be off by a single rounding step.
constexpr float kTol = 1e-5f;

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);
const Color4B kBlack(0, 0, 0, 255);

// The four corners of a quad as (x, y) pairs, in the order bottom-left,
// bottom-right, top-left, top-right.
struct Corners {
    Vec2 bl, br, tl, tr;
};

// v counts from the top row of the image, so an unflipped quad has the larger v at its bottom
// corners: a whole texture gives (0, 1) at the bottom-left and (0, 0) at the top-left.
Corners texCoordsOf(const V3F_C4B_T2F_Quad& q) {
    return {Vec2(q.bl.texCoords.u, q.bl.texCoords.v), Vec2(q.br.texCoords.u, q.br.texCoords.v),
            Vec2(q.tl.texCoords.u, q.tl.texCoords.v), Vec2(q.tr.texCoords.u, q.tr.texCoords.v)};
}

// Drops z, since these checks are about the plane of the sprite. For a batched sprite the result
// is in the batch's space once updateTransform() has run; otherwise it is in the sprite's own
// space.
Corners positionsOf(const V3F_C4B_T2F_Quad& q) {
    return {Vec2(q.bl.vertices.x, q.bl.vertices.y), Vec2(q.br.vertices.x, q.br.vertices.y),
            Vec2(q.tl.vertices.x, q.tl.vertices.y), Vec2(q.tr.vertices.x, q.tr.vertices.y)};
}

::testing::AssertionResult cornersNear(const Corners& got, const Corners& expected) {
    // The three arrays must list the corners in the same order, because the loop index picks both
    // values and the name for the message. The first corner that is off ends the comparison, and
    // its numbers appear in the output of EXPECT_TRUE.
    const Vec2 g[4] = {got.bl, got.br, got.tl, got.tr};
    const Vec2 e[4] = {expected.bl, expected.br, expected.tl, expected.tr};
    const char* names[4] = {"bottom-left", "bottom-right", "top-left", "top-right"};
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(g[i].x - e[i].x) > kTol || std::fabs(g[i].y - e[i].y) > kTol) {
            return ::testing::AssertionFailure() << names[i] << " is (" << g[i].x << ", " << g[i].y
                                                 << "), expected (" << e[i].x << ", " << e[i].y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult rectNear(const Rect& got, const Rect& expected) {
    // Origin and size are each held to the tolerance, for rectangles that were converted between
    // normalized and point form and may have picked up rounding on the way.
    if (std::fabs(got.origin.x - expected.origin.x) > kTol ||
        std::fabs(got.origin.y - expected.origin.y) > kTol ||
        std::fabs(got.size.width - expected.size.width) > kTol ||
        std::fabs(got.size.height - expected.size.height) > kTol) {
        return ::testing::AssertionFailure()
               << "rect (" << got.origin.x << ", " << got.origin.y << ", " << got.size.width << ", "
               << got.size.height << "), expected (" << expected.origin.x << ", " << expected.origin.y << ", "
               << expected.size.width << ", " << expected.size.height << ")";
    }
    return ::testing::AssertionSuccess();
}

// A sprite fixture on the off-screen context: a fresh director whose
// projection maps points to the pixels of the 64 x 64 target.
class SpriteTest : public rendertest::GLRenderFixture {
protected:
    void SetUp() override {
        rendertest::GLRenderFixture::SetUp();
        // A skip or a fatal failure inside the base SetUp leaves only that function, so it has to
        // be tested for here before the projection is set on objects that may not have been made.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        usePixelProjection();
    }

    // Drops the fixture's own references before the base class takes down what it set up. A
    // texture that something else has retained lives on until that holder lets go.
    void TearDown() override {
        for (Texture2D* texture : _ownTextures) {
            texture->release();
        }
        _ownTextures.clear();
        rendertest::GLRenderFixture::TearDown();
    }

    // A width x height texture; texels run row by row from the top, and a
    // single colour fills the whole texture. Nearest filtering, so pixels
    // read back show texels exactly.
    Texture2D* texture(int width, int height, const std::vector<Color4B>& texels = {kWhite},
                       bool premultiplied = false) {
        // With more than one texel given, texel i belongs to column i % width and row i / width.
        // The list must then hold at least width * height colours, because at() throws on a short
        // one; surplus colours are ignored.
        std::vector<unsigned char> data;
        for (int i = 0; i < width * height; ++i) {
            const Color4B& c = texels.size() == 1 ? texels[0] : texels.at(static_cast<size_t>(i));
            data.insert(data.end(), {c.r, c.g, c.b, c.a});
        }
        // The premultiplied argument is passed on as a property of the image. The bytes are not
        // multiplied here, so a caller who wants premultiplied texels must supply them that way.
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(data.data(), static_cast<ssize_t>(data.size()), width, height, 8,
                                           premultiplied));
        auto* result = new Texture2D();
        EXPECT_TRUE(result->initWithImage(image, Texture2D::PixelFormat::RGBA8888));
        // The image was needed just to fill the texture, so the reference from new is given back
        // here.
        image->release();
        result->setAliasTexParameters();
        // The list keeps the reference from new. Callers get a borrowed pointer, which stays valid
        // until TearDown and which they must not release.
        _ownTextures.push_back(result);
        return result;
    }

    // Visiting hands the node's commands to the renderer, and render() then draws them; pixels
    // read between the two calls would not show the node. The identity matrix makes the node's own
    // position its place on the target.
    void draw(Node* node) {
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    // Registers frames in the sprite-frame cache through a format-2 sheet
    // dictionary: name -> (rect, rotated, offset, original size), in pixels.
    struct SheetFrame {
        std::string name;
        // The size is that of the upright picture even for a rotated frame, whose stored texels
        // then cover height x width.
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    void addFrames(Texture2D* tex, const std::vector<SheetFrame>& frames) {
        // Keyed by name, so if a list repeats a name the later entry replaces the earlier one.
        ValueMap framesDict;
        for (const SheetFrame& f : frames) {
            ValueMap entry;
            char text[128];
            // A rect of (16, 0, 8, 12) becomes {{16,0},{8,12}}. %g keeps six significant digits,
            // which is exact for the small whole numbers used here, and four such numbers with
            // their braces fit well within the buffer.
            std::snprintf(text, sizeof text, "{{%g,%g},{%g,%g}}", f.rect.origin.x, f.rect.origin.y,
                          f.rect.size.width, f.rect.size.height);
            entry["frame"] = Value(std::string(text));
            std::snprintf(text, sizeof text, "{%g,%g}", f.offset.x, f.offset.y);
            entry["offset"] = Value(std::string(text));
            std::snprintf(text, sizeof text, "{%g,%g}", f.original.width, f.original.height);
            entry["sourceSize"] = Value(std::string(text));
            entry["rotated"] = Value(f.rotated);
            framesDict[f.name] = Value(entry);
        }
        ValueMap metadata;
        metadata["format"] = Value(2);
        ValueMap sheet;
        sheet["frames"] = Value(framesDict);
        sheet["metadata"] = Value(metadata);
        // The dictionary names no image, so the texture the frames belong to is passed along with
        // it.
        SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, tex);
    }

private:
    // One reference is held per entry, taken when texture() created it and given back in TearDown.
    std::vector<Texture2D*> _ownTextures;
};

// --- creation ---------------------------------------------------------------------------------

TEST_F(SpriteTest, SpriteWithoutTextureShowsTheSharedWhiteTexture) {
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // Looked up after the sprites exist, so the test does not need the white image to have been
    // cached beforehand. Two sprites are made to show that they share one texture rather than each
    // making its own.
    Texture2D* white = director->getTextureCache()->getTextureForKey("/eng_2x2_white_image");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(first->getTexture(), white);
    EXPECT_EQ(second->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(white->getPixelsHigh(), 2);
    EXPECT_EQ(first->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(first->getContentSize(), Size::ZERO);
    EXPECT_EQ(first->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(first->getAtlasIndex(), -1);
    // The white image has no premultiplied alpha.
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(first->isOpacityModifyRGB());
    ASSERT_NE(first->getGLProgramState(), nullptr);
    // Compares the programs rather than the state objects, so a sprite remains free to hold a
    // state of its own.
    EXPECT_EQ(first->getGLProgram(), GLProgramState::getOrCreateWithGLProgramName(
                                         GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP)
                                         ->getGLProgram());
}

TEST_F(SpriteTest, CreationFailsCleanlyWithoutItsSource) {
    // The explicit empty string picks the file name overload; create() without an argument would
    // succeed with the white texture.
    EXPECT_EQ(Sprite::create(std::string()), nullptr);
    EXPECT_EQ(Sprite::create("no/such/image.png"), nullptr);
    EXPECT_EQ(Sprite::create("no/such/image.png", Rect(0, 0, 4, 4)), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("never-loaded.png"), nullptr);
    // The mesh has a file name but no triangles. Failure to load the image is enough to give null,
    // so callers have to test the result of each of these factories.
    PolygonInfo polygon;
    polygon.filename = "no/such/mesh.png";
    EXPECT_EQ(Sprite::create(polygon), nullptr);
}

TEST_F(SpriteTest, BlendFunctionAndColoursFollowThePremultipliedFlag) {
    struct Case {
        bool premultiplied;
        BlendFunc blend;
        Color4B colour; // of every vertex at opacity 128 under a grey colour
    };
    // With premultiplied alpha the opacity also scales the colour: 200 gives 100 and 100 gives 50
    // at opacity 128. Without it the colour stays at (200, 100, 0) and only the alpha changes.
    const Case cases[] = {
        {true, BlendFunc::ALPHA_PREMULTIPLIED, Color4B(100, 50, 0, 128)},
        {false, BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(200, 100, 0, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.premultiplied);
        Sprite* sprite = Sprite::createWithTexture(texture(2, 2, {kWhite}, c.premultiplied));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getBlendFunc(), c.blend);
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
        sprite->setColor(Color3B(200, 100, 0));
        sprite->setOpacity(128);
        // 200 x 128 / 255 = 100.39, truncated.
        const V3F_C4B_T2F_Quad& q = sprite->getQuad();
        for (const V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
            EXPECT_EQ(v->colors, c.colour);
        }
        // In quad mode the polygon info refers to the sprite's own quad, so a colour change must
        // be visible through both.
        const PolygonInfo& info = sprite->getPolygonInfo();
        ASSERT_EQ(info.triangles.vertCount, 4);
        EXPECT_EQ(info.triangles.verts[0].colors, c.colour);
    }
}

TEST_F(SpriteTest, DescriptionNamesTagAndTexture) {
    Texture2D* tex = texture(4, 4);
    Sprite* sprite = Sprite::createWithTexture(tex);
    sprite->setTag(5);
    // The texture's GL name differs from run to run, so the expected text is put together from the
    // live texture.
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = 5, TextureID = " + std::to_string(tex->getName()) + ">");
}

// Sprites made from image files found through the resource folder.
using SpriteFileTest = sheettest::SheetFixture;

TEST_F(SpriteFileTest, ImageFilesGiveTheWholeImageOrTheRectAskedFor) {
    // The two images differ in both width and height, so a rectangle left over from the first one
    // would be noticed after the switch to the second.
    writePng("ball.png", 24, 12);
    writePng("tile.png", 8, 16);

    Sprite* whole = Sprite::create("ball.png");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getResourceName(), "ball.png");
    EXPECT_EQ(whole->getResourceType(), 0);
    // Adding an image that is already cached returns the cached object, which turns this into a
    // test of identity.
    EXPECT_EQ(whole->getTexture(), textureCache->addImage("ball.png"));
    EXPECT_EQ(whole->getTextureRect(), Rect(0, 0, 24, 12));
    EXPECT_EQ(whole->getContentSize(), Size(24, 12));

    Sprite* part = Sprite::create("ball.png", Rect(4, 2, 8, 6));
    ASSERT_NE(part, nullptr);
    // A sprite of part of an image shares the cached texture with the sprite of the whole; only
    // the rectangle differs.
    EXPECT_EQ(part->getTexture(), whole->getTexture());
    EXPECT_EQ(part->getTextureRect(), Rect(4, 2, 8, 6));

    // Another image by name: its whole rectangle, the trim offset dropped.
    part->setTexture(std::string("tile.png"));
    EXPECT_EQ(part->getTexture(), textureCache->addImage("tile.png"));
    EXPECT_EQ(part->getTextureRect(), Rect(0, 0, 8, 16));
    EXPECT_EQ(part->getContentSize(), Size(8, 16));
}

TEST_F(SpriteFileTest, PolygonFromAnImageFileIsSizedInPoints) {
    writePng("mesh.png", 32, 32);
    // At factor 2 the 32-pixel rectangle of the mesh measures 16 points, which is the content size
    // expected below.
    director->setContentScaleFactor(2.0f);
    V3F_C4B_T2F verts[3];
    verts[1].vertices = Vec3(16, 0, 0);
    verts[2].vertices = Vec3(0, 16, 0);
    unsigned short indices[3] = {0, 1, 2};
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = 3;
    triangles.indexCount = 3;
    PolygonInfo info;
    info.setTriangles(triangles);
    info.rect = Rect(0, 0, 32, 32);
    info.filename = "mesh.png";

    Sprite* sprite = Sprite::create(info);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));
    ASSERT_EQ(sprite->getPolygonInfo().triangles.vertCount, 3);
    // The sprite has its own copy of the vertices, so the local arrays may go away before it does.
    // The vertex (16, 0, 0) comes back unscaled: mesh positions are taken as points already.
    EXPECT_NE(sprite->getPolygonInfo().triangles.verts, verts);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.verts[1].vertices, Vec3(16, 0, 0));
}

// --- texture coordinates and vertex positions -------------------------------------------------

TEST_F(SpriteTest, TextureCoordinatesAndPositionsOfPlainRotatedAndFlippedQuads) {
    // Edges of the region as texture coordinates. Stored rotated, the 30 x 40 picture covers 40
    // texels across and 30 down, so r = (10 + 40) / 256 and b = (20 + 30) / 256. Stored upright,
    // the right edge is 40 / 256 and the lower one 60 / 256.
    const float l = 10.0f / 256, r = 50.0f / 256, t = 20.0f / 256, b = 50.0f / 256;
    struct Case {
        const char* name;
        int texW, texH;
        Rect rect;
        bool rotated, flipX, flipY;
        Corners tex;
        // A flip leaves these positions alone, because the rectangles here have no trim offset to
        // mirror; it shows in the texture coordinates.
        Corners pos;
    };
    // In the rotated rows the bottom-left corner shows the stored top-left (l, t). Going right on
    // screen then goes down in the texture to (l, b), and going up on screen goes right to (r, t).
    const Case cases[] = {
        {"whole texture",
         64,
         32,
         Rect(0, 0, 64, 32),
         false,
         false,
         false,
         {{0, 1}, {1, 1}, {0, 0}, {1, 0}},
         {{0, 0}, {64, 0}, {0, 32}, {64, 32}}},
        {"whole texture flipped x",
         64,
         32,
         Rect(0, 0, 64, 32),
         false,
         true,
         false,
         {{1, 1}, {0, 1}, {1, 0}, {0, 0}},
         {{0, 0}, {64, 0}, {0, 32}, {64, 32}}},
        {"whole texture flipped y",
         64,
         32,
         Rect(0, 0, 64, 32),
         false,
         false,
         true,
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
         {{0, 0}, {64, 0}, {0, 32}, {64, 32}}},
        {"sub-rectangle",
         256,
         256,
         Rect(10, 20, 30, 40),
         false,
         false,
         false,
         {{l, 60.0f / 256}, {40.0f / 256, 60.0f / 256}, {l, t}, {40.0f / 256, t}},
         {{0, 0}, {30, 0}, {0, 40}, {30, 40}}},
        {"rotated",
         256,
         256,
         Rect(10, 20, 30, 40),
         true,
         false,
         false,
         {{l, t}, {l, b}, {r, t}, {r, b}},
         {{0, 0}, {30, 0}, {0, 40}, {30, 40}}},
        // A rotated region flipped in x swaps top and bottom, not left and right.
        {"rotated flipped x",
         256,
         256,
         Rect(10, 20, 30, 40),
         true,
         true,
         false,
         {{l, b}, {l, t}, {r, b}, {r, t}},
         {{0, 0}, {30, 0}, {0, 40}, {30, 40}}},
        {"rotated flipped y",
         256,
         256,
         Rect(10, 20, 30, 40),
         true,
         false,
         true,
         {{r, t}, {r, b}, {l, t}, {l, b}},
         {{0, 0}, {30, 0}, {0, 40}, {30, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(texture(c.texW, c.texH), c.rect, c.rotated);
        ASSERT_NE(sprite, nullptr);
        // The flips are set on a finished sprite, so each setter has to bring the quad up to date
        // by itself.
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        EXPECT_EQ(sprite->getContentSize(), c.rect.size);
        EXPECT_TRUE(cornersNear(texCoordsOf(sprite->getQuad()), c.tex));
        EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), c.pos));
    }
}

TEST_F(SpriteTest, RectangleInPointsIsScaledToPixelsForTextureCoordinates) {
    director->setContentScaleFactor(2.0f);
    // A 256-pixel texture is 128 points; (5, 10, 15, 20) points are (10, 20, 30, 40) pixels.
    Sprite* sprite = Sprite::createWithTexture(texture(256, 256), Rect(5, 10, 15, 20), false);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(cornersNear(texCoordsOf(sprite->getQuad()), {{10.0f / 256, 60.0f / 256},
                                                             {40.0f / 256, 60.0f / 256},
                                                             {10.0f / 256, 20.0f / 256},
                                                             {40.0f / 256, 20.0f / 256}}));
    // Positions stay in points, 15 x 20, while the texture coordinates above were worked out from
    // the doubled pixel values.
    EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), {{0, 0}, {15, 0}, {0, 20}, {15, 20}}));
}

TEST_F(SpriteTest, TrimmedFrameSitsAtItsOffsetInsideTheOriginalSize) {
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture(64, 64), Rect(0, 0, 30, 40), false, Vec2(2, -3), Size(40, 50));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // A sprite made from a frame hands that same frame back, unlike one made straight from a
    // texture, which describes itself with a new frame on each call.
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_EQ(sprite->getContentSize(), Size(40, 50));
    // The trimmed rectangle is centred in the original size and then moved by the offset: x = (40
    // - 30) / 2 + 2 = 7 and y = (50 - 40) / 2 - 3 = 2.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(7, 2));
    EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), {{7, 2}, {37, 2}, {7, 42}, {37, 42}}));

    // Flipping mirrors the trim offset.
    sprite->setFlippedX(true);
    // The x offset changes sign under the flip, so x = 5 - 2 = 3; y is not affected.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(3, 2));
    EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), {{3, 2}, {33, 2}, {3, 42}, {33, 42}}));
}

TEST_F(SpriteTest, ContentSizeStretchesOrCentresTheQuad) {
    struct Case {
        bool stretch;
        Corners pos;
    };
    // Without stretching, the 32 x 16 quad keeps its size and is centred in 64 x 32: its left edge
    // is at (64 - 32) / 2 = 16 and its lower edge at (32 - 16) / 2 = 8.
    const Case cases[] = {
        {true, {{0, 0}, {64, 0}, {0, 32}, {64, 32}}},
        {false, {{16, 8}, {48, 8}, {16, 24}, {48, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        Sprite* sprite = Sprite::createWithTexture(texture(32, 16));
        sprite->setStretchEnabled(c.stretch);
        sprite->setContentSize(Size(64, 32));
        // The factor is reported as 64 / 32 and 32 / 16 in both cases, so it tells how far the
        // size departs from the original and not whether the quad was really stretched.
        EXPECT_EQ(sprite->getStretchFactor(), Vec2(2, 2));
        EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), c.pos));
        // Texture coordinates still cover the whole texture.
        EXPECT_TRUE(cornersNear(texCoordsOf(sprite->getQuad()), {{0, 1}, {1, 1}, {0, 0}, {1, 0}}));
    }
}

TEST_F(SpriteTest, EmptyRectangleGivenAContentSizeStaysEmptyAndFinite) {
    Sprite* sprite = Sprite::create();
    sprite->setContentSize(Size(10, 10));
    // The usual ratio would be 10 / 0 here. The factor is 0 instead, which keeps infinities and
    // NaN out of the vertices.
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(0, 0));
    const Corners pos = positionsOf(sprite->getQuad());
    for (const Vec2& p : {pos.bl, pos.br, pos.tl, pos.tr}) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST_F(SpriteTest, SetTextureByFileNameShowsTheWholeImageOrNothing) {
    // Starts from a texture and a rectangle that are not empty, so the reset of both can be seen.
    Sprite* sprite = Sprite::createWithTexture(texture(16, 8), Rect(2, 2, 4, 4), false);
    sprite->setTexture(std::string("no/such/image.png"));
    // The white texture stands in, with an empty rect.
    EXPECT_EQ(sprite->getTexture(), director->getTextureCache()->getTextureForKey("/eng_2x2_white_image"));
    EXPECT_EQ(sprite->getTextureRect(), Rect::ZERO);
    EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
}

// --- nine-slice -------------------------------------------------------------------------------

// The 16 slice vertices as a 4 x 4 grid (row 0 at the bottom): each vertex
// must sit at (xs[column], ys[row]) and show (us[column], vs[row]).
::testing::AssertionResult gridIs(const Sprite* sprite, const float xs[4], const float ys[4],
                                  const float us[4], const float vs[4]) {
    // Nine pieces of two triangles make 9 x 6 = 54 indices over 16 shared vertices. The counts and
    // the pointer are checked first, because the loop below reads 16 vertices without further
    // tests.
    const PolygonInfo& info = sprite->getPolygonInfo();
    if (info.triangles.vertCount != 16 || info.triangles.indexCount != 54 || !info.triangles.verts) {
        return ::testing::AssertionFailure() << "not a slice mesh: " << info.triangles.vertCount
                                             << " vertices, " << info.triangles.indexCount << " indices";
    }
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Vertices run along each row from the left, so row 2, column 1 is vertex 9. Taking u
            // from the column and v from the row fits upright regions; a rotated one swaps them
            // and needs its own loop.
            const V3F_C4B_T2F& v = info.triangles.verts[4 * row + column];
            if (std::fabs(v.vertices.x - xs[column]) > kTol || std::fabs(v.vertices.y - ys[row]) > kTol ||
                std::fabs(v.texCoords.u - us[column]) > kTol || std::fabs(v.texCoords.v - vs[row]) > kTol) {
                return ::testing::AssertionFailure()
                       << "grid (" << row << ", " << column << ") at (" << v.vertices.x << ", "
                       << v.vertices.y << ") showing (" << v.texCoords.u << ", " << v.texCoords.v
                       << "), expected (" << xs[column] << ", " << ys[row] << ") showing (" << us[column]
                       << ", " << vs[row] << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(SpriteTest, SliceNineKeepsBordersAndStretchesTheCentre) {
    Sprite* sprite = Sprite::createWithTexture(texture(32, 32));
    // Top-left origin: 4 pixels of top border, 16 of centre, 12 of bottom border.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.125f, 0.5f, 0.5f));
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    EXPECT_TRUE(rectNear(sprite->getCenterRectNormalized(), Rect(0.25f, 0.125f, 0.5f, 0.5f)));
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(8, 4, 16, 16)));

    sprite->setContentSize(Size(64, 48));
    // The borders keep their size and the centre takes up the rest: (64 - 16) / 16 = 3 across and
    // (48 - 16) / 16 = 2 up.
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(3, 2));
    // The 16-point centre becomes 48 wide, from 8 to 56.
    const float xs[4] = {0, 8, 56, 64};
    // Counted from the bottom, so the 12-point lower border comes first: 12, then 12 + 32 = 44,
    // then 48.
    const float ys[4] = {0, 12, 44, 48};
    const float us[4] = {0, 0.25f, 0.75f, 1};
    // v falls as the rows rise: the first inner line lies 12 texels above the bottom edge, 1 - 12
    // / 32 = 0.625, and the second 4 texels below the top, 4 / 32 = 0.125.
    const float vs[4] = {1, 0.625f, 0.125f, 0};
    EXPECT_TRUE(gridIs(sprite, xs, ys, us, vs));

    // Each piece is two triangles over its own cell of the grid.
    const unsigned short* idx = sprite->getPolygonInfo().triangles.indices;
    // The bottom-left cell has vertices 0 and 1 below and 4 and 5 above. Its triangles 4-0-5 and
    // 1-5-0 meet along the diagonal from 0 to 5.
    const unsigned short firstPiece[6] = {4, 0, 5, 1, 5, 0};
    // The top-right cell is the ninth, so its indices start at 8 x 6 = 48; its corners are 10 and
    // 11 below and 14 and 15 above.
    const unsigned short lastPiece[6] = {14, 10, 15, 11, 15, 10};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(idx[i], firstPiece[i]);
        EXPECT_EQ(idx[48 + i], lastPiece[i]);
    }
}

TEST_F(SpriteTest, SliceNineOfARotatedRegion) {
    // The 16 x 32 image is stored turned clockwise as 32 x 16 texels at the
    // left of a 64 x 16 texture. Borders of the upright image: left 4,
    // right 4, bottom 8, top 8.
    Sprite* sprite = Sprite::createWithTexture(texture(64, 16), Rect(0, 0, 16, 32), true);
    // The normalized rectangle refers to the upright 16 x 32 picture: 0.25 x 16 gives side borders
    // of 4, and 0.25 x 32 gives borders of 8 above and below.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    sprite->setContentSize(Size(16, 32));
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(1, 1));
    const PolygonInfo& info = sprite->getPolygonInfo();
    ASSERT_EQ(info.triangles.vertCount, 16);
    const float xs[4] = {0, 4, 12, 16};
    const float ys[4] = {0, 8, 24, 32};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const V3F_C4B_T2F& v = info.triangles.verts[4 * row + column];
            SCOPED_TRACE(testing::Message() << "grid " << row << ", " << column);
            EXPECT_NEAR(v.vertices.x, xs[column], kTol);
            // The content size equals the picture's own size, so the grid lines lie at the
            // unstretched border positions.
            EXPECT_NEAR(v.vertices.y, ys[row], kTol);
            // Upright x runs down the stored texels, upright y runs right.
            EXPECT_NEAR(v.texCoords.u, ys[row] / 64.0f, kTol);
            // Across the picture, x from 0 to 16 spans the full stored height, so v goes from 0 to
            // 1. Its height of 32 covers half of the 64-texel width, so u ends at 0.5.
            EXPECT_NEAR(v.texCoords.v, xs[column] / 16.0f, kTol);
        }
    }
}

TEST_F(SpriteTest, SliceNineFlippedInXDrawsTheLeftBorderAtTheRightEdge) {
    // Left border 8, centre 8, right border 16 pixels; the centre stretches to 40.
    struct Case {
        bool flipped;
        float xs[4];
        float us[4];
    };
    // Flipped, the 16-pixel right border comes first, so the lines are 0, 16, 16 + 40 = 56 and 64.
    // The u values are the unflipped ones in reverse order.
    const Case cases[] = {
        {false, {0, 8, 48, 64}, {0, 0.25f, 0.5f, 1}},
        {true, {0, 16, 56, 64}, {1, 0.5f, 0.25f, 0}},
    };
    const float ys[4] = {0, 8, 24, 32};
    const float vs[4] = {1, 0.75f, 0.25f, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flipped);
        // A new sprite for each case, so that no flip or grid carries over from the one before.
        Sprite* sprite = Sprite::createWithTexture(texture(32, 32));
        sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.25f, 0.5f));
        sprite->setContentSize(Size(64, 32));
        sprite->setFlippedX(c.flipped);
        // The centre grows from 8 to 64 - 8 - 16 = 40 points, a factor of 5; the height is the
        // original one, so that factor is 1.
        EXPECT_EQ(sprite->getStretchFactor(), Vec2(5, 1));
        EXPECT_TRUE(gridIs(sprite, c.xs, ys, c.us, vs));
    }
}

TEST_F(SpriteTest, SliceNineNarrowerThanItsBordersSharesTheWidth) {
    Sprite* sprite = Sprite::createWithTexture(texture(32, 32));
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    sprite->setContentSize(Size(10, 32));
    EXPECT_EQ(sprite->getStretchFactor().x, 0.0f);
    // The two borders want 8 + 8 = 16 points and get 10, so each shrinks to 5. The centre has no
    // width left, and columns 1 and 2 meet at x = 5.
    const float xs[4] = {0, 5, 5, 10};
    const float ys[4] = {0, 8, 24, 32};
    // The borders still show all of their texels, so they are squeezed rather than cropped.
    const float us[4] = {0, 0.25f, 0.75f, 1};
    const float vs[4] = {1, 0.75f, 0.25f, 0};
    EXPECT_TRUE(gridIs(sprite, xs, ys, us, vs));
}

TEST_F(SpriteTest, WholeCentreRectLeavesOrKeepsQuadMode) {
    Sprite* sprite = Sprite::createWithTexture(texture(32, 32));
    // Held by value: a reference would follow the sprite, and the comparison below would then test
    // the quad against itself.
    const V3F_C4B_T2F_Quad before = sprite->getQuad();

    // On a quad sprite the whole rect changes nothing.
    sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), positionsOf(before)));

    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);
    // Back in quad mode the polygon info must point at the sprite's own quad again, not at the
    // arrays of the grid.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.verts, &sprite->getQuad().tl);

    // Switching stretching off returns a slice sprite to a plain quad too.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    // A nine-slice grid exists in order to stretch its centre, so without stretching the sprite
    // gives up the mode and its centre rectangle together.
    sprite->setStretchEnabled(false);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_TRUE(rectNear(sprite->getCenterRectNormalized(), Rect(0, 0, 1, 1)));
}

TEST_F(SpriteTest, CentreRectIsIgnoredWhereItCannotApply) {
    // No original size: nothing to take proportions from.
    Sprite* empty = Sprite::create();
    empty->setCenterRect(Rect(1, 1, 1, 1));
    EXPECT_EQ(empty->getRenderMode(), Sprite::RenderMode::QUAD);

    // A batched sprite is one quad of the atlas.
    Texture2D* tex = texture(32, 32);
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    Sprite* batched = Sprite::createWithTexture(tex);
    // Joining the batch changes the render mode, which is why both centre setters below are
    // expected to do nothing.
    batch->addChild(batched);
    batched->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    batched->setCenterRect(Rect(8, 8, 16, 16));
    EXPECT_EQ(batched->getRenderMode(), Sprite::RenderMode::QUAD_BATCHNODE);
    EXPECT_TRUE(rectNear(batched->getCenterRectNormalized(), Rect(0, 0, 1, 1)));
}

// --- polygon sprites --------------------------------------------------------------------------

// A triangle mesh over the lower-left half of a 32 x 32 texture.
PolygonInfo triangleMesh() {
    // Static, because the mesh first borrows these arrays by pointer. Each call writes the same
    // values again, and the returned copy owns separate arrays, so one caller's mesh is not tied
    // to another's.
    static V3F_C4B_T2F verts[3];
    static unsigned short indices[3] = {0, 1, 2};
    verts[0].vertices = Vec3(0, 0, 0);
    verts[0].texCoords = Tex2F(0, 1);
    verts[1].vertices = Vec3(32, 0, 0);
    verts[1].texCoords = Tex2F(1, 1);
    verts[2].vertices = Vec3(0, 32, 0);
    verts[2].texCoords = Tex2F(0, 0);
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts;
    triangles.indices = indices;
    triangles.vertCount = 3;
    triangles.indexCount = 3;
    PolygonInfo borrowed;
    borrowed.setTriangles(triangles);
    borrowed.rect = Rect(0, 0, 32, 32);
    PolygonInfo owned = borrowed; // deep copy
    return owned;
}

TEST_F(SpriteTest, FrameWithAMeshMakesAPolygonSpriteWithItsOwnCopy) {
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture(32, 32), Rect(0, 0, 32, 32), false, Vec2::ZERO, Size(32, 32));
    frame->setPolygonInfo(triangleMesh());
    Sprite* sprite = Sprite::create();
    // The flip and the opacity are set before the frame arrives, so the incoming mesh has to take
    // them up without a further setter call.
    sprite->setFlippedX(true);
    sprite->setOpacity(128);
    sprite->setSpriteFrame(frame);

    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    const PolygonInfo& info = sprite->getPolygonInfo();
    ASSERT_EQ(info.triangles.vertCount, 3);
    EXPECT_NE(info.triangles.verts, frame->getPolygonInfo().triangles.verts);
    // Mirrored in x about the content width, coloured by the node.
    EXPECT_EQ(info.triangles.verts[0].vertices, Vec3(32, 0, 0));
    // Mirroring maps x to 32 - x, so the vertex at 32 moves to 0 while the one at 0 moves to 32.
    EXPECT_EQ(info.triangles.verts[1].vertices, Vec3(0, 0, 0));
    EXPECT_EQ(info.triangles.verts[2].vertices, Vec3(32, 32, 0));
    EXPECT_EQ(info.triangles.verts[0].colors, Color4B(255, 255, 255, 128));
    // The frame's own mesh is untouched.
    EXPECT_EQ(frame->getPolygonInfo().triangles.verts[0].vertices, Vec3(0, 0, 0));

    // Centre rects do not apply to meshes, and a later plain frame keeps the mesh.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    sprite->setSpriteFrame(
        SpriteFrame::createWithTexture(texture(8, 8), Rect(0, 0, 8, 8), false, Vec2::ZERO, Size(8, 8)));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    // The mesh stays because the new frame brings none of its own; giving a sprite an ordinary
    // frame is not a way back to quad mode.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 3);
}

TEST_F(SpriteTest, SliceSpriteGivenAMeshFrameDropsItsSliceArrays) {
    Texture2D* tex = texture(32, 32);
    Sprite* sprite = Sprite::createWithTexture(tex);
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(tex, Rect(0, 0, 32, 32), false, Vec2::ZERO, Size(32, 32));
    frame->setPolygonInfo(triangleMesh());
    // The grid's 16 vertices have to give way to a copy of the frame's three, although both are
    // reached through the same polygon info.
    sprite->setSpriteFrame(frame);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);

    // Back to a quad and into slice-9 again: fresh arrays, a full grid (the
    // sanitizers catch a leak or a stale array here).
    sprite->setBatchNode(nullptr);
    // Clearing the batch node returns a sprite to quad mode even if it was not in a batch, and the
    // polygon mode ends with it.
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 16);
    // Checked on the last of the 16 vertices, which shows that the new colour reaches the whole
    // grid and not just the first four.
    sprite->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(sprite->getPolygonInfo().triangles.verts[15].colors, Color4B(10, 20, 30, 255));
}

// --- sprite frames ----------------------------------------------------------------------------

TEST_F(SpriteTest, FrameMadeForATextureSpriteIsInPixels) {
    director->setContentScaleFactor(2.0f);
    Sprite* sprite = Sprite::createWithTexture(texture(64, 64), Rect(4, 6, 10, 12), false);
    SpriteFrame* frame = sprite->getSpriteFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), sprite->getTexture());
    // The sprite was given points, so each number is doubled on the way into the frame: (4, 6, 10,
    // 12) becomes (8, 12, 20, 24).
    EXPECT_EQ(frame->getRectInPixels(), Rect(8, 12, 20, 24));
    EXPECT_EQ(frame->getOriginalSizeInPixels(), Size(20, 24));
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2::ZERO);
    EXPECT_EQ(frame->getRect(), Rect(4, 6, 10, 12));
    // Not kept: every call describes the sprite anew.
    EXPECT_NE(sprite->getSpriteFrame(), frame);
    // The sprite holds no link to this frame, so the answer has to come from comparing values, not
    // pointers.
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
}

TEST_F(SpriteTest, FrameIsDisplayedOnlyWithTheSameRectTextureAndOffset) {
    Texture2D* tex = texture(64, 64);
    // Same size and content as the first texture, so the case that uses it differs in the texture
    // object alone.
    Texture2D* other = texture(64, 64);
    SpriteFrame* shown =
        SpriteFrame::createWithTexture(tex, Rect(0, 0, 16, 16), false, Vec2(1, 1), Size(18, 18));
    Sprite* sprite = Sprite::createWithSpriteFrame(shown);
    struct Case {
        const char* name;
        SpriteFrame* frame;
        bool displayed;
    };
    // Each refused row changes one thing against the shown frame: the texture, the height of the
    // rectangle or the x offset. Null is answered with false, so callers need no test of their
    // own.
    const Case cases[] = {
        {"the frame itself", shown, true},
        {"an equal frame",
         SpriteFrame::createWithTexture(tex, Rect(0, 0, 16, 16), false, Vec2(1, 1), Size(18, 18)), true},
        {"same rect, other texture",
         SpriteFrame::createWithTexture(other, Rect(0, 0, 16, 16), false, Vec2(1, 1), Size(18, 18)), false},
        {"other rect",
         SpriteFrame::createWithTexture(tex, Rect(0, 0, 16, 8), false, Vec2(1, 1), Size(18, 18)), false},
        {"other offset",
         SpriteFrame::createWithTexture(tex, Rect(0, 0, 16, 16), false, Vec2(0, 1), Size(18, 18)), false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sprite->isFrameDisplayed(c.frame), c.displayed);
    }
}

TEST_F(SpriteTest, FrameAnchorAndCentreRectAreApplied) {
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture(32, 32), Rect(0, 0, 32, 32), false, Vec2::ZERO, Size(32, 32));
    frame->setAnchorPoint(Vec2(0, 1));
    // At the default scale factor of this fixture, pixels and points agree, so the same numbers
    // are expected from getCenterRect() below.
    frame->setCenterRectInPixels(Rect(8, 4, 16, 16));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    EXPECT_TRUE(rectNear(sprite->getCenterRect(), Rect(8, 4, 16, 16)));
}

TEST_F(SpriteTest, FramesByNameFromTheCache) {
    Texture2D* tex = texture(64, 64);
    addFrames(tex, {{"ball.png", Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16)},
                    {"star.png", Rect(16, 0, 8, 12), true, Vec2(1, 0), Size(10, 12)}});

    Sprite* sprite = Sprite::createWithSpriteFrameName("ball.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), tex);
    EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 16, 16));

    // The initialiser by name records the name it was given.
    Sprite* named = Sprite::create();
    // Runs an initialiser on a sprite that create() has already set up, so it must replace the
    // earlier state as well.
    ASSERT_TRUE(named->initWithSpriteFrameName("ball.png"));
    EXPECT_EQ(named->getResourceName(), "ball.png");
    // Type 1 goes with a frame name and type 0 with an image file, which tells apart two sources
    // that may have the same name, as ball.png does in these tests.
    EXPECT_EQ(named->getResourceType(), 1);
    EXPECT_EQ(named->getSpriteFrame(), sprite->getSpriteFrame());

    sprite->setSpriteFrame("star.png");
    EXPECT_EQ(sprite->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("star.png"));
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_EQ(sprite->getTextureRect(), Rect(16, 0, 8, 12));
    EXPECT_EQ(sprite->getContentSize(), Size(10, 12));
    // The 8-wide rectangle is centred in the original width of 10 and shifted by 1: (10 - 8) / 2 +
    // 1 = 2. The heights are equal, so y is 0.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(2, 0));
}

// Unknown names, null frames and missing animation frames leave the sprite
// as it was and say why.
TEST_F(SpriteTest, MissingFramesAreLoggedAndIgnored) {
    Texture2D* tex = texture(64, 64);
    addFrames(tex, {{"ball.png", Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16)},
                    {"star.png", Rect(16, 0, 8, 12), false, Vec2::ZERO, Size(8, 12)}});
    Vector<SpriteFrame*> frames;
    frames.pushBack(SpriteFrameCache::getInstance()->getSpriteFrameByName("star.png"));
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f), "twinkle");
    Vector<AnimationFrame*> holes;
    // An animation frame that holds no sprite frame, so the index 0 is valid and yet there is
    // nothing to show.
    holes.pushBack(AnimationFrame::create(nullptr, 1.0f, ValueMap()));
    AnimationCache::getInstance()->addAnimation(Animation::create(holes, 0.1f), "holes");

    Sprite* sprite = Sprite::createWithSpriteFrameName("ball.png");
    ASSERT_NE(sprite, nullptr);
    SpriteFrame* before = sprite->getSpriteFrame();

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* logged; // a part of the log line, or null for a silent no-op
    };
    // The animation has one frame, so 1 is the first index past the end. An empty name is accepted
    // in silence, while the other failures must mention what was asked for, or null.
    const Case cases[] = {
        {"empty name", [&] { sprite->setSpriteFrame(std::string()); }, nullptr},
        {"unknown name", [&] { sprite->setSpriteFrame("comet.png"); }, "comet.png"},
        {"null frame", [&] { sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr)); }, "null"},
        {"empty animation name", [&] { sprite->setDisplayFrameWithAnimationName("", 0); }, nullptr},
        {"unknown animation", [&] { sprite->setDisplayFrameWithAnimationName("spin", 0); }, "spin"},
        {"index past the end", [&] { sprite->setDisplayFrameWithAnimationName("twinkle", 1); }, "twinkle"},
        {"negative index", [&] { sprite->setDisplayFrameWithAnimationName("twinkle", -1); }, "twinkle"},
        {"frame without sprite frame", [&] { sprite->setDisplayFrameWithAnimationName("holes", 0); },
         "holes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log goes to standard output. Each capture has to be read back before the next one
        // starts, and nothing but the call under test may run in between, since the silent cases
        // expect an empty text.
        testing::internal::CaptureStdout();
        c.call();
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.logged) {
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "");
        }
        // The frame is compared after each call and not just once at the end, so a change is
        // reported under the case that caused it.
        EXPECT_EQ(sprite->getSpriteFrame(), before);
        EXPECT_EQ(sprite->getTextureRect(), Rect(0, 0, 16, 16));
    }

    // A valid index shows the animation's frame.
    sprite->setDisplayFrameWithAnimationName("twinkle", 0);
    EXPECT_EQ(sprite->getSpriteFrame(), frames.at(0));
    EXPECT_EQ(sprite->getTextureRect(), Rect(16, 0, 8, 12));
}

// --- batch mode -------------------------------------------------------------------------------

TEST_F(SpriteTest, BatchedSpriteWritesItsTransformedQuadIntoTheAtlas) {
    Texture2D* tex = texture(64, 64);
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    Sprite* sprite = Sprite::createWithTexture(tex, Rect(0, 0, 32, 16), false);
    sprite->setPosition(Vec2(100, 50));
    sprite->setRotation(90);
    batch->addChild(sprite);
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD_BATCHNODE);
    ASSERT_EQ(sprite->getAtlasIndex(), 0);
    // Joining the batch leaves the quad to be worked out later; until updateTransform() runs, the
    // position and rotation set above are not in it.
    ASSERT_TRUE(sprite->isDirty());

    sprite->updateTransform();
    EXPECT_FALSE(sprite->isDirty());
    // Turned clockwise about its centre at (100, 50): the 32 x 16 quad
    // becomes 16 wide and 32 high.
    const Corners expected = {{92, 66}, {92, 34}, {108, 66}, {108, 34}};
    // A clockwise quarter turn takes an offset (x, y) from the centre to (y, -x). The bottom-left
    // corner at (-16, -8) goes to (-8, 16), which is (92, 66) around the centre (100, 50).
    EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), expected));
    EXPECT_TRUE(cornersNear(positionsOf(batch->getTextureAtlas()->getQuads()[0]), expected));
    // The 32 x 16 rectangle covers half the width and a quarter of the height of the 64-pixel
    // texture, and the turn leaves these coordinates alone.
    EXPECT_TRUE(cornersNear(texCoordsOf(batch->getTextureAtlas()->getQuads()[0]),
                            {{0, 0.25f}, {0.5f, 0.25f}, {0, 0}, {0.5f, 0}}));

    // Colour changes go straight to the atlas.
    sprite->setColor(Color3B(0, 128, 255));
    // There is no updateTransform() between the new colour and this read: a colour reaches the
    // atlas at once, unlike a move.
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[0].tr.colors, Color4B(0, 128, 255, 255));
    // The description names the atlas texture.
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = -1, TextureID = " + std::to_string(tex->getName()) + ">");
}

TEST_F(SpriteTest, BatchedSpriteKeepsItsTextureCoordinatesAcrossMovesAndFollowsFlips) {
    Texture2D* tex = texture(64, 64);
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    Sprite* sprite = Sprite::createWithTexture(tex, Rect(0, 0, 32, 16), false);
    batch->addChild(sprite);
    const Corners plain = {{0, 0.25f}, {0.5f, 0.25f}, {0, 0}, {0.5f, 0}};
    const Corners flippedX = {{0.5f, 0.25f}, {0, 0.25f}, {0.5f, 0}, {0, 0}};

    struct Step {
        const char* label;
        std::function<void()> change;
        Corners tex;
        Corners pos;
    };
    // The steps build on each other, so their order matters. A 32 x 16 quad at (100, 50) starts at
    // (84, 42); at (40, 20) and half scale it runs from (32, 16) to (48, 24).
    const std::vector<Step> steps = {
        {"placed", [&] { sprite->setPosition(Vec2(100, 50)); }, plain,
         {{84, 42}, {116, 42}, {84, 58}, {116, 58}}},
        {"flipped", [&] { sprite->setFlippedX(true); }, flippedX, {{84, 42}, {116, 42}, {84, 58}, {116, 58}}},
        {"moved while flipped", [&] { sprite->setPosition(Vec2(40, 20)); }, flippedX,
         {{24, 12}, {56, 12}, {24, 28}, {56, 28}}},
        {"scaled", [&] { sprite->setScale(0.5f); }, flippedX, {{32, 16}, {48, 16}, {32, 24}, {48, 24}}},
        {"unflipped after the moves", [&] { sprite->setFlippedX(false); }, plain,
         {{32, 16}, {48, 16}, {32, 24}, {48, 24}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        // Needed after each change, because moving or scaling a batched sprite does not by itself
        // bring its quad in the atlas up to date.
        sprite->updateTransform();
        // Fetched again for every step, so the check reads the atlas as it is after the update.
        const V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[0];
        EXPECT_TRUE(cornersNear(texCoordsOf(quad), step.tex));
        EXPECT_TRUE(cornersNear(positionsOf(quad), step.pos));
    }
}

TEST_F(SpriteTest, BatchedChildOfAHiddenSpriteCollapsesToTheOrigin) {
    Texture2D* tex = texture(64, 64);
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    Sprite* parent = Sprite::createWithTexture(tex, Rect(0, 0, 16, 16), false);
    Sprite* child = Sprite::createWithTexture(tex, Rect(16, 0, 16, 16), false);
    parent->setPosition(Vec2(20, 20));
    batch->addChild(parent);
    parent->addChild(child);
    child->setPosition(Vec2(5, 5));
    parent->setVisible(false);

    // Called on the parent alone; it has to pass the update on to the child, which has no hidden
    // flag of its own but must vanish with its parent.
    parent->updateTransform();
    for (const Sprite* s : {parent, child}) {
        const Corners pos = positionsOf(s->getQuad());
        EXPECT_TRUE(cornersNear(pos, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    }

    // Shown again, the child's quad follows the parent's transform.
    parent->setVisible(true);
    // The same call undoes the collapse. The child's centre is at 12 + 5 = 17 on both axes, and
    // half its size of 16 either way gives 9 and 25.
    parent->updateTransform();
    // Parent's lower-left corner at (12, 12); the child's centre at (5, 5) in it.
    EXPECT_TRUE(cornersNear(positionsOf(child->getQuad()), {{9, 9}, {25, 9}, {9, 25}, {25, 25}}));
}

TEST_F(SpriteTest, BatchedSpriteKeepsItsTextureAndTakesOnlySprites) {
    Texture2D* tex = texture(64, 64);
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    Sprite* sprite = Sprite::createWithTexture(tex);
    batch->addChild(sprite);

    // All quads of a batch are drawn from the atlas texture, so another texture is refused and the
    // sprite keeps the one it had.
    sprite->setTexture(texture(8, 8));
    EXPECT_EQ(sprite->getTexture(), tex);

    Node* plain = Node::create();
    testing::internal::CaptureStdout();
    sprite->addChild(plain);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Sprite::addChild"), std::string::npos) << out;
    // The refused node must leave no trace on either side: no child in the sprite and no parent in
    // the node.
    EXPECT_EQ(sprite->getChildrenCount(), 0);
    EXPECT_EQ(plain->getParent(), nullptr);

    // A sprite child joins the atlas; removing it takes it out again.
    Sprite* child = Sprite::createWithTexture(tex);
    sprite->addChild(child);
    EXPECT_EQ(child->getBatchNode(), batch);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    sprite->removeChild(child, true);
    // The child is still readable after its removal, because the autorelease pool keeps the
    // reference from its creation until the pool is cleared.
    EXPECT_EQ(child->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(child->getAtlasIndex(), -1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
}

TEST_F(SpriteTest, LeavingTheBatchRestoresTheUntransformedQuad) {
    Texture2D* tex = texture(64, 64);
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(tex, Rect(0, 0, 30, 40), false, Vec2(2, -3), Size(40, 50));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    sprite->setPosition(Vec2(300, 300));
    batch->addChild(sprite);
    // Writes batch coordinates around (300, 300) into the sprite's quad, so the checks below fail
    // if leaving the batch does not rebuild it.
    sprite->updateTransform();

    sprite->setBatchNode(nullptr);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(sprite->getAtlasIndex(), -1);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    EXPECT_FALSE(sprite->isDirty());
    // The trim offset is back in place, (40 - 30) / 2 + 2 = 7 and (50 - 40) / 2 - 3 = 2, with
    // nothing left of the sprite's position.
    EXPECT_TRUE(cornersNear(positionsOf(sprite->getQuad()), {{7, 2}, {37, 2}, {7, 42}, {37, 42}}));
}

TEST_F(SpriteTest, ChildReorderInABatchMarksTheChainAndTheBatch) {
    Texture2D* tex = texture(64, 64);
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    Sprite* top = Sprite::createWithTexture(tex);
    Sprite* middle = Sprite::createWithTexture(tex);
    Sprite* low = Sprite::createWithTexture(tex);
    Sprite* high = Sprite::createWithTexture(tex);
    batch->addChild(top);
    top->addChild(middle);
    middle->addChild(low, 1);
    middle->addChild(high, 2);
    // Settles the order left by the additions, from the top down, so that the reorder below is the
    // one change still waiting to be sorted.
    batch->sortAllChildren();
    top->sortAllChildren();
    middle->sortAllChildren();

    // Raises low from z 1 to z 3, above high at 2. The call leaves the sorting to the batch's next
    // visit.
    middle->reorderChild(low, 3);
    batch->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    // After the batch's sort the higher z comes last in the atlas as well.
    EXPECT_EQ(middle->getChildren().at(0), high);
    EXPECT_EQ(middle->getChildren().at(1), low);
    EXPECT_LT(high->getAtlasIndex(), low->getAtlasIndex());
}

// --- drawing ----------------------------------------------------------------------------------

// A 2 x 2 texture with a different colour per texel: red top-left, green
// top-right, blue bottom-left, white bottom-right.
std::vector<Color4B> quadrantTexels() {
    return {kRed, kGreen, kBlue, kWhite};
}

TEST_F(SpriteTest, DrawnPixelsFollowTheTextureCoordinates) {
    struct Case {
        const char* name;
        bool rotated, flipX;
        Color4B bottomLeft, bottomRight, topLeft, topRight;
    };
    const Case cases[] = {
        {"plain", false, false, kBlue, kWhite, kRed, kGreen},
        {"flipped x", false, true, kWhite, kBlue, kGreen, kRed},
        // Stored turned clockwise, so shown turned back: the stored top-left
        // texel is the bottom-left of the picture.
        {"rotated", true, false, kRed, kBlue, kGreen, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one target, so without the clear the sprite of the case before could
        // satisfy the checks for this one.
        glClear(GL_COLOR_BUFFER_BIT);
        Sprite* sprite =
            Sprite::createWithTexture(texture(2, 2, quadrantTexels()), Rect(0, 0, 2, 2), c.rotated);
        sprite->setFlippedX(c.flipX);
        // Each texel of the 2 x 2 image becomes a 16 x 16 block. Centred at (32, 32), the sprite
        // covers 16 to 48, so probes at 20 and 44 fall inside the four blocks and those at 10 and
        // 50 miss the sprite.
        sprite->setContentSize(Size(32, 32));
        sprite->setPosition(Vec2(32, 32));
        draw(sprite);
        EXPECT_TRUE(rendertest::pixelIs(20, 20, c.bottomLeft));
        EXPECT_TRUE(rendertest::pixelIs(44, 20, c.bottomRight));
        EXPECT_TRUE(rendertest::pixelIs(20, 44, c.topLeft));
        EXPECT_TRUE(rendertest::pixelIs(44, 44, c.topRight));
        EXPECT_TRUE(rendertest::pixelIs(10, 10, kBlack));
        EXPECT_TRUE(rendertest::pixelIs(50, 50, kBlack));
    }
}

TEST_F(SpriteTest, DrawnSliceNineKeepsItsBorderWidth) {
    // 8 x 8 texels: a red ring two texels wide around green.
    std::vector<Color4B> texels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Two texels on each side of 8 are a quarter of the width, which is what the 0.25
            // borders of the centre rectangle below refer to.
            const bool border = x < 2 || x >= 6 || y < 2 || y >= 6;
            texels.push_back(border ? kRed : kGreen);
        }
    }
    Sprite* sprite = Sprite::createWithTexture(texture(8, 8, texels));
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    sprite->setContentSize(Size(48, 40));
    // With the anchor at the corner, the sprite covers pixels 8 to 55 across and 8 to 47 up, so
    // the expected border pixels can be counted straight from its position.
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(8, 8));
    draw(sprite);

    // The border stays two pixels wide on every side; the centre fills the rest.
    struct Probe {
        int x, y;
        Color4B colour;
    };
    // The probes come in pairs on both sides of each colour change. Across, red ends at 9, green
    // runs from 10 to 53 and red returns at 54 and 55; pixel 56 is the first one outside.
    const Probe probes[] = {
        {8, 30, kRed},    {9, 30, kRed},    {10, 30, kGreen}, {53, 30, kGreen}, {54, 30, kRed},
        {55, 30, kRed},   {56, 30, kBlack}, {30, 8, kRed},    {30, 9, kRed},    {30, 10, kGreen},
        {30, 45, kGreen}, {30, 46, kRed},   {30, 47, kRed},   {30, 48, kBlack}, {7, 7, kBlack},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(rendertest::pixelIs(p.x, p.y, p.colour));
    }
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // Nine pieces of two triangles make 54, so the count is of vertices as drawn through the
    // indices, not of the 16 stored ones.
    EXPECT_EQ(renderer->getDrawnVertices(), 54u);
}

TEST_F(SpriteTest, DrawnPolygonShowsOnlyItsTriangle) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture(32, 32, {kGreen}), Rect(0, 0, 32, 32), false,
                                                        Vec2::ZERO, Size(32, 32));
    frame->setPolygonInfo(triangleMesh());
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(16, 16));
    draw(sprite);
    // The triangle's corners land at (16, 16), (48, 16) and (16, 48), so a point is inside while
    // its distances from the left and lower edges add up to less than 32. (40, 18) gives 24 + 2 =
    // 26 and is green; (44, 44) gives 56 and stays black.
    EXPECT_TRUE(rendertest::pixelIs(20, 20, kGreen));
    EXPECT_TRUE(rendertest::pixelIs(44, 44, kBlack));
    EXPECT_TRUE(rendertest::pixelIs(40, 18, kGreen));
    EXPECT_TRUE(rendertest::pixelIs(18, 40, kGreen));
    EXPECT_TRUE(rendertest::pixelIs(14, 20, kBlack));
}

// The whole frame: a running scene drawn by the director through the view's
// default camera, sprites sharing a texture merged into one draw call.
TEST_F(SpriteTest, DirectorFrameDrawsSpritesOfOneTextureInOneCall) {
    auto* view =
        testing_director::TestGLView::create(rendertest::kTargetSize, rendertest::kTargetSize, nullptr);
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    // Set after the view and the projection, so that the frame is drawn over the whole target
    // whatever those two calls did to the viewport.
    glViewport(0, 0, rendertest::kTargetSize, rendertest::kTargetSize);

    Texture2D* red = texture(2, 2, {kRed});
    Scene* scene = Scene::create();
    // At 8 x 8 points the sprites cover 4 to 12, 28 to 36 and 52 to 60 on both axes, so they do
    // not overlap and each leaves its own mark on the target.
    const Vec2 places[] = {Vec2(8, 8), Vec2(32, 32), Vec2(56, 56)};
    for (const Vec2& p : places) {
        Sprite* sprite = Sprite::createWithTexture(red);
        sprite->setContentSize(Size(8, 8));
        sprite->setPosition(p);
        scene->addChild(sprite);
    }
    // Far outside the view: culled, so it adds nothing.
    Sprite* away = Sprite::createWithTexture(red);
    away->setPosition(Vec2(500, 500));
    scene->addChild(away);

    director->runWithScene(scene);
    // Running the scene hands it to the director; this call then draws the one frame that is
    // measured.
    director->drawScene();

    for (const Vec2& p : places) {
        EXPECT_TRUE(rendertest::pixelIs(int(p.x), int(p.y), kRed));
    }
    EXPECT_TRUE(rendertest::pixelIs(20, 44, kBlack));
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    // Three visible sprites of six indices each make 18; had the distant one been drawn as well,
    // the count would be 24.
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
}

} // namespace
} // namespace engine
