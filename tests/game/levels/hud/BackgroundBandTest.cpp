/*
 * Checks that background strips whose pictures have clear rows at the top or bottom get smaller
 * textures without looking or measuring any different. Each test writes pictures with a chosen
 * band of drawn rows, builds a layer and compares texture rows with the strip's content size. The
 * texture cache is shared by all layers, so what it holds when a layer is created decides whether
 * the layer gets a trimmed texture, a whole one or one made earlier.
 */
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "game/levels/hud/LevelBackground.h"
#include "tests/game/levels/LevelTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using leveltest::LevelTest;

// The window-high strips keep only their drawn rows in their textures; these
// check that they still measure and draw as the whole pictures did.
class BackgroundBandTest : public LevelTest {
protected:
    static std::string bandPicturePath(const char* file) {
        return std::string(LevelBackgroundLayer::kFolder) + "0/" + file;
    }

    // A picture 100 x 160 drawn only in rows [first, last] (none when first
    // > last): colours and alphas change along both axes, so that any shift
    // of a row or column shows.
    void writeBandPicture(const char* file, int first, int last) {
        fixtures::Bytes pixels;
        for (int y = 0; y < 160; ++y) {
            for (int x = 0; x < 100; ++x) {
                if (y < first || y > last) {
                    pixels.insert(pixels.end(), {0, 0, 0, 0});
                    continue;
                }
                // The first and last drawn rows are faint, with alpha 90, and the rows between run
                // from 120 to 255. Trimming that took faint rows for clear ones would lose the
                // edges and show up in the row counts.
                const auto alpha = static_cast<uint8_t>(y == first || y == last ? 90 : 120 + (x + y) % 136);
                pixels.insert(pixels.end(), {static_cast<uint8_t>(2 * x), static_cast<uint8_t>(40 + y),
                                             static_cast<uint8_t>((7 * x + 3 * y) % 256), alpha});
            }
        }
        const fixtures::Bytes png = fixtures::encodeRgbaPng(100, 160, pixels);
        writeResource(bandPicturePath(file), std::string(png.begin(), png.end()));
    }

    static engine::Sprite* firstStrip(LevelBackgroundLayer* layer, int z) {
        for (engine::Node* child : layer->getChildren()) {
            // Gives null both when nothing has that z order and when the first such child is not a
            // sprite. Mountains are at 1, the sun at 2 and clouds at 3.
            if (child->getLocalZOrder() == z) return dynamic_cast<engine::Sprite*>(child);
        }
        return nullptr;
    }

    // The frame with only this layer in the running scene.
    std::vector<uint8_t> drawnAlone(LevelBackgroundLayer* layer) {
        engine::Node* holder = engine::Node::create();
        holder->addChild(layer);
        director->getRunningScene()->addChild(holder);
        frame();
        readFrame();
        // The pixels are copied out before the holder leaves the scene. Removing the holder may
        // free it along with its children, so a caller that still needs the layer has to retain it
        // first.
        std::vector<uint8_t> pixels = lastFrame();
        holder->removeFromParent();
        return pixels;
    }

    static engine::TextureCache* textures() { return engine::Director::getInstance()->getTextureCache(); }
};

TEST_F(BackgroundBandTest, StripsWithClearRowsDrawAsTheWholePicturesDid) {
    writeBandPicture("mountains.png", 70, 150);
    writeBandPicture("clouds.png", 12, 40);
    writeBandPicture("sun.png", 0, 60);
    // The whole pictures, already cached under their paths, are drawn as they are.
    for (const char* file : {"mountains.png", "clouds.png", "sun.png"}) {
        // The key must be the full path, since that is where the layer looks; a picture found
        // there is used untrimmed.
        ASSERT_NE(textures()->addImage(engine::FileUtils::getInstance()->fullPathForFilename(bandPicturePath(file))),
                  nullptr);
    }
    LevelBackgroundLayer* whole = LevelBackgroundLayer::create(0);
    ASSERT_NE(whole, nullptr);
    whole->retain();
    retained.push_back(whole);
    ASSERT_NE(firstStrip(whole, 1), nullptr);
    EXPECT_EQ(firstStrip(whole, 1)->getTexture()->getPixelsHigh(), 160);
    const std::vector<uint8_t> expected = drawnAlone(whole);

    // Without this the second layer would find the whole pictures again and the test would compare
    // them with themselves. It has to come after the first layer has been drawn.
    textures()->removeAllTextures();
    LevelBackgroundLayer* banded = LevelBackgroundLayer::create(0);
    ASSERT_NE(banded, nullptr);
    banded->retain();
    retained.push_back(banded);
    struct Case {
        int z;
        int textureRows;
    };
    // The drawn rows and a clear one on each side where the picture has one.
    for (const Case& c : {Case{1, 83}, Case{3, 31}, Case{2, 62}}) {
        engine::Sprite* strip = firstStrip(banded, c.z);
        ASSERT_NE(strip, nullptr) << c.z;
        EXPECT_EQ(strip->getTexture()->getPixelsHigh(), c.textureRows) << c.z;
        EXPECT_EQ(strip->getTexture()->getPixelsWide(), 100) << c.z;
        // The strip still reports the whole picture's size, which scaling and tiling rely on.
        EXPECT_FLOAT_EQ(strip->getContentSize().height, 160) << c.z;
        EXPECT_FLOAT_EQ(strip->getContentSize().width, 100) << c.z;
    }
    EXPECT_FLOAT_EQ(banded->getTiledWidth(), whole->getTiledWidth());
    const std::vector<uint8_t> seen = drawnAlone(banded);
    // Has to be fatal: the loop below indexes both frames by the size of the first.
    ASSERT_EQ(seen.size(), expected.size());
    size_t differing = 0;
    int worst = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        const int difference = std::abs(static_cast<int>(seen[i]) - static_cast<int>(expected[i]));
        if (difference > 0) ++differing;
        // A difference of one step per channel is accepted as rounding; a band shifted by a single
        // row would change the varied colours by more.
        worst = std::max(worst, difference);
    }
    EXPECT_LE(worst, 1) << differing << " channel values differ";
}

TEST_F(BackgroundBandTest, PicturesWithNothingToTrimAreCachedWhole) {
    struct Case {
        int first;
        int last;
    };
    // Drawn from top to bottom, and drawn nowhere.
    for (const Case& c : {Case{0, 159}, Case{1, 0}}) {
        // Both cases write to the same path, so the first picture's texture has to go or the
        // second case would be given it.
        textures()->removeAllTextures();
        writeBandPicture("mountains.png", c.first, c.last);
        LevelBackgroundLayer* layer = LevelBackgroundLayer::create(0);
        ASSERT_NE(layer, nullptr);
        engine::Sprite* strip = firstStrip(layer, 1);
        ASSERT_NE(strip, nullptr) << c.first;
        EXPECT_EQ(strip->getTexture()->getPixelsHigh(), 160) << c.first;
        // An untrimmed picture is found in the cache under its own full path, as any ordinarily
        // loaded one would be.
        EXPECT_EQ(strip->getTexture(), textures()->getTextureForKey(engine::FileUtils::getInstance()->fullPathForFilename(
                                           bandPicturePath("mountains.png"))))
            << c.first;
    }
}

TEST_F(BackgroundBandTest, ALaterLayerReusesTheBandTexture) {
    writeBandPicture("mountains.png", 40, 100);
    LevelBackgroundLayer* first = LevelBackgroundLayer::create(0);
    LevelBackgroundLayer* second = LevelBackgroundLayer::create(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(firstStrip(first, 1), nullptr);
    ASSERT_NE(firstStrip(second, 1), nullptr);
    // The same texture object, not merely an equal one, so the picture is trimmed and stored once.
    EXPECT_EQ(firstStrip(first, 1)->getTexture(), firstStrip(second, 1)->getTexture());
    // Rows 40 to 100 are 61, with a clear one on each side 63.
    EXPECT_EQ(firstStrip(second, 1)->getTexture()->getPixelsHigh(), 63);
    EXPECT_FLOAT_EQ(firstStrip(second, 1)->getContentSize().height, 160);
}

TEST_F(BackgroundBandTest, AnUnreadablePictureLeavesTheThemesOtherPicturesBanded) {
    // The theme's pictures are read side by side; one that is no picture
    // must cost only its own strip.
    writeBandPicture("mountains.png", 40, 100);
    writeResource(bandPicturePath("clouds.png"), "not a picture");
    writeBandPicture("sun.png", 0, 60);
    LevelBackgroundLayer* layer = LevelBackgroundLayer::create(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(firstStrip(layer, 1), nullptr);
    EXPECT_EQ(firstStrip(layer, 1)->getTexture()->getPixelsHigh(), 63);
    // The broken picture gives no strip at all, while the ones written before and after it are
    // trimmed as usual.
    EXPECT_EQ(firstStrip(layer, 3), nullptr);
    ASSERT_NE(firstStrip(layer, 2), nullptr);
    EXPECT_EQ(firstStrip(layer, 2)->getTexture()->getPixelsHigh(), 62);
    EXPECT_FLOAT_EQ(firstStrip(layer, 2)->getContentSize().height, 160);
}

} // namespace
