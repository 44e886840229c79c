/*
 * Exercises the sprite frame cache end to end: a test writes small PNGs and frame lists into the
 * fixture's resource tree, loads a list through the cache, then looks frames up by name and checks
 * their geometry, texture and lifetime. The helpers below build the dictionaries that the fixture
 * writes out as lists, so a test states only the values it cares about. Textures are usually
 * written before the list is loaded, because a list loaded without its texture counts as loaded
 * and adds no frames. Tests that read reference counts must first drain the autorelease pool, or
 * its pending releases would distort the numbers.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteFrame.h"

#include "tests/engine/scene/SpriteSheetTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

namespace engine {
namespace {

using sheettest::dict;
using sheettest::list;

// A sheet root: "frames" and, unless format is negative, "metadata" with the
// format, the texture file name and any extra keys.
ValueMap sheet(int format, const ValueMap& frames, const std::string& textureFileName,
               const ValueMap& extraMetadata = ValueMap()) {
    ValueMap root{{"frames", Value(frames)}};
    // A negative format drops the whole metadata dictionary, so the texture name and the extra
    // keys are ignored too.
    if (format >= 0) {
        // The extras are copied first, so a "format" or "textureFileName" among them is
        // overwritten by the arguments.
        ValueMap metadata = extraMetadata;
        metadata["format"] = Value(format);
        metadata["textureFileName"] = Value(textureFileName);
        root["metadata"] = Value(metadata);
    }
    return root;
}

// Builds an untrimmed format 0 entry: both offsets are zero and the original size equals the frame
// size. The int conversion cuts off fractions, so a width of 6.5 would give an original width of
// 6.
ValueMap format0Frame(float x, float y, float w, float h) {
    return dict({{"x", Value(x)},
                 {"y", Value(y)},
                 {"width", Value(w)},
                 {"height", Value(h)},
                 {"offsetX", Value(0.0f)},
                 {"offsetY", Value(0.0f)},
                 {"originalWidth", Value(int(w))},
                 {"originalHeight", Value(int(h))}});
}

// Builds a format 3 entry whose sprite and source sizes stay fixed at 8 x 8. Format 3 takes only
// the origin from the rect, so changing the size inside that string does not resize the frame.
// Callers overwrite or add keys on the returned map when they need another source size or a mesh.
ValueMap format3Frame(const std::string& rect, const ValueVector& aliases) {
    return dict({{"spriteSize", Value("{8,8}")},
                 {"spriteOffset", Value("{0,0}")},
                 {"spriteSourceSize", Value("{8,8}")},
                 {"textureRect", Value(rect)},
                 {"textureRotated", Value(false)},
                 {"aliases", Value(aliases)}});
}

// Adds the cache under test to the sheet fixture, which provides the file writers, the director
// and the texture cache used below.
class SpriteFrameCacheTest : public sheettest::SheetFixture {
protected:
    void SetUp() override {
        sheettest::SheetFixture::SetUp();
        // A fatal assertion or a skip in the base SetUp returns only from that function, so it has
        // to be checked here before going on with a half-built fixture.
        if (HasFatalFailure() || IsSkipped()) return;
        cache = SpriteFrameCache::getInstance();
        ASSERT_NE(cache, nullptr);
    }

    // Frames are made autoreleased: end the "frame" before counting references.
    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Points at the singleton and is not retained here. A test that destroys the instance must
    // fetch it again before the next use.
    SpriteFrameCache* cache = nullptr;
};

// Runs one table of cases through the same cache. Every case gets its own list and frame name,
// because a repeated list would not load again and a repeated frame name would keep its first
// definition.
TEST_F(SpriteFrameCacheTest, EachFormatBuildsItsFrames) {
    struct Expected {
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    struct Case {
        const char* what;
        int format; // negative: no "metadata"
        ValueMap frame;
        Expected expected;
    };
    // The first case mixes floats, integers and strings, so numbers must be read whatever type the
    // list holds, and an original width of -80 must come out as 80. In the rotated cases the
    // expected rect keeps the width and height as written; only the flag tells that the picture is
    // turned.
    const Case cases[] = {
        {"format 0 takes absolute original sizes",
         0,
         dict({{"x", Value(1.5f)},
               {"y", Value("2")},
               {"width", Value(3)},
               {"height", Value(4)},
               {"offsetX", Value(0.5f)},
               {"offsetY", Value(-1)},
               {"originalWidth", Value(-80)},
               {"originalHeight", Value("6")}}),
         {Rect(1.5f, 2, 3, 4), false, Vec2(0.5f, -1), Size(80, 6)}},
        {"no metadata reads as format 0",
         -1,
         format0Frame(4, 5, 6, 7),
         {Rect(4, 5, 6, 7), false, Vec2::ZERO, Size(6, 7)}},
        {"format 1 is never rotated",
         1,
         dict({{"frame", Value("{{1,2},{3,4}}")},
               {"offset", Value("{1,-1}")},
               {"sourceSize", Value("{5,6}")},
               {"rotated", Value(true)}}),
         {Rect(1, 2, 3, 4), false, Vec2(1, -1), Size(5, 6)}},
        {"format 2 reads the rotated flag",
         2,
         dict({{"frame", Value("{{10,20},{30,40}}")},
               {"offset", Value("{0.5,0}")},
               {"sourceSize", Value("{32,44}")},
               {"rotated", Value(true)}}),
         {Rect(10, 20, 30, 40), true, Vec2(0.5f, 0), Size(32, 44)}},
        {"format 2 with malformed geometry strings reads zero",
         2,
         dict({{"frame", Value("{{1,2},{3}}")}, {"offset", Value("{1,2,3}")}, {"sourceSize", Value("")}}),
         {Rect::ZERO, false, Vec2::ZERO, Size::ZERO}},
        {"format 3 takes the origin of textureRect and the size of spriteSize",
         3,
         dict({{"spriteSize", Value("{3,4}")},
               {"spriteOffset", Value("{1,1}")},
               {"spriteSourceSize", Value("{5,6}")},
               {"textureRect", Value("{{7,8},{99,99}}")},
               {"textureRotated", Value(true)},
               {"aliases", Value(ValueVector())}}),
         {Rect(7, 8, 3, 4), true, Vec2(1, 1), Size(5, 6)}},
    };

    writePng("sheets/atlas.png", 64, 64);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string plist = "sheets/s" + std::to_string(index) + ".plist";
        const std::string frameName = "frame" + std::to_string(index) + ".png";
        // The index moves on right after the names are made, so later lines use index - 1 for the
        // current case: the second case has list s1.plist and texture s1.png.
        ++index;
        // Without metadata the texture is the list's own name with ".png".
        if (c.format < 0) writePng("sheets/s" + std::to_string(index - 1) + ".png", 64, 64);
        // The texture is named without a directory and is looked up beside the list, which is why
        // the key checked below starts with "sheets/".
        writePlist(plist, sheet(c.format, dict({{frameName, Value(c.frame)}}), "atlas.png"));

        cache->addSpriteFramesWithFile(plist);
        SpriteFrame* frame = cache->getSpriteFrameByName(frameName);
        // Stops the whole test, not just this case, since the lines after it dereference the
        // frame.
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getRectInPixels(), c.expected.rect);
        EXPECT_EQ(frame->isRotated(), c.expected.rotated);
        EXPECT_EQ(frame->getOffsetInPixels(), c.expected.offset);
        EXPECT_EQ(frame->getOriginalSizeInPixels(), c.expected.original);
        ASSERT_NE(frame->getTexture(), nullptr);
        const std::string textureName = c.format < 0 ? "s" + std::to_string(index - 1) + ".png" : "atlas.png";
        // Compares pointers: the frame must use the very texture the texture cache holds under
        // that key, not a second copy of it.
        EXPECT_EQ(frame->getTexture(), textureCache->getTextureForKey("sheets/" + textureName));
    }
}

// With a scale factor of 2 each pixel measure is halved: the 64 x 32 frame gives 32 x 16 points,
// the offset (2,4) gives (1,2) and the source size 66 x 34 gives 33 x 17.
TEST_F(SpriteFrameCacheTest, MeasuresInPointsFollowTheContentScaleFactor) {
    director->setContentScaleFactor(2.0f);
    writePng("hd.png", 128, 64);
    writePlist("hd.plist", sheet(2,
                                 dict({{"f.png", Value(dict({{"frame", Value("{{0,0},{64,32}}")},
                                                             {"offset", Value("{2,4}")},
                                                             {"sourceSize", Value("{66,34}")}}))}}),
                                 "hd.png"));
    cache->addSpriteFramesWithFile("hd.plist");
    SpriteFrame* frame = cache->getSpriteFrameByName("f.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getRect(), Rect(0, 0, 32, 16));
    EXPECT_EQ(frame->getOffset(), Vec2(1, 2));
    EXPECT_EQ(frame->getOriginalSize(), Size(33, 17));
}

// Checks that an alias leads to the same object as the frame's real name, and that it stops
// resolving once that frame is gone.
TEST_F(SpriteFrameCacheTest, AliasesResolveUntilTheirFrameIsRemoved) {
    writePng("a.png");
    writePlist("a.plist",
               sheet(3,
                     dict({{"ball.png", Value(format3Frame("{{0,0},{8,8}}", list({"b", "sphere"})))},
                           {"star.png", Value(format3Frame("{{8,0},{8,8}}", list({})))}}),
                     "a.png"));
    cache->addSpriteFramesWithFile("a.plist");
    SpriteFrame* ball = cache->getSpriteFrameByName("ball.png");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(cache->getSpriteFrameByName("b"), ball);
    EXPECT_EQ(cache->getSpriteFrameByName("sphere"), ball);
    EXPECT_NE(cache->getSpriteFrameByName("star.png"), nullptr);
    // An unknown name gives null, neither a placeholder nor a failure.
    EXPECT_EQ(cache->getSpriteFrameByName("unknown"), nullptr);

    cache->removeSpriteFramesFromFile("a.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("ball.png"), nullptr);
    // Only the list was removed and the aliases were not mentioned, so the lookup through "b" must
    // not bring back the removed frame.
    EXPECT_EQ(cache->getSpriteFrameByName("b"), nullptr);
}

TEST_F(SpriteFrameCacheTest, ASheetLoadsOnceUntilRemovedAndTheFirstDefinitionOfANameWins) {
    writePng("one.png");
    writePng("two.png");
    writePlist("one.plist", sheet(0, dict({{"shared.png", Value(format0Frame(1, 1, 4, 4))}}), "one.png"));
    writePlist("two.plist", sheet(0,
                                  dict({{"shared.png", Value(format0Frame(9, 9, 2, 2))},
                                        {"own.png", Value(format0Frame(0, 0, 2, 2))}}),
                                  "two.png"));

    cache->addSpriteFramesWithFile("one.plist");
    // Ends the autoreleased reference, which leaves the cache as the frame's holder before the
    // counting starts.
    drainPool();
    SpriteFrame* first = cache->getSpriteFrameByName("shared.png");
    ASSERT_NE(first, nullptr);
    // Keeps the frame alive after the cache lets go of it. Without this the count below would be
    // read from a dead object, and the reloaded frame could land at the same address and look like
    // the old one.
    first->retain();

    // A second load of the same list changes nothing.
    cache->addSpriteFramesWithFile("one.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("shared.png"), first);

    cache->addSpriteFramesWithFile("two.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("shared.png"), first);
    // The rect is still the one from one.plist; the (9,9,2,2) that two.plist gives for the same
    // name was not taken over.
    EXPECT_EQ(first->getRectInPixels(), Rect(1, 1, 4, 4));
    EXPECT_NE(cache->getSpriteFrameByName("own.png"), nullptr);

    // Removing the list drops its frames (also the name two.plist shared) and
    // forgets it, so that it loads again.
    cache->removeSpriteFramesFromFile("one.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("shared.png"), nullptr);
    // The one remaining reference is the test's own retain, so the cache kept none.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    cache->addSpriteFramesWithFile("one.plist");
    SpriteFrame* again = cache->getSpriteFrameByName("shared.png");
    ASSERT_NE(again, nullptr);
    // Both objects are alive at this point, so different addresses prove that a new frame was
    // built.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->getRectInPixels(), Rect(1, 1, 4, 4));
    first->release();
}

TEST_F(SpriteFrameCacheTest, TextureNameComesFromTheListWhenTheMetadataHasNone) {
    writePng("ui/buttons.png", 16, 16);
    writePlist("ui/buttons.plist", sheet(0, dict({{"ok.png", Value(format0Frame(0, 0, 8, 8))}}), ""));
    cache->addSpriteFramesWithFile("ui/buttons.plist");
    SpriteFrame* frame = cache->getSpriteFrameByName("ok.png");
    ASSERT_NE(frame, nullptr);
    // The expected key is the list's path with its extension replaced by ".png" and its directory
    // kept.
    EXPECT_EQ(frame->getTexture(), textureCache->getTextureForKey("ui/buttons.png"));
}

// The caller's path wins over the name in the metadata. No file "ignored.png" is written, so a
// load that used the metadata name would find no texture. The given path also lies in another
// directory than the list.
TEST_F(SpriteFrameCacheTest, CallerNamedTextureFormLoadsTheGivenTexture) {
    writePng("other/tex.png", 16, 16);
    writePlist("named.plist", sheet(0, dict({{"n.png", Value(format0Frame(0, 0, 8, 8))}}), "ignored.png"));
    cache->addSpriteFramesWithFile("named.plist", "other/tex.png");
    SpriteFrame* frame = cache->getSpriteFrameByName("n.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture(), textureCache->getTextureForKey("other/tex.png"));
}

TEST_F(SpriteFrameCacheTest, SheetPixelFormatAppliesToItsTextureOnly) {
    // Remembers the global default so that the end of the test can show that loading a sheet with
    // its own pixel format left it unchanged.
    const Texture2D::PixelFormat before = Texture2D::getDefaultAlphaPixelFormat();
    writePng("p.png", 8, 8, [](int, int) { return 0xff000080u; });
    writePlist("p.plist", sheet(0, dict({{"p1.png", Value(format0Frame(0, 0, 8, 8))}}), "p.png",
                                dict({{"pixelFormat", Value("RGBA4444")}})));
    cache->addSpriteFramesWithFile("p.plist");
    SpriteFrame* frame = cache->getSpriteFrameByName("p1.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTexture()->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), before);
}

// Follows one triangle through the mesh path: vertices are pairs of x and y measured from the top
// of the untrimmed image, UVs are pixels in the sheet, and triangles are indices into the vertex
// list.
TEST_F(SpriteFrameCacheTest, Format3MeshIsBuiltInPointsFromTheUntrimmedImage) {
    ValueMap frame = format3Frame("{{0,0},{10,10}}", list({}));
    // Makes the untrimmed image 10 x 10 while the sprite size stays 8 x 8, so a mesh placed by the
    // trimmed size would give different positions.
    frame["spriteSourceSize"] = Value("{10,10}");
    frame["vertices"] = Value("0 0 10 0 10 10");
    frame["verticesUV"] = Value("0 0 32 0 32 16");
    frame["triangles"] = Value("0 1 2");
    frame["anchor"] = Value("{0.25,0.5}");
    writePng("m.png", 64, 32);
    // The mesh needs the sheet size from the metadata to turn UV pixels into fractions; an entry
    // with a mesh is skipped when that size is missing.
    writePlist("m.plist",
               sheet(3, dict({{"mesh.png", Value(frame)}}), "m.png", dict({{"size", Value("{64,32}")}})));

    cache->addSpriteFramesWithFile("m.plist");
    SpriteFrame* sprite = cache->getSpriteFrameByName("mesh.png");
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->hasPolygonInfo());
    const PolygonInfo& info = sprite->getPolygonInfo();
    ASSERT_EQ(info.triangles.vertCount, 3);
    ASSERT_EQ(info.triangles.indexCount, 3);
    // The y axis is flipped within the height of 10, so (0,0) becomes (0,10) and (10,10) becomes
    // (10,0).
    const Vec2 positions[] = {{0, 10}, {10, 10}, {10, 0}};
    // UVs are divided by the sheet size 64 x 32: the pixel (32,16) becomes (0.5,0.5). Unlike the
    // positions, they are not flipped.
    const Tex2F uvs[] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.triangles.verts[i].vertices, Vec3(positions[i].x, positions[i].y, 0)) << i;
        EXPECT_FLOAT_EQ(info.triangles.verts[i].texCoords.u, uvs[i].u) << i;
        EXPECT_FLOAT_EQ(info.triangles.verts[i].texCoords.v, uvs[i].v) << i;
        EXPECT_EQ(info.triangles.verts[i].colors, Color4B(255, 255, 255, 255));
        EXPECT_EQ(info.triangles.indices[i], i);
    }
    EXPECT_EQ(info.rect, Rect(0, 0, 10, 10));
    EXPECT_TRUE(sprite->hasAnchorPoint());
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.25f, 0.5f));
}

// Each single space ends an item, so two spaces in a row enclose an empty item that reads as 0: "1
// 2" gives 1, 0, 2. Text that does not start with a number, such as "x7", also reads as 0, and an
// empty text still gives one 0.
TEST_F(SpriteFrameCacheTest, IntegerListsSplitAtEverySpace) {
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"0 0 10 0", {0, 0, 10, 0}}, {"5", {5}}, {"1  2", {1, 0, 2}}, {"", {0}}, {"-3 x7 8", {-3, 0, 8}},
    };
    for (const auto& c : cases) {
        // Filled with more values than any case yields, so the parser must replace the old
        // contents and shrink the vector, not append or overwrite only the front.
        std::vector<int> got{42, 42, 42, 42, 42, 42};
        cache->parseIntegerList(c.text, got);
        EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
    }
}

// Puts one broken entry beside one good entry in every sheet. The good one must load and the
// broken one must be absent, so a bad entry may neither stop the loop nor leave a partly built
// frame behind.
TEST_F(SpriteFrameCacheTest, MalformedEntriesAreSkippedAndTheRestOfTheSheetLoads) {
    // Starts from a valid format 3 entry and adds the three mesh lists, so the mesh data or the
    // sheet size is the only thing wrong with it.
    auto meshFrame = [](const char* vertices, const char* uv, const char* triangles) {
        ValueMap frame = format3Frame("{{0,0},{8,8}}", list({}));
        frame["vertices"] = Value(vertices);
        frame["verticesUV"] = Value(uv);
        frame["triangles"] = Value(triangles);
        return Value(frame);
    };
    const ValueMap size = dict({{"size", Value("{64,64}")}});
    struct Case {
        const char* what;
        int format;
        Value bad;
        ValueMap metadata;
    };
    // Three vertices allow the indices 0 to 2, so "0 1 3" is one too far. The UV case has four
    // numbers for six vertex numbers. A sheet size with a zero side is refused just like a missing
    // one, as UVs are divided by it.
    const Case cases[] = {
        {"UV list shorter than the vertex list", 3, meshFrame("0 0 8 0 8 8", "0 0 8 0", "0 1 2"), size},
        {"index beyond the vertex count", 3, meshFrame("0 0 8 0 8 8", "0 0 8 0 8 8", "0 1 3"), size},
        {"negative index", 3, meshFrame("0 0 8 0 8 8", "0 0 8 0 8 8", "0 -1 2"), size},
        {"a mesh in a sheet without size", 3, meshFrame("0 0 8 0 8 8", "0 0 8 0 8 8", "0 1 2"), ValueMap()},
        {"a mesh in a sheet of size zero", 3, meshFrame("0 0 8 0 8 8", "0 0 8 0 8 8", "0 1 2"),
         dict({{"size", Value("{0,64}")}})},
        {"an entry that is not a dictionary", 2, Value("frame"), ValueMap()},
        {"an entry that is a list", 0, Value(list({1, 2})), ValueMap()},
    };
    writePng("bad.png");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++index;
        const std::string plist = "bad" + std::to_string(index) + ".plist";
        const std::string good = "good" + std::to_string(index) + ".png";
        const std::string bad = "bad" + std::to_string(index) + ".png";
        // The good entry has to suit the sheet's format. The format 3 one carries no mesh, so it
        // loads even in the sheets without a usable size, and the format 2 one shows that offset
        // and source size may be left out.
        const ValueMap goodFrame = c.format == 3   ? format3Frame("{{0,0},{8,8}}", list({}))
                                   : c.format == 2 ? dict({{"frame", Value("{{0,0},{8,8}}")}})
                                                   : format0Frame(0, 0, 8, 8);
        writePlist(plist,
                   sheet(c.format, dict({{good, Value(goodFrame)}, {bad, c.bad}}), "bad.png", c.metadata));
        cache->addSpriteFramesWithFile(plist);
        EXPECT_NE(cache->getSpriteFrameByName(good), nullptr);
        EXPECT_EQ(cache->getSpriteFrameByName(bad), nullptr);
    }
}

TEST_F(SpriteFrameCacheTest, MalformedSheetsAddNothing) {
    // These textures exist so that a missing image cannot be the reason why a sheet adds nothing;
    // the refusal must come from the sheet itself.
    writePng("w.png");
    writePng("md.png");
    writePng("sheets/noext.png");
    writePng("outside.png");
    // All cases share this one valid frame name. No case may add it, or the lookups of the later
    // cases would find it as well.
    const ValueMap frames = dict({{"x.png", Value(format0Frame(0, 0, 8, 8))}});
    struct Case {
        const char* what;
        std::string plist;
        ValueMap root;
    };
    const Case cases[] = {
        {"unknown format", "f7.plist", sheet(7, frames, "w.png")},
        {"negative format", "fm1.plist",
         [&] {
             ValueMap root = sheet(0, frames, "w.png");
             root["metadata"].asValueMap()["format"] = Value(-1);
             return root;
         }()},
        {"metadata that is not a dictionary", "md.plist",
         dict({{"frames", Value(frames)}, {"metadata", Value("format 0")}})},
        {"frames that are not a dictionary", "fr.plist",
         dict({{"frames", Value(list({1}))},
               {"metadata", Value(dict({{"textureFileName", Value("w.png")}}))}})},
        {"absolute texture path", "abs.plist", sheet(0, frames, tree.resources() + "w.png")},
        {"texture path climbing out", "sheets/up.plist", sheet(0, frames, "../outside.png")},
        {"texture path climbing out midway", "sheets/mid.plist", sheet(0, frames, "a/../../outside.png")},
        {"list name without extension and no texture name", "sheets/noext", sheet(0, frames, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePlist(c.plist, c.root);
        // The two climbing paths both lead from "sheets/" to outside.png, which exists:
        // "a/../../outside.png" first steps back out of "a" and then out of "sheets".
        cache->addSpriteFramesWithFile(c.plist);
        EXPECT_EQ(cache->getSpriteFrameByName("x.png"), nullptr);
    }
    // A name with ".." inside a file name is not a climb.
    writePng("sheets/v..2.png");
    writePlist("sheets/dots.plist", sheet(0, frames, "v..2.png"));
    cache->addSpriteFramesWithFile("sheets/dots.plist");
    // This also shows that the shared frame entry itself is loadable, so the null results above
    // came from the sheets.
    EXPECT_NE(cache->getSpriteFrameByName("x.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, MissingListOrTextureAddsNothing) {
    // No assertion follows directly; the call only has to return normally, and the rest of the
    // test shows that the cache still works.
    cache->addSpriteFramesWithFile("absent.plist");
    writePlist("notex.plist", sheet(0, dict({{"t.png", Value(format0Frame(0, 0, 8, 8))}}), "absent.png"));
    cache->addSpriteFramesWithFile("notex.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("t.png"), nullptr);

    // The texture appears later, but the list counts as loaded.
    writePng("absent.png");
    cache->addSpriteFramesWithFile("notex.plist");
    EXPECT_EQ(cache->getSpriteFrameByName("t.png"), nullptr);

    // Removing a list that is not there does nothing.
    cache->removeSpriteFramesFromFile("absent.plist");
}

TEST_F(SpriteFrameCacheTest, NinePatchFramesRecordTheirCapInsetsOnTheTexture) {
    // Two 12 x 10 pictures side by side; each has a border whose top marks
    // run over x 3 to 8 and left marks over y 2 to 6.
    auto pixel = [](int x, int y) -> uint32_t {
        // Maps both pictures onto the same columns: x 15 in the second one is column 3, just like
        // x 3 in the first.
        const int lx = x % 12;
        // The top row is tested first, so the corner pixel at (0,0) belongs to it and stays
        // unmarked.
        if (y == 0) return (lx >= 3 && lx < 9) ? 0x000000ffu : 0;
        if (lx == 0) return (y >= 2 && y < 7) ? 0x000000ffu : 0;
        return 0x808080ffu;
    };
    writePng("np.png", 24, 10, pixel);
    writePlist("np.plist", sheet(1,
                                 dict({{"panel.9.png", Value(dict({{"frame", Value("{{0,0},{12,10}}")}}))},
                                       {".9.png", Value(dict({{"frame", Value("{{12,0},{12,10}}")}}))}}),
                                 "np.png"));
    cache->addSpriteFramesWithFile("np.plist");

    SpriteFrame* panel = cache->getSpriteFrameByName("panel.9.png");
    SpriteFrame* bare = cache->getSpriteFrameByName(".9.png");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(bare, nullptr);
    Texture2D* texture = panel->getTexture();
    ASSERT_TRUE(texture->isContain9PatchInfo());
    // Columns 3 to 8 make a width of 6 and rows 2 to 6 a height of 5, with the origin at the first
    // marked pixel of each side.
    EXPECT_EQ(texture->getSpriteFrameCapInset(panel), Rect(3, 2, 6, 5));
    // The frame whose whole name is ".9.png" is not a nine-patch frame.
    EXPECT_EQ(texture->getSpriteFrameCapInset(bare), Rect::ZERO);

    // A frame that dies takes its entry with it: a frame made later at the
    // same address must not inherit the insets. Only the address is used.
    texture->retain();
    const std::uintptr_t panelAddress = reinterpret_cast<std::uintptr_t>(panel);
    cache->removeSpriteFramesFromFile("np.plist");
    // The pool has not been drained since the load, so it would still keep the removed frames
    // alive.
    drainPool();
    EXPECT_EQ(texture->getSpriteFrameCapInset(reinterpret_cast<SpriteFrame*>(panelAddress)), Rect::ZERO);
    texture->release();
}

TEST_F(SpriteFrameCacheTest, DestroyingTheCacheReleasesItsFrames) {
    writePng("d.png");
    writePlist("d.plist", sheet(0, dict({{"d.png", Value(format0Frame(0, 0, 8, 8))}}), "d.png"));
    cache->addSpriteFramesWithFile("d.plist");
    drainPool();
    SpriteFrame* frame = cache->getSpriteFrameByName("d.png");
    ASSERT_NE(frame, nullptr);
    frame->retain();
    // One reference belongs to the cache and one to the test; the pool's share ended with the
    // drain above.
    EXPECT_EQ(frame->getReferenceCount(), 2u);
    SpriteFrameCache::destroyInstance();
    EXPECT_EQ(frame->getReferenceCount(), 1u);
    frame->release();

    // A new cache starts empty and loads the list again.
    cache = SpriteFrameCache::getInstance();
    EXPECT_EQ(cache->getSpriteFrameByName("d.png"), nullptr);
    cache->addSpriteFramesWithFile("d.plist");
    EXPECT_NE(cache->getSpriteFrameByName("d.png"), nullptr);
}

#ifdef DEMO_ASSETS_DIR
// The four sheets the build packs from the demo's drawings: one per layout,
// the same drawings in each under the prefix "fN/".
TEST_F(SpriteFrameCacheTest, DemoSheetsOfEveryFormatDescribeTheSameFrames) {
    const std::string dir = DEMO_ASSETS_DIR;
    for (int format = 0; format < 4; ++format) {
        const std::string plist = dir + "/demo-f" + std::to_string(format) + ".plist";
        if (!testsupport::ScratchTree::exists(plist)) {
            // Skipping keeps the test from failing where the sheets were not built; one missing
            // format is enough to skip it all.
            GTEST_SKIP() << "the build made no demo sheets in " << dir;
        }
        cache->addSpriteFramesWithFile(plist);
    }

    std::vector<std::string> drawings = {"ball", "star", "tile-1", "tile-2"};
    for (int i = 1; i <= 8; ++i) {
        drawings.push_back("spinner-0" + std::to_string(i));
    }
    // Each of the twelve drawings is looked up in all four sheets. The format 0 frame becomes the
    // reference, and the other three must agree with it on size, offset and original size. Origins
    // are not compared, since each sheet may pack its pictures elsewhere.
    for (const std::string& drawing : drawings) {
        SCOPED_TRACE(drawing);
        const bool tile = drawing.compare(0, 5, "tile-") == 0;
        SpriteFrame* reference = nullptr;
        for (int format = 0; format < 4; ++format) {
            SCOPED_TRACE(format);
            SpriteFrame* frame =
                cache->getSpriteFrameByName("f" + std::to_string(format) + "/" + drawing + ".png");
            ASSERT_NE(frame, nullptr);
            // Only the layouts that can say so store pictures turned: those
            // taller than wide (the tiles are), except the one with a mesh.
            const Size& size = frame->getRectInPixels().size;
            const bool meshed = frame->hasPolygonInfo();
            EXPECT_EQ(frame->isRotated(), format >= 2 && size.height > size.width && !meshed);
            // Pins down that the tiles really are stored turned in formats 2 and 3; the general
            // check above would also pass if no drawing were taller than wide.
            if (tile) {
                EXPECT_EQ(frame->isRotated(), format >= 2);
            }

            Texture2D* texture = frame->getTexture();
            ASSERT_NE(texture, nullptr);
            const Rect& r = frame->getRectInPixels();
            // The rect keeps the upright size, but a turned picture lies on its side in the
            // texture, so the sides swap for the bounds check: a 30 x 40 frame takes up 40 x 30
            // pixels.
            const float storedWidth = frame->isRotated() ? r.size.height : r.size.width;
            const float storedHeight = frame->isRotated() ? r.size.width : r.size.height;
            EXPECT_GE(r.origin.x, 0.0f);
            EXPECT_GE(r.origin.y, 0.0f);
            EXPECT_LE(r.origin.x + storedWidth, float(texture->getPixelsWide()));
            EXPECT_LE(r.origin.y + storedHeight, float(texture->getPixelsHigh()));
            // Trimmed: smaller than the drawing, but never bigger.
            EXPECT_LE(r.size.width, frame->getOriginalSizeInPixels().width);
            EXPECT_LE(r.size.height, frame->getOriginalSizeInPixels().height);

            if (!reference) {
                reference = frame;
                continue;
            }
            EXPECT_EQ(frame->getRectInPixels().size, reference->getRectInPixels().size);
            EXPECT_EQ(frame->getOffsetInPixels(), reference->getOffsetInPixels());
            EXPECT_EQ(frame->getOriginalSizeInPixels(), reference->getOriginalSizeInPixels());
        }
    }

    // The ball is drawn off the centre of its canvas, so it is trimmed with an offset.
    SpriteFrame* ball = cache->getSpriteFrameByName("f0/ball.png");
    EXPECT_LT(ball->getRectInPixels().size.width, ball->getOriginalSizeInPixels().width);
    EXPECT_NE(ball->getOffsetInPixels(), Vec2::ZERO);

    // Aliases are stored with the sheet's prefix too, and they must give the same object as the
    // real name.
    EXPECT_EQ(cache->getSpriteFrameByName("f3/sphere.png"), cache->getSpriteFrameByName("f3/ball.png"));
    EXPECT_EQ(cache->getSpriteFrameByName("f3/spinner.png"),
              cache->getSpriteFrameByName("f3/spinner-01.png"));
    SpriteFrame* meshed = cache->getSpriteFrameByName("f3/ball.png");
    ASSERT_TRUE(meshed->hasPolygonInfo());
    const PolygonInfo& mesh = meshed->getPolygonInfo();
    EXPECT_EQ(mesh.triangles.vertCount, 8);
    // Eighteen indices are six triangles, the number needed to fill a simple outline of eight
    // corners.
    EXPECT_EQ(mesh.triangles.indexCount, 18);
    for (int i = 0; i < mesh.triangles.vertCount; ++i) {
        const V3F_C4B_T2F& v = mesh.triangles.verts[i];
        EXPECT_GE(v.texCoords.u, 0.0f);
        EXPECT_LE(v.texCoords.u, 1.0f);
        EXPECT_GE(v.texCoords.v, 0.0f);
        EXPECT_LE(v.texCoords.v, 1.0f);
        EXPECT_GE(v.vertices.x, 0.0f);
        // Mesh positions are in points within the untrimmed image, so the limit is the original
        // size in points, not the trimmed rect or the pixel size.
        EXPECT_LE(v.vertices.x, meshed->getOriginalSize().width);
        EXPECT_GE(v.vertices.y, 0.0f);
        EXPECT_LE(v.vertices.y, meshed->getOriginalSize().height);
    }
    EXPECT_FALSE(cache->getSpriteFrameByName("f2/ball.png")->hasPolygonInfo());
}
#endif

} // namespace
} // namespace engine
