// The skeleton runtime on its own: the atlas and skeleton readers, posing,
// skins, the animation state's tracks and listener, clipping.

#include "engine/skeleton/runtime/SkeletonClipping.h"
#include "tests/engine/skeleton/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace skeletontest {
namespace {

// --- atlas ----------------------------------------------------------------------------------------

TEST(SkeletonAtlasTest, PagesAndRegionsWithTheirTextureCoordinates) {
    skHooks_set(nullptr);
    // The first page sets different values for min and mag filter and for both wraps, so a reader
    // that swaps two of them fails. The region "turned" ends its lines with CR LF and the rest
    // with a plain LF, and both have to read alike.
    const std::string text = "skeleton-atlas 1\n"
                             "page parts/a.png\n  size 100 50\n  filter 4 7\n  wrap 1 2\n"
                             "region plain\n  at 10 5\n  size 20 10\n"
                             "region turned\r\n  at 50 0\r\n  size 30 10\r\n  rotated\r\n"
                             "  original 34 12\r\n  offset 1 2\r\n"
                             "page b.png\n  size 8 8\n"
                             "region dot\n  at 0 0\n  size 8 8\n";
    // The directory is passed separately; the page's name is still expected below as
    // "parts/a.png", without "dir/" in front.
    skAtlas* atlas = skAtlas_create(text.c_str(), text.size(), "dir/", nullptr);
    // An assertion rather than an expectation, since the lines below dereference the atlas and its
    // pages.
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->pages.size(), 2u);
    const skAtlasPage* first = atlas->pages[0];
    EXPECT_EQ(first->name, "parts/a.png");
    EXPECT_EQ(first->width, 100);
    EXPECT_EQ(first->height, 50);
    EXPECT_EQ(first->minFilter, 4);
    EXPECT_EQ(first->magFilter, 7);
    EXPECT_EQ(first->uWrap, 1);
    EXPECT_EQ(first->vWrap, 2);
    // Defaults of a page that says nothing: linear filters, clamped.
    EXPECT_EQ(atlas->pages[1]->minFilter, 2);
    EXPECT_EQ(atlas->pages[1]->uWrap, 1);

    struct Case {
        const char* name;
        const skAtlasPage* page;
        float u, v, u2, v2;
        bool rotate;
        int offsetX, offsetY, originalWidth, originalHeight;
    };
    // Texture coordinates are pixels divided by the page size. "plain" at 10, 5 with size 20 x 10
    // on the 100 x 50 page gives u 10/100 = 0.1, v 5/50 = 0.1, u2 30/100 = 0.3 and v2 15/50 = 0.3.
    // "turned" swaps its sides before the division: u2 is (50 + 10)/100 = 0.6 and v2 is 30/50 =
    // 0.6. A region without "original" and "offset" takes its own size and no offset.
    const Case cases[] = {
        {"plain", first, 0.1f, 0.1f, 0.3f, 0.3f, false, 0, 0, 20, 10},
        // Turned: it occupies 10 x 30 pixels of the page.
        {"turned", first, 0.5f, 0.0f, 0.6f, 0.6f, true, 1, 2, 34, 12},
        {"dot", atlas->pages[1], 0.0f, 0.0f, 1.0f, 1.0f, false, 0, 0, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const skAtlasRegion* region = skAtlas_findRegion(atlas, c.name);
        ASSERT_NE(region, nullptr);
        // The page is compared as a pointer: a region refers to the page object listed in the
        // atlas, the last one opened before it in the text.
        EXPECT_EQ(region->page, c.page);
        EXPECT_FLOAT_EQ(region->u, c.u);
        EXPECT_FLOAT_EQ(region->v, c.v);
        EXPECT_FLOAT_EQ(region->u2, c.u2);
        EXPECT_FLOAT_EQ(region->v2, c.v2);
        EXPECT_EQ(region->rotate, c.rotate);
        EXPECT_EQ(region->offsetX, c.offsetX);
        EXPECT_EQ(region->offsetY, c.offsetY);
        EXPECT_EQ(region->originalWidth, c.originalWidth);
        EXPECT_EQ(region->originalHeight, c.originalHeight);
    }
    EXPECT_EQ(skAtlas_findRegion(atlas, "missing"), nullptr);
    skAtlas_dispose(atlas);
}

// One fault anywhere has to refuse the whole atlas: the reader gives null, not the part that it
// read up to the fault.
TEST(SkeletonAtlasTest, MalformedAtlasesAreRefusedWhole) {
    skHooks_set(nullptr);
    // A valid beginning with a 16 x 16 page. Cases that append a region to it can fail only
    // through that region.
    const std::string page = "skeleton-atlas 1\npage p.png\n  size 16 16\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Several cases lie just past a limit. The region at 10 with width 8 ends at 18, beyond the
    // page's 16. The turned one is 4 x 8 and would end at 14 unturned, but turned it is 8 wide and
    // ends at 18, so the check has to use the swapped sides. The offset case has a picture 4 wide
    // at offset 2, which ends at 6 in an original of 5.
    const Case cases[] = {
        {"empty", ""},
        {"no header", "page p.png\n  size 16 16\n"},
        {"another version", "skeleton-atlas 2\npage p.png\n  size 16 16\n"},
        {"page without size", "skeleton-atlas 1\npage p.png\n"},
        {"region before any page", "skeleton-atlas 1\nregion r\n  at 0 0\n  size 1 1\n"},
        {"page leaving its folder", "skeleton-atlas 1\npage ../p.png\n  size 16 16\n"},
        {"absolute page", "skeleton-atlas 1\npage /etc/p.png\n  size 16 16\n"},
        {"page too large", "skeleton-atlas 1\npage p.png\n  size 16385 16\n"},
        {"region outside its page", page + "region r\n  at 10 10\n  size 8 4\n"},
        {"turned region outside its page", page + "region r\n  at 10 0\n  size 4 8\n  rotated\n"},
        {"region without size", page + "region r\n  at 0 0\n"},
        {"region without position", page + "region r\n  size 1 1\n"},
        {"empty region", page + "region r\n  at 0 0\n  size 0 4\n"},
        {"negative position", page + "region r\n  at -1 0\n  size 1 1\n"},
        {"region named twice", page + "region r\n  at 0 0\n  size 1 1\nregion r\n  at 1 1\n  size 1 1\n"},
        {"original smaller than the picture", page + "region r\n  at 0 0\n  size 4 4\n  original 3 4\n"},
        {"offset beyond the original", page + "region r\n  at 0 0\n  size 4 4\n  original 5 5\n  offset 2 0\n"},
        {"not a number", page + "region r\n  at 0 x\n  size 1 1\n"},
        {"three numbers for two", page + "region r\n  at 0 0 0\n  size 1 1\n"},
        {"huge number", page + "region r\n  at 99999999999 0\n  size 1 1\n"},
        {"unknown property", page + "region r\n  at 0 0\n  size 1 1\n  colour 1 1\n"},
        {"filter code out of range", "skeleton-atlas 1\npage p.png\n  size 16 16\n  filter 1 300\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        skAtlas* atlas = skAtlas_create(c.text.c_str(), c.text.size(), "", nullptr);
        EXPECT_EQ(atlas, nullptr);
        // When the case passes, the atlas is null here, so dispose has to accept null. EXPECT_EQ
        // does not leave the loop, so an atlas accepted by mistake is still released.
        skAtlas_dispose(atlas);
    }
    // A file that cannot be opened is reported like a malformed one, by a null result.
    EXPECT_EQ(skAtlas_createFromFile("/nonexistent/skeleton.atlas", nullptr), nullptr);
}

// --- skeleton file ----------------------------------------------------------------------------------

TEST(SkeletonReaderTest, FixtureReadsWithEveryNameResolved) {
    RuntimeSkeleton fixture;
    // The reader's own message is streamed into the failure, so a broken fixture says what was
    // wrong with it.
    ASSERT_NE(fixture.data, nullptr) << fixture.error;
    const skSkeletonData* data = fixture.data;
    ASSERT_EQ(data->bones.size(), 2u);
    // Names in the JSON become pointers into the same skeleton data. Comparing addresses shows
    // that the parent is the listed bone itself and not a copy of it; the slot's bone and the
    // clip's end slot below are checked in the same way.
    EXPECT_EQ(data->bones[1]->parent, data->bones[0]);
    EXPECT_FLOAT_EQ(data->bones[1]->length, 20.0f);
    ASSERT_EQ(data->slots.size(), 3u);
    EXPECT_EQ(data->slots[2]->boneData, data->bones[1]);
    EXPECT_TRUE(data->slots[2]->hasDarkColor);
    EXPECT_FLOAT_EQ(data->slots[2]->darkColor.b, 0.6f);
    EXPECT_FALSE(data->slots[0]->hasDarkColor);
    EXPECT_EQ(data->slots[0]->blendMode, SK_BLEND_MODE_NORMAL);
    ASSERT_EQ(data->skins.size(), 2u);
    EXPECT_EQ(data->defaultSkin, data->skins[0]);
    // Attachments are found by slot index and name together: the window is slot 1, the cloth slot
    // 2.
    auto* clip = static_cast<skClippingAttachment*>(skSkin_getAttachment(data->defaultSkin, 1, "window"));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->type, SK_ATTACHMENT_CLIPPING);
    EXPECT_EQ(clip->endSlot, data->slots[2]);
    // The file gives the mesh's coordinates relative to its region, as 0, 1, 1, 1, 1, 0, 0, 0. The
    // region covers u 0.5 to 0.75 and v 0 to 0.5 of the page, so the corner (0, 1) becomes (0.5,
    // 0.5) and (1, 0) becomes (0.75, 0).
    auto* mesh = static_cast<skMeshAttachment*>(skSkin_getAttachment(data->defaultSkin, 2, "cloth"));
    ASSERT_NE(mesh, nullptr);
    // The length counts floats, not vertices: four vertices with x and y make 8.
    EXPECT_EQ(mesh->worldVerticesLength, 8);
    EXPECT_EQ(mesh->triangles, (std::vector<unsigned short>{0, 1, 2, 2, 3, 0}));
    // The mesh's texture coordinates land in the region's part of the page.
    EXPECT_TRUE(pointsNear(mesh->uvs, {0.5f, 0.5f, 0.75f, 0.5f, 0.75f, 0.0f, 0.5f, 0.0f}));
    ASSERT_EQ(data->events.size(), 1u);
    // This 7 is the event's default. A key that gives no integer of its own reports it, as the
    // animation state tests below rely on.
    EXPECT_EQ(data->events[0]->intValue, 7);
    const skAnimation* wave = skSkeletonData_findAnimation(data, "wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_FLOAT_EQ(wave->duration, 1.0f);
    EXPECT_EQ(skSkeletonData_findAnimation(data, "missing"), nullptr);
}

TEST(SkeletonReaderTest, ScaleMultipliesLengthsAndPositionsOnly) {
    // The second argument is the scale handed to the reader. The expected numbers are those of the
    // unscaled fixture times two, apart from the rotation, which is an angle and stays at 90.
    RuntimeSkeleton fixture(fixtureJson(), 2.0f);
    ASSERT_NE(fixture.data, nullptr) << fixture.error;
    EXPECT_FLOAT_EQ(fixture.data->bones[1]->x, 20.0f);
    EXPECT_FLOAT_EQ(fixture.data->bones[1]->length, 40.0f);
    EXPECT_FLOAT_EQ(fixture.data->bones[1]->rotation, 90.0f);
    EXPECT_TRUE(pointsNear(fixture.worldVertices("body"), {-20, -10, 20, -10, 20, 10, -20, 10}));
    // The cloth hangs on the arm, which stands at (20, 0) and is turned by 90 degrees, so a scaled
    // local point (x, y) lands at (20 - y, x). The corner (8, 8) is scaled to (16, 16) and lands
    // at (4, 16).
    EXPECT_TRUE(pointsNear(fixture.worldVertices("cloth"), {20, 0, 20, 16, 4, 16, 4, 0}));
    // The translate keys are positions too.
    skSkeleton_setToSetupPose(fixture.skeleton);
    skAnimation_apply(skSkeletonData_findAnimation(fixture.data, "swap"), fixture.skeleton, 1.0f);
    // The bone's local x is read, so no update of the world transforms is needed. Unscaled, the
    // root reaches 10 at one second.
    EXPECT_FLOAT_EQ(fixture.bone("root")->x, 20.0f);
}

// Each case but the first two is the valid fixture with one piece of text replaced. The reason is
// checked as well as the refusal, so a case cannot pass because of some other fault.
TEST(SkeletonReaderTest, MalformedSkeletonsAreRefusedWithTheReason) {
    const std::string json = fixtureJson();
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // A million opening brackets and as many closing ones are well-formed JSON. A reader that
    // recursed once per level would exhaust the stack, so the expected refusal is the one for
    // depth, not the one for syntax.
    std::string deep(1000000, '[');
    deep += std::string(1000000, ']');
    // Some cases need more than a simple check. The clip that winds twice is a five-pointed star
    // whose corners all turn the same way, so testing the turns alone would pass it. Index 4 is
    // the first one past four vertices. 1e300 fits a double but not a float. Renaming "bones" is
    // reported as an unknown key, before the lack of bones is noticed. A parent has to stand
    // earlier in the list, which rules out self-reference and cycles at once.
    const Case cases[] = {
        {"not JSON", "{\"version\": 1,", "not JSON"},
        {"nested a million levels deep", deep, "nested deeper than"},
        {"another version", replaced(json, "\"version\": 1", "\"version\": 2"), "version"},
        {"no bones", replaced(json, "\"bones\"", "\"bonez\""), "unknown key"},
        {"a bone its own parent", replaced(json, "\"parent\": \"root\"", "\"parent\": \"arm\""),
         "not an earlier bone"},
        {"a parent listed later",
         replaced(json, "{\"name\": \"root\"}", "{\"name\": \"root\", \"parent\": \"arm\"}"),
         "not an earlier bone"},
        {"two bones of one name", replaced(json, "{\"name\": \"arm\"", "{\"name\": \"root\""), "taken"},
        {"slot on no bone", replaced(json, "\"bone\": \"arm\"", "\"bone\": \"leg\""), "no bone"},
        {"unknown blend",
         replaced(json, "\"attachment\": \"body\"}", "\"attachment\": \"body\", \"blend\": \"xor\"}"),
         "blend"},
        {"colour out of range", replaced(json, "[0.2, 0.4, 0.6]", "[2, 0.4, 0.6]"), "from 0 to 1"},
        {"misspelt key", replaced(json, "\"length\": 20", "\"lenght\": 20"), "unknown key \"lenght\""},
        {"skin of an unknown slot", replaced(json, "\"red\": {\n      \"body\"", "\"red\": {\n      \"bod\""),
         "no such slot"},
        {"region missing from the atlas", replaced(json, "\"path\": \"body\"", "\"path\": \"nobody\""),
         "no region \"nobody\""},
        {"region without a size", replaced(json, "\"path\": \"body\", \"width\": 20,", "\"path\": \"body\","),
         "width and a height"},
        {"triangle index out of range", replaced(json, "[0, 1, 2, 2, 3, 0]", "[0, 1, 2, 2, 3, 4]"),
         "not a vertex"},
        {"triangles not in threes", replaced(json, "[0, 1, 2, 2, 3, 0]", "[0, 1, 2, 2, 3]"),
         "three per triangle"},
        {"fewer uvs than vertices", replaced(json, "[0, 1, 1, 1, 1, 0, 0, 0]", "[0, 1, 1, 1, 1, 0]"),
         "one u, v pair per vertex"},
        {"odd vertex list", replaced(json, "[0, 0, 8, 0, 8, 8, 0, 8]", "[0, 0, 8, 0, 8, 8, 0]"),
         "x, y pairs"},
        {"concave clip", replaced(json, "[-5, -5, 5, -5, 5, 5, -5, 5]", "[-5, -5, 5, -5, 0, 0, 5, 5, -5, 5]"),
         "convex"},
        {"clip winding twice",
         replaced(json, "[-5, -5, 5, -5, 5, 5, -5, 5]", "[0, 5, -3, -4, 5, 2, -5, 2, 3, -4]"), "convex"},
        {"clip ending at no slot", replaced(json, "\"end\": \"cloth\"", "\"end\": \"hat\""), "no slot"},
        {"event of no name", replaced(json, "\"event\": \"step\", \"int\"", "\"event\": \"jump\", \"int\""),
         "no event"},
        {"event integer not whole", replaced(json, "\"step\": 7", "\"step\": 7.5"), "whole number"},
        {"negative key time",
         replaced(json, "{\"time\": 1, \"value\": -90}", "{\"time\": -1, \"value\": -90}"), "negative"},
        {"keys out of time order",
         replaced(json, "[{\"time\": 0.5, \"event\": \"step\"}, {\"time\": 0.75,",
                  "[{\"time\": 0.75, \"event\": \"step\"}, {\"time\": 0.5,"),
         "time order"},
        {"timeline of no bone", replaced(json, "\"bones\": {\"arm\"", "\"bones\": {\"leg\""), "no such bone"},
        {"unknown curve",
         replaced(json, "{\"time\": 0, \"value\": 0}", "{\"time\": 0, \"value\": 0, \"curve\": \"ease\"}"),
         "linear or step"},
        {"dark keys on a slot without dark",
         replaced(json, "\"slots\": {\"cloth\": {\"color\"",
                  "\"slots\": {\"body\": {\"dark\": [{\"time\": 0, \"value\": [0, 0, 0]}], \"color\""),
         "dark colour"},
        {"number too large for a float", replaced(json, "\"length\": 20", "\"length\": 1e300"),
         "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RuntimeSkeleton fixture(c.text);
        EXPECT_EQ(fixture.data, nullptr);
        // The reason is searched for as a part of the message, so the wording around it may change
        // without breaking the test.
        EXPECT_NE(fixture.error.find(c.reason), std::string::npos) << fixture.error;
    }
}

// --- posing -------------------------------------------------------------------------------------------

TEST(SkeletonPoseTest, WorldVerticesInTheSetupPoseAndAtChosenTimes) {
    RuntimeSkeleton fixture;
    ASSERT_NE(fixture.data, nullptr) << fixture.error;
    // Sine and cosine of 45 degrees, about 0.7071. The poses at 45 and 135 degrees are written
    // with it.
    const float h = std::sqrt(2.0f) / 2.0f;
    struct Case {
        const char* animation; // null: the setup pose
        float time;
        std::vector<float> body;
        std::vector<float> cloth;
    };
    // The cloth's local corners are (0, 0), (8, 0), (8, 8) and (0, 8), turned by the arm's angle
    // and moved to the arm's place. In "wave" at 0.5 s the angle is 45 degrees, so (8, 8) goes to
    // (10 + 8h - 8h, 8h + 8h) = (10, 16h). In "swap" at 0.25 s the root has moved by 2.5, which
    // shifts the body's corners and takes the arm from 10 to 12.5.
    const Case cases[] = {
        {nullptr, 0.0f, {-10, -5, 10, -5, 10, 5, -10, 5}, {10, 0, 10, 8, 2, 8, 2, 0}},
        // The arm turns from 90 to 0 degrees over the second.
        {"wave", 0.0f, {-10, -5, 10, -5, 10, 5, -10, 5}, {10, 0, 10, 8, 2, 8, 2, 0}},
        {"wave", 0.5f,
         {-10, -5, 10, -5, 10, 5, -10, 5},
         {10, 0, 10 + 8 * h, 8 * h, 10, 16 * h, 10 - 8 * h, 8 * h}},
        {"wave", 1.0f, {-10, -5, 10, -5, 10, 5, -10, 5}, {10, 0, 18, 0, 18, 8, 10, 8}},
        // After the last key the last value holds.
        {"wave", 3.0f, {-10, -5, 10, -5, 10, 5, -10, 5}, {10, 0, 18, 0, 18, 8, 10, 8}},
        // The root slides, the arm stands at 135 degrees; the cloth is gone from 0.5 s.
        {"swap", 0.25f,
         {-7.5f, -5, 12.5f, -5, 12.5f, 5, -7.5f, 5},
         {12.5f, 0, 12.5f - 8 * h, 8 * h, 12.5f - 16 * h, 0, 12.5f - 8 * h, -8 * h}},
        {"swap", 0.5f, {-5, -5, 15, -5, 15, 5, -5, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation ? c.animation : "setup") + " at " + std::to_string(c.time));
        // The cases share one skeleton, and an animation writes only the properties that it keys.
        // Without this reset, values left by an earlier case would show in the next one.
        skSkeleton_setToSetupPose(fixture.skeleton);
        if (c.animation) {
            skAnimation_apply(skSkeletonData_findAnimation(fixture.data, c.animation), fixture.skeleton, c.time);
        }
        // Applying an animation sets the bones' local values. The world transforms have to be
        // computed from them before the vertices are read.
        skSkeleton_updateWorldTransform(fixture.skeleton);
        EXPECT_TRUE(pointsNear(fixture.worldVertices("body"), c.body));
        // Where the slot shows no attachment, the expected list is empty, so the helper has to
        // return no points for it.
        EXPECT_TRUE(pointsNear(fixture.worldVertices("cloth"), c.cloth));
    }
}

// Trimming must not move the picture: the attachment's width and height describe the original, and
// only the part that was kept is drawn, at its place within it.
TEST(SkeletonPoseTest, TrimmedRegionKeepsItsPlaceInTheOriginalPicture) {
    // The body's picture was 24 x 14 before 1 column left and 3 rows below were trimmed off.
    const std::string atlas = replaced(fixtureAtlas(), "  size 20 10\n", "  size 20 10\n  original 24 14\n  offset 1 3\n");
    struct Case {
        const char* placement;
        std::vector<float> corners;
    };
    // The original is centred on the bone, so 24 x 14 spans -12 to 12 and -7 to 7. The offset 1, 3
    // puts the lower left corner at (-11, -4), and the kept 20 x 10 ends at (9, 6). In the last
    // case that corner goes to (5 + 4, -11) = (9, -11).
    const Case cases[] = {
        {"\"width\": 24, \"height\": 14", {-11, -4, 9, -4, 9, 6, -11, 6}},
        // Twice the size: the trimmed edges scale too.
        {"\"width\": 48, \"height\": 28", {-22, -8, 18, -8, 18, 12, -22, 12}},
        // Turned a quarter and moved: (x, y) -> (5 - y, x).
        {"\"width\": 24, \"height\": 14, \"rotation\": 90, \"x\": 5", {9, -11, 9, 9, -1, 9, -1, -11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement);
        // The closing braces belong to the text that is searched for and are put back after the
        // placement, so a case can add rotation and x to the same object.
        RuntimeSkeleton fixture(replaced(fixtureJson(), "\"width\": 20, \"height\": 10}}", std::string(c.placement) + "}}"),
                                1.0f, atlas);
        ASSERT_NE(fixture.data, nullptr) << fixture.error;
        EXPECT_TRUE(pointsNear(fixture.worldVertices("body"), c.corners));
    }
}

TEST(SkeletonPoseTest, SetupPoseUndoesWhatAnimationsChanged) {
    RuntimeSkeleton fixture;
    ASSERT_NE(fixture.data, nullptr) << fixture.error;
    // Both animations are applied one after the other so that their changes add up: "wave" takes
    // the cloth's green to 0, "swap" moves the root and removes the cloth's attachment.
    skAnimation_apply(skSkeletonData_findAnimation(fixture.data, "wave"), fixture.skeleton, 1.0f);
    skAnimation_apply(skSkeletonData_findAnimation(fixture.data, "swap"), fixture.skeleton, 1.0f);
    // The draw order is damaged by hand. The slots' reset has to restore all three entries, which
    // the size at the end checks.
    fixture.skeleton->drawOrder.pop_back();
    // Makes sure that there is something to undo; otherwise the checks after the reset would prove
    // nothing.
    ASSERT_EQ(fixture.slot("cloth")->attachment, nullptr);

    skSkeleton_setBonesToSetupPose(fixture.skeleton);
    EXPECT_FLOAT_EQ(fixture.bone("arm")->rotation, 90.0f);
    EXPECT_FLOAT_EQ(fixture.bone("root")->x, 0.0f);
    // Bones alone leave the slots as they were.
    EXPECT_EQ(fixture.slot("cloth")->attachment, nullptr);
    EXPECT_FLOAT_EQ(fixture.slot("cloth")->color.g, 0.0f);

    // The slots' half of the reset brings back attachment, colour and draw order.
    skSkeleton_setSlotsToSetupPose(fixture.skeleton);
    ASSERT_NE(fixture.slot("cloth")->attachment, nullptr);
    EXPECT_EQ(fixture.slot("cloth")->attachment->name, "cloth");
    EXPECT_FLOAT_EQ(fixture.slot("cloth")->color.g, 1.0f);
    EXPECT_EQ(fixture.skeleton->drawOrder.size(), 3u);
}

TEST(SkeletonPoseTest, SkinsAndAttachmentsSetClearedAndNotFound) {
    RuntimeSkeleton fixture;
    ASSERT_NE(fixture.data, nullptr) << fixture.error;
    skSkeleton* skeleton = fixture.skeleton;
    // The two skins' body attachments are told apart by their tint: the red one has a green
    // component of 0. The slot has to hold a region when this is called.
    auto bodyRed = [&] { return static_cast<skRegionAttachment*>(fixture.slot("body")->attachment)->g == 0.0f; };

    // An unknown name returns false and leaves the skin and the shown attachments as they were.
    EXPECT_FALSE(skSkeleton_setSkinByName(skeleton, "blue"));
    EXPECT_FALSE(bodyRed());
    EXPECT_TRUE(skSkeleton_setSkinByName(skeleton, "red"));
    EXPECT_TRUE(bodyRed());
    // Slots the skin does not have keep the default skin's attachments.
    EXPECT_EQ(skSkeleton_getAttachmentForSlotName(skeleton, "cloth", "cloth"), fixture.slot("cloth")->attachment);
    // A null name is a valid request: it takes the skin off, returns true and puts the default
    // skin's body back.
    EXPECT_TRUE(skSkeleton_setSkinByName(skeleton, nullptr));
    EXPECT_FALSE(bodyRed());

    struct Case {
        const char* slot;
        const char* attachment;
        bool found;
        const char* shown; // the slot's attachment afterwards; null for none
    };
    // The cases run in order on one skeleton, and each starts from what the last one left. The
    // third asks the cloth's slot for an attachment that it does not have and must keep the one
    // that the second has set. A null attachment empties a slot that exists but still fails for a
    // slot that does not.
    const Case cases[] = {
        {"cloth", nullptr, true, nullptr},
        {"cloth", "cloth", true, "cloth"},
        {"cloth", "body", false, "cloth"},
        {"hat", "cloth", false, nullptr},
        {"hat", nullptr, false, nullptr},
        {"body", "body", true, "body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slot) + " <- " + (c.attachment ? c.attachment : "(none)"));
        EXPECT_EQ(skSkeleton_setAttachment(skeleton, c.slot, c.attachment), c.found);
        // There is no slot "hat", so for it only the return value is checked.
        if (const skSlot* slot = fixture.slot(c.slot)) {
            if (c.shown) {
                ASSERT_NE(slot->attachment, nullptr);
                EXPECT_EQ(slot->attachment->name, c.shown);
            } else {
                EXPECT_EQ(slot->attachment, nullptr);
            }
        }
    }
    // An attachment belongs to its slot: "cloth" exists in the skin but is not found under the
    // window's slot.
    EXPECT_NE(skSkeleton_getAttachmentForSlotName(skeleton, "window", "window"), nullptr);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotName(skeleton, "window", "cloth"), nullptr);
    EXPECT_EQ(skSkeleton_getAttachmentForSlotName(skeleton, "hat", "cloth"), nullptr);
}

// --- animation state ------------------------------------------------------------------------------------

struct Recorder {
    std::vector<std::string> lines;
};

// A listener that writes each notification as one line of text, so that a test can compare order
// and content at once. It casts rendererObject, which therefore has to point to a Recorder while
// this listener is set.
void record(skAnimationState* state, skEventType type, skTrackEntry* entry, skEvent* event) {
    // Indexed by the event type, so the order of the names has to match the order of the values in
    // skEventType.
    static const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    std::string line = std::string(names[type]) + " " + entry->animation->name;
    // Only a keyed event carries event data; for the others the pointer is null and the line ends
    // after the animation's name.
    if (event) {
        line += " " + event->data->name + " " + std::to_string(event->intValue);
    }
    static_cast<Recorder*>(state->rendererObject)->lines.push_back(line);
}

// Gives each test a fresh skeleton and an animation state whose listener writes into the recorder.
// Tests drive time with step() and read what was heard with take().
class AnimationStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fixture.data, nullptr) << fixture.error;
        // The state is built on the state data and that on the skeleton data, so they are created
        // in this order and released in the reverse one.
        stateData = skAnimationStateData_create(fixture.data);
        state = skAnimationState_create(stateData);
        state->rendererObject = &recorder;
        state->listener = record;
    }
    void TearDown() override {
        // Googletest runs TearDown even when the assertion in SetUp has failed. Both pointers are
        // then still null, which is why they are initialised.
        skAnimationState_dispose(state);
        skAnimationStateData_dispose(stateData);
    }

    skAnimation* animation(const char* name) { return skSkeletonData_findAnimation(fixture.data, name); }
    // One frame: time is advanced first, then the tracks are applied to the skeleton at their new
    // time.
    void step(float seconds) {
        skAnimationState_update(state, seconds);
        skAnimationState_apply(state, fixture.skeleton);
    }
    // Swapping leaves the recorder empty, so each call returns only what was heard since the last
    // one.
    std::vector<std::string> take() {
        std::vector<std::string> lines;
        lines.swap(recorder.lines);
        return lines;
    }

    RuntimeSkeleton fixture;
    Recorder recorder;
    skAnimationStateData* stateData = nullptr;
    skAnimationState* state = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(AnimationStateTest, ListenerHearsPlayLoopReplaceAndClearInOrder) {
    struct Case {
        const char* what;
        std::function<void()> act;
        Lines heard;
    };
    // "wave" lasts 1 s and has the event at 0.5 s with the default 7 and at 0.75 s with its own 3.
    // Played once, the steps reach 0.6, 1.2 and 2.2 s, and the end is reported only in the second.
    // Looped, they reach 0.8, 1.6 and 2.0 s: the second passes the end at 1.0 and the first event
    // again at 1.5, the third passes 1.75 and lands on the next end, which counts as reached.
    // Replacing an animation finishes the old entry before the new one starts.
    const Case cases[] = {
        {"play once", [&] { skAnimationState_setAnimation(state, 0, animation("wave"), false); },
         {"start wave"}},
        {"first half", [&] { step(0.6f); }, {"event wave step 7"}},
        {"to the end", [&] { step(0.6f); }, {"event wave step 3", "complete wave"}},
        {"past the end", [&] { step(1.0f); }, {}},
        {"replace with a loop", [&] { skAnimationState_setAnimation(state, 0, animation("wave"), true); },
         {"interrupt wave", "end wave", "dispose wave", "start wave"}},
        {"first pass", [&] { step(0.8f); }, {"event wave step 7", "event wave step 3"}},
        // Across the loop's end: complete, then the events of the next pass.
        {"across the wrap", [&] { step(0.8f); }, {"complete wave", "event wave step 7"}},
        {"onto the next end", [&] { step(0.4f); }, {"event wave step 3", "complete wave"}},
        {"a second track", [&] { skAnimationState_setAnimation(state, 1, animation("swap"), false); },
         {"start swap"}},
        {"clear one track", [&] { skAnimationState_clearTrack(state, 0); }, {"end wave", "dispose wave"}},
        {"clear an empty track", [&] { skAnimationState_clearTrack(state, 0); }, {}},
        {"clear all", [&] { skAnimationState_clearTracks(state); }, {"end swap", "dispose swap"}},
        {"nothing plays", [&] { step(1.0f); }, {}},
    };
    // The cases form one continuous session, so their order matters and none of them can run
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(take(), c.heard);
    }
}

TEST_F(AnimationStateTest, ListenerMaySetAnimationsWhileItIsTold) {
    // On completion the listener starts the other animation on the same track.
    struct Chain {
        Recorder* recorder;
        skAnimation* next;
    } chain{&recorder, animation("swap")};
    state->rendererObject = &chain;
    // The lambda captures nothing; whatever it needs reaches it through rendererObject, which
    // points to the chain instead of the recorder in this test.
    state->listener = [](skAnimationState* s, skEventType type, skTrackEntry* entry, skEvent*) {
        auto* c = static_cast<Chain*>(s->rendererObject);
        static const char* names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
        c->recorder->lines.push_back(std::string(names[type]) + " " + entry->animation->name);
        // Without the comparison with the next animation, the completion of "swap" would start
        // "swap" again each time.
        if (type == SK_ANIMATION_COMPLETE && entry->animation != c->next) {
            skAnimationState_setAnimation(s, entry->trackIndex, c->next, false);
        }
    };
    skTrackEntry* first = skAnimationState_setAnimation(state, 0, animation("wave"), false);
    ASSERT_NE(first, nullptr);
    // One step carries "wave" past both its events and its end, so the replacement happens in the
    // middle of reporting. The old entry has to be interrupted, ended and disposed before the new
    // one starts, and each line must appear once. The entry held in "first" is gone afterwards and
    // is not used again.
    step(1.5f);
    EXPECT_EQ(take(), (Lines{"start wave", "event wave", "event wave", "complete wave", "interrupt wave", "end wave",
                             "dispose wave", "start swap"}));
    ASSERT_NE(state->tracks[0], nullptr);
    EXPECT_EQ(state->tracks[0]->animation, animation("swap"));
    // The new animation goes on as usual, and none of the old notifications is delivered a second
    // time.
    step(0.1f);
    EXPECT_EQ(take(), Lines{});
}

TEST_F(AnimationStateTest, HigherTrackWinsForThePropertiesItKeys) {
    skAnimationState_setAnimation(state, 0, animation("wave"), true);
    skAnimationState_setAnimation(state, 1, animation("swap"), true);
    // At 0.25 s "wave" alone would put the arm at 90 - 22.5 = 67.5 degrees. Tracks are applied
    // from the lowest up, so the value of "swap" replaces it.
    step(0.25f);
    // The arm's rotation is keyed by both: track 1 holds it at 90 + 45.
    EXPECT_FLOAT_EQ(fixture.bone("arm")->rotation, 135.0f);
    // Only the lower track keys the cloth's colour, only the upper one the root.
    EXPECT_FLOAT_EQ(fixture.slot("cloth")->color.g, 0.75f);
    EXPECT_FLOAT_EQ(fixture.bone("root")->x, 2.5f);

    // The same two in the other order: the wave wins the arm.
    skAnimationState_setAnimation(state, 0, animation("swap"), true);
    // Both tracks get new entries that start at time 0, so the same step of 0.25 s leads to the
    // same moment of each animation.
    skAnimationState_setAnimation(state, 1, animation("wave"), true);
    step(0.25f);
    EXPECT_FLOAT_EQ(fixture.bone("arm")->rotation, 90.0f - 22.5f);
}

TEST_F(AnimationStateTest, BadTracksAndMissingAnimationsChangeNothing) {
    skTrackEntry* entry = skAnimationState_setAnimation(state, 0, animation("wave"), true);
    // Drops the "start wave" line, so that the empty list expected below covers only the refused
    // calls.
    take();
    EXPECT_EQ(skAnimationState_setAnimation(state, -1, animation("wave"), true), nullptr);
    // Valid tracks run from 0 to kSkMaxTracks - 1, so this is the first index beyond them.
    EXPECT_EQ(skAnimationState_setAnimation(state, kSkMaxTracks, animation("wave"), true), nullptr);
    EXPECT_EQ(skAnimationState_setAnimation(state, 0, nullptr, true), nullptr);
    skAnimationState_clearTrack(state, -3);
    // Clearing a track that was not used must not lengthen the list of tracks; its size is still 1
    // at the end.
    skAnimationState_clearTrack(state, 500);
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(state->tracks[0], entry);
    EXPECT_EQ(state->tracks.size(), 1u);
}

// --- clipping ----------------------------------------------------------------------------------------------

TEST(SkeletonClippingTest, TrianglesInsideAreKeptOutsideRemovedAndAcrossCut) {
    RuntimeSkeleton fixture;
    ASSERT_NE(fixture.data, nullptr) << fixture.error;
    skSkeletonClipping* clipper = skSkeletonClipping_create();
    skSlot* window = fixture.slot("window");
    // The window's clip is the square from -5 to 5 on both axes, the bounds against which the
    // results below are measured.
    ASSERT_EQ(skSkeletonClipping_clipStart(clipper, window, static_cast<skClippingAttachment*>(window->attachment)),
              4);
    ASSERT_TRUE(skSkeletonClipping_isClipping(clipper));

    // Positions and texture coordinates interleaved: x, y, u, v.
    struct Case {
        const char* what;
        std::vector<float> vertices;
        int keptTriangles;
        std::vector<float> keptPositions; // empty: not checked
    };
    // The triangle that only touches the edge x = 5 shares no area with the square and has to
    // vanish. The one across has the corners (0, -2), (10, -2) and (0, 2); cut at x = 5, it leaves
    // (0, -2), (5, -2), (5, 0) and (0, 2), a quad and so two triangles. It has to stay the last
    // case, because its result is read again after the loop.
    const Case cases[] = {
        {"inside", {-2, -2, 0, 0, 2, -2, 1, 0, 0, 2, 0.5f, 1}, 1, {-2, -2, 2, -2, 0, 2}},
        {"outside", {6, 6, 0, 0, 9, 6, 1, 0, 6, 9, 0, 1}, 0, {}},
        {"touching an edge from outside", {5, -1, 0, 0, 8, -1, 1, 0, 5, 1, 0, 1}, 0, {}},
        // A triangle across the right edge: a quad is left, two triangles.
        {"across", {0, -2, 0, 0, 10, -2, 1, 0, 0, 2, 0, 1}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned short triangle[3] = {0, 1, 2};
        // The 12 counts floats, the 3 counts indices, and the stride of 4 floats leads from one
        // vertex to the next. The texture coordinates start two floats into the same array.
        skSkeletonClipping_clipTriangles(clipper, c.vertices.data(), 12, triangle, 3, c.vertices.data() + 2, 4);
        // The clipper's output holds the result of the latest call only, not a sum over the cases,
        // and its size counts indices, three per triangle.
        EXPECT_EQ(clipper->clippedTriangles->size, c.keptTriangles * 3);
        const std::vector<float> positions(clipper->clippedVertices->items,
                                           clipper->clippedVertices->items + clipper->clippedVertices->size);
        if (!c.keptPositions.empty()) {
            EXPECT_TRUE(pointsNear(positions, c.keptPositions));
        }
        // Whatever the shape of the result, no point may lie outside the square, apart from a
        // small allowance for rounding.
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_LE(std::fabs(positions[i]), 5.0f + 1e-4f);
        }
    }
    // Where the cut crosses, texture coordinates follow the position: x 5 is half way along u.
    const float* uvs = clipper->clippedUVs->items;
    const float* xy = clipper->clippedVertices->items;
    // These are still the results of the "across" case, where u runs from 0 to 1 while x runs from
    // 0 to 10. So u has to equal x / 10 at each point, including the new ones on the cut, where it
    // is 0.5.
    for (int i = 0; i < clipper->clippedVertices->size / 2; ++i) {
        EXPECT_NEAR(uvs[i * 2], xy[i * 2] / 10.0f, 1e-5f);
    }

    // An index beyond the vertices is skipped, not read.
    const float few[12] = {-1, -1, 0, 0, 1, -1, 1, 0, 0, 1, 0, 1};
    // Twelve floats at a stride of 4 are three vertices, so index 7 is out of range. Only the
    // triangle that uses it is dropped; the second one lies inside and is kept, which leaves three
    // indices.
    const unsigned short wild[6] = {0, 1, 7, 0, 1, 2};
    skSkeletonClipping_clipTriangles(clipper, few, 12, wild, 6, few + 2, 4);
    EXPECT_EQ(clipper->clippedTriangles->size, 3);

    // The end slot ends the clip; another slot does not.
    skSkeletonClipping_clipEnd(clipper, fixture.slot("body"));
    EXPECT_TRUE(skSkeletonClipping_isClipping(clipper));
    // The clip's end slot is the cloth, as the reader test checks, so clipping stops here.
    skSkeletonClipping_clipEnd(clipper, fixture.slot("cloth"));
    EXPECT_FALSE(skSkeletonClipping_isClipping(clipper));
    skSkeletonClipping_dispose(clipper);
}

// The clip polygon follows its bone, so a negative or zero scale changes its winding or its area.
// The triangle is passed in as finished positions and does not move with the bone.
TEST(SkeletonClippingTest, MirroredAndFlattenedClipsStillClip) {
    RuntimeSkeleton fixture;
    ASSERT_NE(fixture.data, nullptr) << fixture.error;
    skSkeletonClipping* clipper = skSkeletonClipping_create();
    skSlot* window = fixture.slot("window");
    auto* clip = static_cast<skClippingAttachment*>(window->attachment);
    const float vertices[12] = {-2, -2, 0, 0, 2, -2, 1, 0, 0, 2, 0.5f, 1};
    const unsigned short triangle[3] = {0, 1, 2};
    struct Case {
        float scaleX;
        int keptTriangles;
    };
    // Mirrored, the polygon winds the other way; flattened, it covers nothing.
    const Case cases[] = {{-1.0f, 1}, {0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        fixture.bone("root")->scaleX = c.scaleX;
        // Clipping starts from the bone's world transform, so the new scale has to be carried over
        // before clipStart.
        skSkeleton_updateWorldTransform(fixture.skeleton);
        skSkeletonClipping_clipStart(clipper, window, clip);
        skSkeletonClipping_clipTriangles(clipper, vertices, 12, triangle, 3, vertices + 2, 4);
        // Mirrored, the square from -5 to 5 covers the same area, and the triangle inside it is
        // kept whole. At scale 0 it shrinks to a line at x = 0, and nothing may come through, not
        // even unclipped.
        EXPECT_EQ(clipper->clippedTriangles->size, c.keptTriangles * 3);
        // Ends the clip without naming a slot, so the next case can start one with the same
        // clipper.
        skSkeletonClipping_clipEnd2(clipper);
    }
    skSkeletonClipping_dispose(clipper);
}

} // namespace
} // namespace skeletontest
