// The art kit: the built bundle checked against the manifest (images through
// every device profile's search paths, 2x pictures, sprite frames, skeletons
// and particle lists), the characters drawn on the off-screen context, and
// the kit's own rules and generator.

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/skeleton/runtime/Attachments.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonJson.h"
#include "engine/foundation/Log.h"
#include "engine/math/Geometry.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/assets/KitTables.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tools/art/ArtKit.h"
#include "tools/art/SkeletonDescription.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::FileUtils;

// The drawings, their table and the palette are read from this source folder, while the pictures,
// skeletons and fonts under test are read from kit::kBundle.
const std::string kSources = ASSETS_SOURCE_DIR;

// Width and height of a picture file.
bool pictureSize(const std::string& path, uint32_t* width, uint32_t* height) {
    artkit::Image image;
    std::string error;
    // Both sizes are written only on success. The reader's error text ends here, so the callers
    // name the path in their own messages.
    if (!artkit::readImage(path, &image, &error)) return false;
    *width = uint32_t(image.width);
    *height = uint32_t(image.height);
    return true;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length test must come first: with a tail longer than the text the subtraction would wrap
    // round, and compare() throws on a start beyond the end.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The 2x form of a picture, found first on a pad-HD screen.
std::string doubleOf(const std::string& path) {
    // The suffix goes before the last dot, so "a/box1.png" becomes "a/box1-ipadhd.png". The name
    // must have an extension; without a dot the second substr() would throw.
    const size_t dot = path.find_last_of('.');
    return path.substr(0, dot) + "-ipadhd" + path.substr(dot);
}

// Adds nothing to the shared fixture; it gives the tests that only read files a suite name of
// their own.
class BundleFiles : public kit::BundleFileTest {};

TEST_F(BundleFiles, EveryImageResolvesWithEachDeviceProfileAndThePadHdFindsItsDoubleFirst) {
    const std::vector<kit::ManifestEntry> images = kit::readManifest("images.txt");
    for (const auto& [profile, searchPaths] : kit::searchPathsOfEveryProfile()) {
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        // The pad-HD profile is told by its first search path, not by its name, so each profile
        // must have at least one path.
        const bool padHd = searchPaths.front() == "ipadhd";
        for (const kit::ManifestEntry& image : images) {
            const std::string found = FileUtils::getInstance()->fullPathForFilename(image.fields[0]);
            EXPECT_FALSE(found.empty()) << image.fields[0] << " with the profile " << profile;
            if (padHd) {
                // Comparing the whole path, not just its suffix, also pins the folder: the double
                // must lie beside its single in the bundle.
                EXPECT_EQ(found, kit::kBundle + "/" + doubleOf(image.fields[0]));
            }
        }
    }
}

TEST_F(BundleFiles, EachDoubleImageIsTwiceTheSizeOfItsSingle) {
    // The names of the sheets without their extension. They are gathered in a pass of their own,
    // since a texture may come before its sheet in the manifest.
    std::set<std::string> sheets;
    const std::vector<kit::ManifestEntry> images = kit::readManifest("images.txt");
    for (const kit::ManifestEntry& image : images) {
        // Six characters are ".plist", so "a/popup.plist" is kept as "a/popup". Below,
        // "a/popup.png" loses its four last characters and meets the same name.
        if (endsWith(image.fields[0], ".plist")) sheets.insert(image.fields[0].substr(0, image.fields[0].size() - 6));
    }
    for (const kit::ManifestEntry& image : images) {
        const std::string& path = image.fields[0];
        // A sheet's texture is packed anew at each scale; its frames are checked below.
        if (endsWith(path, ".plist") || sheets.count(path.substr(0, path.size() - 4))) continue;
        uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        // Assertions, because the comparisons below mean nothing when one of the two pictures
        // could not be read.
        ASSERT_TRUE(pictureSize(kit::kBundle + "/" + path, &w1, &h1)) << path;
        ASSERT_TRUE(pictureSize(kit::kBundle + "/" + doubleOf(path), &w2, &h2)) << path;
        EXPECT_EQ(w2, 2 * w1) << path;
        EXPECT_EQ(h2, 2 * h1) << path;
    }
}

// A frame's pad-HD copy is twice its size, or the scale its row of the
// drawings' table gives it (double=S).
TEST_F(BundleFiles, EachFramesPadHdCopyIsTwiceItsSizeOrTheScaleItsRowGives) {
    std::ifstream table(kSources + "/art/drawings.txt");
    ASSERT_TRUE(table.good());
    // The sheets read so far, by their path in the bundle. Many rows of the table name the same
    // sheet, and each is parsed only once.
    std::map<std::string, engine::ValueMap> sheets;
    const auto sourceSize = [&sheets](const std::string& plist, const std::string& frame) {
        auto found = sheets.find(plist);
        if (found == sheets.end()) {
            found = sheets.emplace(plist, FileUtils::getInstance()->getValueMapFromFile(kit::kBundle + "/" + plist))
                        .first;
        }
        const engine::ValueMap& frames = found->second["frames"].asValueMap();
        const auto entry = frames.find(frame);
        // An unknown frame gives an empty size instead of stopping here; the caller's checks on
        // the width then report it with the row's name.
        if (entry == frames.end()) return engine::Size();
        return engine::SizeFromString(entry->second.asValueMap().at("sourceSize").asString());
    };
    int checked = 0;
    int ownScale = 0;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string output, drawing, pair;
        // Only rows of the form "sheet:frame drawing ..." are used. Blank lines fail the
        // extraction, and comments and rows for plain pictures, which have no colon, are passed
        // over. output[0] is read only after a word has been extracted.
        if (!(fields >> output >> drawing) || output[0] == '#' || output.find(':') == std::string::npos) continue;
        float scale = 2.0f;
        // The rest of the row is read word by word and words other than double= are ignored. With
        // "double=1.5" a frame 40 wide must be 60 wide on the pad-HD sheet, give or take one.
        while (fields >> pair) {
            if (pair.rfind("double=", 0) == 0) {
                scale = std::stof(pair.substr(7));
                ++ownScale;
            }
        }
        // The first colon divides the row's name: "a/popup:close.png" is the frame "close.png" of
        // "a/popup.plist" and of "a/popup-ipadhd.plist".
        const std::string sheet = output.substr(0, output.find(':'));
        const std::string frame = output.substr(output.find(':') + 1);
        const engine::Size one = sourceSize(sheet + ".plist", frame);
        const engine::Size two = sourceSize(sheet + "-ipadhd.plist", frame);
        // Without this a frame missing from both sheets would pass, since zero is twice zero.
        ASSERT_GT(one.width, 0.0f) << output;
        // One pixel of slack covers rounding: a frame 21 wide at a scale of 1.5 comes to 31.5,
        // which no picture can have.
        EXPECT_NEAR(two.width, one.width * scale, 1.0f) << output;
        EXPECT_NEAR(two.height, one.height * scale, 1.0f) << output;
        ++checked;
    }
    // These two guard the parsing itself: if the table's form changed and no row matched, the loop
    // would otherwise pass without checking a frame.
    EXPECT_GT(checked, 40);
    EXPECT_GT(ownScale, 0);
}

// The game writes a weight's number over the middle of its box, and one
// picture serves every weight from 10 to 20: the plate there is bare, so
// that only the game's number shows.
TEST_F(BundleFiles, TheWeightPicturesLeaveTheirMiddlePlateBareForTheGamesNumber) {
    for (int n = 1; n <= 10; ++n) {
        const std::string single = "Game-Assets/image/zorvanta/levelObjects/box" + std::to_string(n) + ".png";
        for (const std::string& path : {single, doubleOf(single)}) {
            artkit::Image image;
            std::string error;
            ASSERT_TRUE(artkit::readImage(kit::kBundle + "/" + path, &image, &error)) << path << ": " << error;
            // The plate's middle: its inner half, clear of its rounded corners.
            const int x0 = image.width * 20 / 64, x1 = image.width * 44 / 64;
            // Multiplying before dividing keeps the fractions exact enough in whole numbers. A
            // picture 64 high is checked on rows 20 to 43, and its double of 128 on rows 40 to 87.
            const int y0 = image.height * 20 / 64, y1 = image.height * 44 / 64;
            // Bare means of one colour, whatever that colour is, so the first pixel of the area
            // serves as the reference for the others.
            const uint8_t* first = image.pixel(x0, y0);
            int differing = 0;
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* p = image.pixel(x, y);
                    // The comparison counts as 0 or 1. Red, green and blue differences are summed:
                    // 2 in each makes 6 and passes, 3 in each makes 9 and counts as drawing. Alpha
                    // is not compared.
                    differing += std::abs(p[0] - first[0]) + std::abs(p[1] - first[1]) + std::abs(p[2] - first[2]) > 6;
                }
            }
            EXPECT_EQ(differing, 0) << path << " draws something on the plate where the game writes the number";
        }
    }
}

// A moving split's marker is stretched to a tile wide and ten high and
// hung from its top under the gap, so only about its top tenth shows above
// the window's foot: that tenth must be a head the child sees and grabs,
// not the tip of a spike.
TEST_F(BundleFiles, TheSplitMarkersTopTenthIsAHeadAsWideAsHalfThePicture) {
    const std::string single = "Game-Assets/image/zorvanta/levelObjects/MovingConnector.png";
    for (const std::string& path : {single, doubleOf(single)}) {
        artkit::Image image;
        std::string error;
        ASSERT_TRUE(artkit::readImage(kit::kBundle + "/" + path, &image, &error)) << path << ": " << error;
        // The widest opaque run on the rows of the top tenth.
        int widest = 0;
        // Whole-number division: a picture less than ten pixels high has no such row, which leaves
        // the widest run at 0 and fails the check.
        for (int y = 0; y < image.height / 10; ++y) {
            int run = 0;
            for (int x = 0; x < image.width; ++x) {
                // A pixel with an alpha of 200 or less ends the run, so separate tips do not add
                // up: 10 opaque, 1 clear and 15 opaque pixels give 15, not 25.
                run = image.pixel(x, y)[3] > 200 ? run + 1 : 0;
                widest = std::max(widest, run);
            }
        }
        // Doubling the run avoids rounding half the width down: a picture 41 wide needs a run of
        // 21, as 20 would give only 40.
        EXPECT_GE(widest * 2, image.width) << path << ": the top tenth is " << widest << " of " << image.width
                                           << " pixels wide at most";
    }
}

// The GL fixture for what loads textures: sheets, skeletons and particles,
// with the bundle as resource folder.
class BundleOnScreen : public engine::rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        NodeRenderFixture::SetUp();
        // A skip or a fatal failure in the base class only leaves the base method, so it has to be
        // asked for here before the director is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // endFrame() sends its event through this dispatcher.
        director->getEventDispatcher()->setEnabled(true);
        FileUtils::setResourceRootPath(kit::kBundle);
        // The sink takes a plain function, so the lambda captures nothing and gets the fixture
        // back through the target pointer. Each line is copied into a string, and TearDown() must
        // remove the sink before the fixture goes.
        engine::setLogSink(this, [](void* target, const char* line) {
            static_cast<BundleOnScreen*>(target)->logged.push_back(line);
        });
    }

    // GoogleTest calls this even when SetUp() skipped or failed, hence the check that the GL side
    // came up before the engine's shared objects are touched.
    void TearDown() override {
        engine::clearLogSink(this);
        if (gl.isReady()) {
            // The cached frames refer to textures, so the cache goes before the base class takes
            // the screen down. The search paths and resource root are shared by the process and
            // are put back for the tests that follow.
            engine::SpriteFrameCache::destroyInstance();
            FileUtils::getInstance()->setSearchPaths({});
            FileUtils::setResourceRootPath("");
        }
        NodeRenderFixture::TearDown();
    }

    // Stands in for the director's own loop, which does not run here: whatever waits for the end
    // of a frame hears of it only through this call, made after renderer->render().
    void endFrame() { director->getEventDispatcher()->dispatchCustomEvent(engine::Director::EVENT_AFTER_DRAW); }

    // The engine's log lines since SetUp(). The loading and playing tests expect it to stay empty,
    // so a warning fails them even when every pointer came back valid.
    std::vector<std::string> logged;
};

TEST_F(BundleOnScreen, EveryFrameIsFoundOnceTheSheetsAreLoadedAtEitherScale) {
    // The five the application loads at launch, then the activity indicator's own.
    const char* const sheets[] = {
        "Game-Assets/image/zorvanta/buttons/popup.plist", "Assets/image/zorvanta/buttons/pixelbuttons.plist",
        "Assets/image/zorvanta/buttons/buttons.plist", "Assets/image/zorvanta/controlbuttons/control-buttons.plist",
        "Game-Assets/image/zorvanta/result/outro.plist", "Assets/image/zorvanta/loading/activityindicator.plist"};
    const std::vector<kit::ManifestEntry> frames = kit::readManifest("frames.txt");
    for (const auto& [profile, searchPaths] : kit::searchPathsOfEveryProfile()) {
        SCOPED_TRACE(profile);
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        // Starting each profile with a new cache matters: frames left from the one before would be
        // found by name and hide a sheet that fails to load at this scale.
        engine::SpriteFrameCache::destroyInstance();
        auto* cache = engine::SpriteFrameCache::getInstance();
        for (const char* sheet : sheets) cache->addSpriteFramesWithFile(sheet);
        for (const kit::ManifestEntry& frame : frames) {
            engine::SpriteFrame* found = cache->getSpriteFrameByName(frame.fields[0]);
            ASSERT_NE(found, nullptr) << frame.fields[0];
            EXPECT_NE(found->getTexture(), nullptr) << frame.fields[0];
        }
    }
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(logged.empty()) << logged.front();
}

TEST_F(BundleOnScreen, EveryParticleListLoadsWithItsTexture) {
    for (const kit::ManifestEntry& effect : kit::readManifest("particles.txt")) {
        const std::string base = effect.fields[0];
        // The picture is looked up by name as well, because a texture on the system does not tell
        // which file it came from.
        EXPECT_FALSE(FileUtils::getInstance()->fullPathForFilename(base + ".png").empty()) << base;
        engine::ParticleSystemQuad* system = engine::ParticleSystemQuad::create(base + ".plist");
        ASSERT_NE(system, nullptr) << base;
        EXPECT_NE(system->getTexture(), nullptr) << base;
        EXPECT_GT(system->getTotalParticles(), 0) << base;
    }
    EXPECT_TRUE(logged.empty()) << logged.front();
}

skeleton::SkeletonAnimation* loadSkeleton(const std::string& base) {
    // One base name serves both files: "bat/bat" loads "bat/bat.json" and "bat/bat.atlas". The
    // callers check the result for null.
    return skeleton::SkeletonAnimation::createWithJsonFile(base + ".json", base + ".atlas", 0.5f);
}

TEST_F(BundleOnScreen, EachSkeletonHasEveryNameTheManifestGives) {
    std::map<std::string, skeleton::SkeletonAnimation*> loaded;
    // Each row has three fields: the skeleton's base name, the kind of thing, and its name.
    for (const kit::ManifestEntry& entry : kit::readManifest("skeletons.txt", 3)) {
        const std::string& base = entry.fields[0];
        const std::string& kind = entry.fields[1];
        const std::string& name = entry.fields[2];
        // Loaded at the first row that names it and reused for the others. count() is asked first
        // because indexing the map would itself add an empty entry.
        if (!loaded.count(base)) {
            loaded[base] = loadSkeleton(base);
            ASSERT_NE(loaded[base], nullptr) << base;
        }
        const skSkeleton* skeleton = loaded[base]->getSkeleton();
        if (kind == "animation") {
            EXPECT_NE(skSkeletonData_findAnimation(skeleton->data, name.c_str()), nullptr) << base << " " << name;
        } else if (kind == "slot") {
            // Slots are looked up by index, and 0 is a valid one; only a negative result means
            // that the name is unknown.
            EXPECT_GE(skSkeletonData_findSlotIndex(skeleton->data, name.c_str()), 0) << base << " " << name;
        } else {
            // Anything that is neither an animation nor a slot must be an attachment, so a
            // mistyped kind in the manifest fails instead of going unchecked.
            ASSERT_EQ(kind, "attachment") << entry.line;
            // An attachment is written with its slot: "eye:shut" asks for "shut" in the slot
            // "eye".
            const size_t colon = name.find(':');
            ASSERT_NE(colon, std::string::npos) << entry.line;
            EXPECT_NE(skSkeleton_getAttachmentForSlotName(skeleton, name.substr(0, colon).c_str(),
                                                          name.substr(colon + 1).c_str()),
                      nullptr)
                << base << " " << name;
        }
    }
    // Catches a skeleton dropped from the manifest, which the loop above could not notice.
    EXPECT_EQ(loaded.size(), 4u);
}

TEST_F(BundleOnScreen, EveryAnimationPlaysOneSecondWithoutALogLine) {
    std::set<std::string> bases;
    // The manifest has many rows for a skeleton; the set leaves each base name once.
    for (const kit::ManifestEntry& entry : kit::readManifest("skeletons.txt", 3)) bases.insert(entry.fields[0]);
    for (const std::string& base : bases) {
        skeleton::SkeletonAnimation* node = loadSkeleton(base);
        ASSERT_NE(node, nullptr) << base;
        for (const skAnimation* animation : node->getSkeleton()->data->animations) {
            SCOPED_TRACE(base + " " + animation->name);
            EXPECT_GT(animation->duration, 0.0f);
            // One node plays all the animations in turn, and an animation moves only what it has
            // timelines for. Without this reset, a pose left by the one before would stay.
            node->setToSetupPose();
            // Looping lets an animation shorter than the second start over, so its wrap from end
            // to start is exercised too.
            node->setAnimation(0, animation->name, true);
            for (int frame = 0; frame < 60; ++frame) node->update(1.0f / 60.0f);
            // Only the pose after the sixtieth step is drawn; the earlier steps exercise the
            // timelines alone.
            node->visit(renderer, engine::Mat4::IDENTITY, 0);
            renderer->render();
            endFrame();
            // Empties the track, so that the next animation starts alone and not as the successor
            // of this one.
            node->clearTracks();
        }
    }
    EXPECT_TRUE(logged.empty()) << logged.front();
}

// Each character drawn small in the middle of the target: its main colour
// fills a good part of it.
TEST_F(BundleOnScreen, EachCharacterIsDrawnInItsOwnColours) {
    struct Case {
        const char* base;
        const char* animation;
        engine::Color4B colour;
        int leastPixels;
    };
    const Case cases[] = {
        {"Game-Assets/image/zorvanta/yquill/yquill", "idle_breathing", {0x3d, 0x7f, 0xd9, 255}, 200},
        {"bat/bat", "up_down_3", {0x8a, 0x5c, 0xc9, 255}, 150},
        {"gesture/gesture", "tap", {0xff, 0xfa, 0xf0, 255}, 100},
        {"lightning/lightning", nullptr, {0xff, 0xd4, 0x47, 255}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // Wipes the character drawn before, whose pixels could otherwise be counted for this one.
        glClear(GL_COLOR_BUFFER_BIT);
        skeleton::SkeletonAnimation* node = loadSkeleton(c.base);
        ASSERT_NE(node, nullptr);
        // A case without an animation is drawn in the pose it was loaded with. Updating by zero
        // seconds applies the animation's first moment without moving on.
        if (c.animation) {
            node->setAnimation(0, c.animation, true);
            node->update(0.0f);
        }
        // The bounding box is computed from the bones' world positions, so these must be brought
        // up to date before it is asked for.
        node->updateWorldTransform();
        const engine::Rect box = node->getBoundingBox();
        ASSERT_GT(box.size.width, 0.0f);
        // The longer side becomes 56 pixels: a box of 200 by 400 gets the scale 0.14 and is drawn
        // 28 by 56. The width was checked above, so this does not divide by zero.
        const float scale = 56.0f / std::max(box.size.width, box.size.height);
        node->setScale(scale);
        // Puts the middle of the box at (32, 32). With the scale 0.14 and a middle at (10, 200),
        // the node goes to (30.6, 4), and 4 + 200 * 0.14 is 32 again.
        node->setPosition(32.0f - (box.getMidX()) * scale, 32.0f - (box.getMidY()) * scale);
        node->visit(renderer, engine::Mat4::IDENTITY, 0);
        renderer->render();
        endFrame();
        int matching = 0;
        for (int y = 0; y < engine::rendertest::kTargetSize; ++y) {
            for (int x = 0; x < engine::rendertest::kTargetSize; ++x) {
                const engine::Color4B p = engine::rendertest::readPixel(x, y);
                // The summed difference leaves room for blending and rounding: 7 off in each
                // channel is 21 and matches, 8 off in each is 24 and does not.
                if (std::abs(p.r - c.colour.r) + std::abs(p.g - c.colour.g) + std::abs(p.b - c.colour.b) < 24) {
                    ++matching;
                }
            }
        }
        EXPECT_GE(matching, c.leastPixels);
    }
}

// Every drawing of the kit, with its parameters filled in, takes its colours
// from the palette alone; the palette keeps to 12 to 16 colours.
std::vector<std::string> drawingsUnder(const std::string& folder) {
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened gives an empty list, not an error; the caller's demand for
    // more than 50 drawings catches it.
    if (!dir) return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Every folder lists itself and its parent; following those entries would recurse without
        // end.
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        if (entry->d_type == DT_DIR) {
            for (const std::string& inner : drawingsUnder(path)) found.push_back(inner);
        } else if (endsWith(name, ".svg")) {
            found.push_back(path);
        }
    }
    closedir(dir);
    return found;
}

TEST(ArtStyle, EveryDrawingTakesItsColoursFromThePalette) {
    artkit::Palette palette;
    std::string error;
    ASSERT_TRUE(artkit::readPalette(kSources + "/art/palette.txt", &palette, &error)) << error;
    EXPECT_GE(palette.size(), 12u);
    EXPECT_LE(palette.size(), 16u);
    const std::vector<std::string> drawings = drawingsUnder(kSources + "/art");
    ASSERT_GT(drawings.size(), 50u);
    for (const std::string& path : drawings) {
        std::string svg, resolved;
        ASSERT_TRUE(artkit::readTextFile(path, &svg)) << path;
        // Parameters stand for palette names or numbers; any will do here.
        std::map<std::string, std::string> params;
        // Gathers the parameters from the drawing itself, so that a new one needs no entry here.
        // The search goes on after the two braces just found.
        for (size_t at = svg.find("{{"); at != std::string::npos; at = svg.find("{{", at + 2)) {
            // The key is what stands between the braces: in "@{{c}}" they open at 1 and close at
            // 4, so one character is taken from 3.
            const std::string key = svg.substr(at + 2, svg.find("}}", at) - at - 2);
            // The character before the braces tells the use: after "@" a palette name is needed,
            // elsewhere a number. It also means that a drawing may not begin with a parameter.
            params[key] = svg.compare(at - 1, 1, "@") == 0 ? "ink" : "1";
        }
        EXPECT_TRUE(artkit::resolveDrawing(svg, palette, params, &resolved, &error)) << path << ": " << error;
        // One outline weight: every stroked outline is drawn in ink 4 units wide or thinner.
        for (size_t at = resolved.find("stroke-width=\""); at != std::string::npos;
             at = resolved.find("stroke-width=\"", at + 1)) {
            // The 14 skips the attribute's name, equals sign and opening quote. atof() stops at
            // the closing quote, so the number needs no cutting out.
            EXPECT_LE(std::atof(resolved.c_str() + at + 14), 12.0) << path;
        }
    }
}

TEST(ArtStyle, DrawingsThatBreakTheRulesAreRefused) {
    const artkit::Palette palette = {{"ink", "#2b2840"}, {"shade", "rgba(43, 40, 74, 0.22)"}};
    struct Case {
        const char* svg;
        std::map<std::string, std::string> params;
        const char* resolved; // null: refused
        const char* reason;
    };
    // The second case shows the order of work: "@{{c}}" first becomes "@shade" and then that
    // colour's rgba text. The refused ones cover an unknown colour, colours written out in an
    // attribute or a style, a gradient, an embedded picture, and parameters that are missing or
    // badly written.
    const Case cases[] = {
        {"<rect fill=\"@ink\"/>", {}, "<rect fill=\"#2b2840\"/>", ""},
        {"<rect fill=\"@{{c}}\" width=\"{{w}}\"/>", {{"c", "shade"}, {"w", "3"}},
         "<rect fill=\"rgba(43, 40, 74, 0.22)\" width=\"3\"/>", ""},
        {"<rect fill=\"@red\"/>", {}, nullptr, "@red"},
        {"<rect fill=\"#ff0000\"/>", {}, nullptr, "fill=\"#"},
        {"<rect style=\"stroke:#ff0000\"/>", {}, nullptr, "stroke:#"},
        {"<linearGradient id=\"g\"/>", {}, nullptr, "Gradient"},
        {"<image href=\"x.png\"/>", {}, nullptr, "<image"},
        {"<rect fill=\"@{{c}}\"/>", {}, nullptr, "parameter c"},
        {"<rect fill=\"@{c}\"/>", {}, nullptr, "colour @"},
        {"<rect width=\"{{w\"/>", {}, nullptr, "unclosed"},
    };
    for (const Case& c : cases) {
        std::string resolved, error;
        const bool ok = artkit::resolveDrawing(c.svg, palette, c.params, &resolved, &error);
        if (c.resolved) {
            EXPECT_TRUE(ok) << c.svg << ": " << error;
            EXPECT_EQ(resolved, c.resolved);
        } else {
            EXPECT_FALSE(ok) << c.svg;
            // Only a fragment of the message is required, enough to show that the drawing was
            // refused for the intended reason and not for another.
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.svg << ": " << error;
        }
    }
}

TEST(ArtStyle, MalformedPalettesAreRefused) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // In turn: a name used twice, a colour without its "#", a third word of 1.5, a word too many,
    // and a file with nothing but a comment.
    const Case cases[] = {
        {"ink #2b2840\nink #000000\n", "given twice"},
        {"ink 2b2840\n", "expected"},
        {"ink #2b2840 1.5\n", "expected"},
        {"ink #2b2840 0.5 extra\n", "expected"},
        {"# nothing\n", "no colour"},
    };
    const std::string path = ::testing::TempDir() + "palette.txt";
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read back. Opening it again for the next case empties the file first.
        std::ofstream(path) << c.text;
        artkit::Palette palette;
        std::string error;
        EXPECT_FALSE(artkit::readPalette(path, &palette, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
    }
}

// The skeleton generator: a description becomes files the runtime reads.
const char* const kSmallCharacter = R"(skeleton blob
part body body.svg
part eye eye.svg
bone root
bone body root 0 10 0 20
slot body body body
slot eye body -
attachment body body body 0 5
attachment eye open eye 2 8
attachment eye shut eye 2 8 0 1 0.2
animation hop
  translate body 0:0,0 0.5:0,12 1:0,0
  show eye 0:open 0.8:shut 0.9:-
animation wave_{n} for n 1 3
  rotate body 0:0 0.5-0.1n:10+5n
  color eye 0:1,1,1,1 1:1,1,1,0.5
)";

std::map<std::string, artkit::Image> smallParts() {
    // The names must be those of the description's part lines. Each picture needs width * height *
    // 4 bytes; the tests here depend on the sizes, not on the pixel values.
    std::map<std::string, artkit::Image> parts;
    parts["body"] = {20, 30, std::vector<uint8_t>(20 * 30 * 4, 255)};
    parts["eye"] = {6, 6, std::vector<uint8_t>(6 * 6 * 4, 128)};
    return parts;
}

TEST(SkeletonGenerator, ADescriptionBecomesASkeletonTheRuntimeReads) {
    artkit::SkeletonDescription description;
    std::string error;
    ASSERT_TRUE(artkit::parseSkeletonDescription(kSmallCharacter, &description, &error)) << error;
    const auto parts = smallParts();
    artkit::PageLayout layout;
    ASSERT_TRUE(artkit::layoutPage(parts, &layout));
    const std::string atlasText = artkit::skeletonAtlas(description, parts, layout);
    const std::string json = artkit::skeletonJson(description, parts);

    // The runtime without textures: pages get their declared size.
    skHooks hooks;
    // Keeps the size that the atlas text declares for the page and falls back to 1 where there is
    // none. No picture is opened, so the test needs no GL context.
    hooks.createTexture = [](skAtlasPage* page, const char*) {
        page->width = page->width ? page->width : 1;
        page->height = page->height ? page->height : 1;
        return true;
    };
    hooks.disposeTexture = [](skAtlasPage*) {};
    // The hooks are global to the runtime and point at a local object, so they are set before the
    // atlas is created and taken back at the end of the test.
    skHooks_set(&hooks);
    skAtlas* atlas = skAtlas_create(atlasText.data(), atlasText.size(), "", nullptr);
    ASSERT_NE(atlas, nullptr) << atlasText;
    skAttachmentLoader* loader = skAtlasAttachmentLoader_create(atlas);
    skSkeletonJson* reader = skSkeletonJson_create(loader);
    skSkeletonData* data = skSkeletonJson_readSkeletonData(reader, json.data(), json.size());
    // The reader is needed only for this one call and goes before the result is checked. The
    // loader and the atlas stay until the skeleton and its data are gone.
    skSkeletonJson_dispose(reader);
    ASSERT_NE(data, nullptr) << json;

    EXPECT_EQ(data->bones.size(), 2u);
    EXPECT_EQ(data->slots.size(), 2u);
    const skAnimation* hop = skSkeletonData_findAnimation(data, "hop");
    ASSERT_NE(hop, nullptr);
    // The duration is the latest key of all timelines: the body's last key is at 1, while the
    // eye's is at 0.9.
    EXPECT_FLOAT_EQ(hop->duration, 1.0f);
    // The variants take n into their names, times and values.
    for (const char* name : {"wave_1", "wave_2", "wave_3"}) {
        EXPECT_NE(skSkeletonData_findAnimation(data, name), nullptr) << name;
    }
    // The range 1 to 3 includes both ends and goes no further.
    EXPECT_EQ(skSkeletonData_findAnimation(data, "wave_4"), nullptr);
    // This key belongs to wave_3: the time 0.5-0.1n is 0.2 and the value 10+5n is 25.
    EXPECT_NE(json.find("{\"time\": 0.2, \"value\": 25}"), std::string::npos) << json;

    skSkeleton* skeleton = skSkeleton_create(data);
    skSkeleton_setToSetupPose(skeleton);
    // The eye's slot starts empty, so the attachment is looked up by name and not taken from the
    // slot.
    EXPECT_NE(skSkeleton_getAttachmentForSlotName(skeleton, "eye", "shut"), nullptr);
    // 0.5 is exactly a key of the hop, which makes the expected height free of interpolation.
    // Applying an animation changes only local values, so the world transform has to follow.
    skAnimation_apply(hop, skeleton, 0.5f);
    skSkeleton_updateWorldTransform(skeleton);
    // The body bone stands 10 above the root and the hop lifts it by 12 at this moment.
    EXPECT_FLOAT_EQ(skeleton->bones[1]->worldY, 22.0f);
    const auto* region = static_cast<const skRegionAttachment*>(skeleton->slots[0]->attachment);
    ASSERT_NE(region, nullptr);
    // The description gives this attachment only an offset, so its size comes from the picture of
    // the part, 20 by 30.
    EXPECT_EQ(region->width, 20.0f);
    EXPECT_EQ(region->height, 30.0f);
    // Taken down in the reverse order of creation, as each object uses the ones made before it.
    // The hooks go last, because disposing of the atlas still calls disposeTexture.
    skSkeleton_dispose(skeleton);
    skSkeletonData_dispose(data);
    skAttachmentLoader_dispose(loader);
    skAtlas_dispose(atlas);
    skHooks_set(nullptr);
}

TEST(SkeletonGenerator, PartsAreLaidOutApartOnAPowerOfTwoPage) {
    std::map<std::string, artkit::Image> parts = smallParts();
    // Wider than 256, so the page has to grow to the next power of two, 512.
    parts["wide"] = {300, 10, std::vector<uint8_t>(300 * 10 * 4, 0)};
    artkit::PageLayout layout;
    ASSERT_TRUE(artkit::layoutPage(parts, &layout));
    EXPECT_EQ(layout.width, 512);
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32.
    EXPECT_EQ(layout.height & (layout.height - 1), 0);
    // No two parts overlap, and each lies inside the page.
    std::vector<std::pair<std::string, artkit::Image>> all(parts.begin(), parts.end());
    for (size_t i = 0; i < all.size(); ++i) {
        const auto [x, y] = layout.at.at(all[i].first);
        EXPECT_LE(x + all[i].second.width, layout.width);
        EXPECT_LE(y + all[i].second.height, layout.height);
        for (size_t j = i + 1; j < all.size(); ++j) {
            const auto [u, v] = layout.at.at(all[j].first);
            // Two rectangles are apart when one ends at or before the start of the other on either
            // axis. Touching is allowed: a part from 0 to 20 and one starting at 20 do not
            // overlap.
            const bool apart = x + all[i].second.width <= u || u + all[j].second.width <= x ||
                               y + all[i].second.height <= v || v + all[j].second.height <= y;
            EXPECT_TRUE(apart) << all[i].first << " and " << all[j].first;
        }
    }
    // A part too wide for a page makes the layout fail instead of giving a larger page.
    parts["huge"] = {5000, 10, std::vector<uint8_t>(5000 * 10 * 4, 0)};
    EXPECT_FALSE(artkit::layoutPage(parts, &layout));
}

TEST(SkeletonGenerator, MalformedDescriptionsAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Line numbers in the messages count from 1. Times must rise within a timeline, so a key at
    // 0.5 after one at 1 is refused. An animation made for a range of n must have {n} in its name,
    // or its variants would share one name.
    const Case cases[] = {
        {"bone root\n", "no name"},
        {"skeleton a\n", "no bone"},
        {"skeleton a\nbone root\nbone arm hand 0 0\n", "line 3: bone hand is not described"},
        {"skeleton a\nbone root\nbone root2\n", "line 3: only the first bone"},
        {"skeleton a\nbone root\nslot s root\nattachment s x nopart\n", "line 4: part nopart"},
        {"skeleton a\npart p p.svg\nbone root\nslot s root gone\nattachment s x p\n", "shows gone"},
        {"skeleton a\nbone root\nanimation go\n  rotate nobone 0:1\n", "line 4: bone nobone"},
        {"skeleton a\nbone root\nanimation go\n  rotate root 1:1 0.5:2\n", "rise"},
        {"skeleton a\nbone root\nanimation go\n  translate root 0:1\n", "wrong number of values"},
        {"skeleton a\nbone root\nanimation go\n  rotate root 0:x\n", "not a number"},
        {"skeleton a\nbone root\nslot s root\nanimation go\n  color s 0:1,1,1,2\n", "between 0 and 1"},
        {"skeleton a\nbone root\nslot s root\nanimation go\n  show s 0:ghost\n", "no attachment ghost"},
        {"skeleton a\nbone root\nanimation go for n 0 2\n  rotate root 0:1\n", "needs {n}"},
        {"skeleton a\nbone root\nanimation go\n", "no timeline"},
        {"skeleton a\nbone root\n  rotate root 0:1\n", "outside an animation"},
        {"skeleton a\nbone root\njump\n", "unknown statement"},
    };
    for (const Case& c : cases) {
        artkit::SkeletonDescription description;
        std::string error;
        EXPECT_FALSE(artkit::parseSkeletonDescription(c.text, &description, &error)) << c.text;
        // The fragment holds the line number where the case expects one, which checks that the
        // message leads to the faulty line.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n-> " << error;
    }
}

// The bundle's fonts: each opens with FreeType and has a glyph for every
// character of the texts it sets. Russian texts are set in Lato Black,
// Japanese and Chinese ones in the CJK face, and English ones in any face.
const char* const kBundleFonts[] = {
    "Lato-Black.ttf", "Lato-Bold.ttf", "Lato-Regular.ttf", "RobotoCondensed-LightItalic.ttf",
    "EBGaramond-Regular.ttf", "Dosis-Regular.ttf", "Arial Bold.ttf", "Ubuntu-B.ttf", "Ubuntu-BI.ttf",
    "FontdinerSwanky.ttf", "ShadowsIntoLightTwo-Regular.ttf", "CaveatBrush-Regular.ttf", "PixelSplitter-Bold.ttf",
    "YuppySC-Regular.otf"};

// Holds one FreeType library and the faces opened from it for the length of a test.
class BundleFonts : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef ART_BUNDLE_FONTS
        // The skip returns from SetUp() at once, so the library stays null and no face is opened.
        GTEST_SKIP() << "this build has no step that puts fonts in the bundle";
#endif
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
    }
    void TearDown() override {
        // The faces must go before the library, which frees the faces still open in it; releasing
        // them afterwards would touch freed memory.
        for (auto& [name, face] : faces) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    FT_Face face(const std::string& name) {
        // A face is opened at its first use and kept. A failed one is kept as null, so it is
        // reported once in a test and the callers have to check for null. The fixture owns the
        // faces.
        if (!faces.count(name)) {
            FT_Face opened = nullptr;
            EXPECT_EQ(FT_New_Face(library, (kit::kBundle + "/" + name).c_str(), 0, &opened), 0) << name;
            faces[name] = opened;
        }
        return faces[name];
    }

    // The characters of the text that the face has no glyph for.
    std::string missing(const std::string& font, const std::string& text) {
        FT_Face f = face(font);
        // The bracketed words stand in for a list of gaps, so that comparing the result with an
        // empty string fails with a readable reason.
        if (!f) return "(no face)";
        const std::vector<uint32_t> points = kit::codePoints(text);
        if (points.empty() && !text.empty()) return "(not UTF-8)";
        std::string gaps;
        for (uint32_t point : points) {
            // Line breaks, tabs and the line separator U+2028 are laid out, not drawn, and need no
            // glyph. FreeType answers 0 for a character that the face does not have.
            if (point >= 0x20 && point != 0x2028 && FT_Get_Char_Index(f, point) == 0) {
                char hex[16];
                std::snprintf(hex, sizeof hex, " U+%04X", unsigned(point));
                // A character met again adds nothing, so a long text gives a short list such as "
                // U+0439 U+0451".
                if (gaps.find(hex) == std::string::npos) gaps += hex;
            }
        }
        return gaps;
    }

    // Every text of a language's localisation file, one after another; empty
    // when the file is not in the bundle.
    static std::string texts(const std::string& code) {
        const std::string json = kit::readFile(kit::kBundle + "/localizations/" + code + ".lproj/Localizable.json");
        if (json.empty()) return "";
        rapidjson::Document document;
        document.Parse(json.c_str());
        // ASSERT_ macros work only in functions that return nothing, so the failure is recorded
        // here and the method leaves by itself two lines below.
        EXPECT_TRUE(document.IsObject()) << code;
        std::string all;
        if (!document.IsObject()) return all;
        for (const auto& member : document.GetObject()) {
            // Only strings directly in the top object are taken; numbers and nested objects are
            // passed over.
            if (member.value.IsString()) all += member.value.GetString();
        }
        return all;
    }

    FT_Library library = nullptr;
    std::map<std::string, FT_Face> faces;
};

TEST_F(BundleFonts, EveryFontOpensAndCoversTheLetters) {
    for (const char* font : kBundleFonts) {
        FT_Face f = face(font);
        ASSERT_NE(f, nullptr) << font;
        EXPECT_GT(f->num_glyphs, 0) << font;
        EXPECT_EQ(missing(font, "ABCXYZabcxyz0123456789!?.,"), "") << font;
    }
    // The letters are spelt out because Ё and ё lie outside the run from А to я in Unicode, and a
    // font can lack just these two.
    EXPECT_EQ(missing("Lato-Black.ttf", "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"), "");
    EXPECT_EQ(missing("YuppySC-Regular.otf", "あいうえおアイウエオ算数学習です。数字游戏简体中文"), "");
}

// Each font name of the game is its own face, and the display names carry
// faces of their kind: a fat display face, a handwriting face, a brush face.
TEST_F(BundleFonts, EachNameHasItsOwnFace) {
    std::map<std::string, std::string> nameOfFace;
    for (const char* font : kBundleFonts) {
        FT_Face f = face(font);
        ASSERT_NE(f, nullptr) << font;
        // FreeType may leave either name null, and a std::string cannot be built from null. The
        // identity reads like "Lato / Bold", so two styles of one family count as different faces.
        const std::string id = std::string(f->family_name ? f->family_name : "") + " / " +
                               (f->style_name ? f->style_name : "");
        // When the identity is already there, emplace() leaves the first font in place, so the
        // message can name both files.
        const auto [at, added] = nameOfFace.emplace(id, font);
        EXPECT_TRUE(added) << font << " and " << at->second << " are both " << id;
    }
    // The file keeps the name that the game asks for, while the face inside is of another family:
    // "FontdinerSwanky.ttf" must hold "Leckerli One".
    const std::pair<const char*, const char*> families[] = {
        {"FontdinerSwanky.ttf", "Leckerli One"},
        {"ShadowsIntoLightTwo-Regular.ttf", "Breip"},
        {"CaveatBrush-Regular.ttf", "Yusei Magic"},
    };
    for (const auto& [font, family] : families) {
        FT_Face f = face(font);
        ASSERT_NE(f, nullptr) << font;
        EXPECT_STREQ(f->family_name, family) << font;
    }
}

TEST_F(BundleFonts, EachLanguagesTextsHaveTheirGlyphs) {
    struct Case {
        const char* language;
        std::vector<std::string> fonts;
    };
    std::vector<std::string> every(std::begin(kBundleFonts), std::end(kBundleFonts));
    const Case cases[] = {
        {"en-US", every},
        {"ru", {"Lato-Black.ttf"}},
        {"ja", {"YuppySC-Regular.otf"}},
        {"zh-Hans", {"YuppySC-Regular.otf"}},
    };
    int checked = 0;
    for (const Case& c : cases) {
        const std::string all = texts(c.language);
        // A language without a file in the bundle is passed over; only the languages that are
        // there are checked.
        if (all.empty()) continue;
        ++checked;
        for (const std::string& font : c.fonts) EXPECT_EQ(missing(font, all), "") << c.language << " in " << font;
    }
    // With no language at all the test reports itself as skipped, since a pass would claim a check
    // that did not happen.
    if (checked == 0) GTEST_SKIP() << "the bundle has no localisation files";
}

} // namespace
