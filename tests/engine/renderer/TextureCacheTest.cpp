/*
 * Checks TextureCache against real files in a scratch tree and a live GL context, using the
 * director's cache in nearly all tests. Synchronous loads return the texture or null at once.
 * Asynchronous loads report through callbacks that the tests collect in answers, and a file that
 * has to be decoded is answered only while the scheduler runs, so those tests keep calling tick()
 * until the answers arrive. Default pixel format, ETC1 suffix and resource root are process-wide
 * settings, which TearDown puts back for the next test.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"

#include "tests/engine/director/DirectorTestSupport.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/engine/renderer/TextureTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using engine::Director;
using engine::FileUtils;
using engine::Image;
using engine::Texture2D;
using engine::TextureCache;
using fixtures::Bytes;
using PF = Texture2D::PixelFormat;

namespace {

// What one callback saw.
struct Answer {
    std::string name;
    // Stays null when the load failed, since a failure is also reported through the callback.
    Texture2D* texture = nullptr;
    bool onMainThread = false;
};

class TextureCacheTest : public texturetest::GLTest {
protected:
    void SetUp() override {
        texturetest::GLTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        FileUtils::destroyInstance();
        // write() puts its files under this root, so tests can load them by relative name.
        FileUtils::setResourceRootPath(tree.resources());
        director = Director::getInstance();
        cache = director->getTextureCache();
        ASSERT_NE(cache, nullptr);
        // SetUp runs on the thread that later ticks the scheduler, so callbacks are compared with
        // this id.
        mainThread = std::this_thread::get_id();
    }

    void TearDown() override {
        // The pool is emptied before the purge to drop references left by the test, and again
        // afterwards for anything the purge itself put there.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        // Asks for an existing director only, so that a test skipped in SetUp does not create one
        // just to destroy it.
        if (Director* current = Director::getInstanceIfExists()) {
            current->purgeDirector();
        }
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath("");
        // These are static settings that some tests change. Left as they were, they would alter
        // the format or the companion lookup in later tests.
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        TextureCache::setETC1AlphaFileSuffix("@alpha");
        texturetest::GLTest::TearDown();
    }

    // Returns the full path, which is also the key under which the cache stores the file.
    std::string write(const std::string& name, const Bytes& bytes) {
        return tree.writeFile("res/" + name, std::string(bytes.begin(), bytes.end()));
    }

    // Different seeds give pictures with different pixels. The default 4 x 4 size needs 4 * 4 * 4
    // = 64 bytes of RGBA.
    std::string writePng(const std::string& name, int width = 4, int height = 4, uint32_t seed = 1) {
        return write(name,
                     fixtures::encodeRgbaPng(width, height, fixtures::pattern(width * height * 4, seed)));
    }

    // One frame of the scheduler, then the end-of-frame pool clear.
    void tick() {
        // The cache delivers finished loads from a scheduled step, so this call is where callbacks
        // run. The pool is cleared afterwards, and only then do reference counts show what the
        // cache alone holds.
        director->getScheduler()->update(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Ticks until the condition holds or five seconds have passed.
    bool tickUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first tick, so one that already holds costs no frame.
        // On a timeout the result is false and the caller's ASSERT reports it.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            tick();
            // Gives the loader thread time to work instead of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::function<void(Texture2D*)> record(const std::string& name) {
        // The name is captured by value because the callback can run long after the caller's
        // string is gone. The push takes no lock, which relies on callbacks arriving on the main
        // thread, as the stored flag lets a test check.
        return [this, name](Texture2D* texture) {
            answers.push_back({name, texture, std::this_thread::get_id() == mainThread});
        };
    }

    testsupport::ScratchTree tree;
    Director* director = nullptr;
    TextureCache* cache = nullptr;
    std::thread::id mainThread;
    std::vector<Answer> answers;
};

// A 4 x 4 ETC1 file of one block.
Bytes etc1File() {
    const uint8_t base1[3] = {12, 3, 7};
    const uint8_t base2[3] = {1, 14, 9};
    // The file is a 16 byte header followed by one 8 byte block, 24 bytes in all. The truncation
    // test relies on this split.
    return fixtures::pkm(4, 4, fixtures::etc1IndividualBlock(base1, base2, 2, 5, false, 0x1234ABCD));
}

} // namespace

// ---------------------------------------------------------------------------
// Synchronous loading

TEST_F(TextureCacheTest, LoadIsKeyedByTheFullPath) {
    const std::string full = writePng("a.png");
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->getName(), 0u);
    // The one reference belongs to the cache. A caller who wants to keep the texture beyond its
    // removal has to retain it.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(texture->getPath(), full);

    // The relative name is resolved before the lookup, so both spellings lead to one entry and the
    // description counts a single texture.
    EXPECT_EQ(cache->addImage("a.png"), texture);
    EXPECT_EQ(cache->addImage(full), texture);
    EXPECT_EQ(cache->getTextureForKey("a.png"), texture);
    EXPECT_EQ(cache->getTextureForKey(full), texture);
    EXPECT_EQ(cache->getTextureFilePath(texture), full);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, MissingOrBrokenFilesGiveNull) {
    // The first file has no PNG signature at all. The second starts as a proper PNG and ends
    // halfway, so it fails later, during decoding.
    write("broken.png", Bytes(64, 0x11));
    Bytes cut = fixtures::encodeRgbaPng(4, 4, fixtures::pattern(64));
    cut.resize(cut.size() / 2);
    write("cut.png", cut);

    for (const char* name : {"", "missing.png", "broken.png", "cut.png"}) {
        EXPECT_EQ(cache->addImage(name), nullptr) << name;
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    EXPECT_EQ(cache->getTextureFilePath(nullptr), "");
}

TEST_F(TextureCacheTest, ImageAboveTheMaximumSizeGivesNull) {
    writePng("big.png", 8, 8);
    // The file itself is a valid 8 x 8 picture. With the limit lowered to 4 it is the texture that
    // cannot be made, and no entry may remain in the cache.
    texturetest::MaxTextureSize::set(4);
    EXPECT_EQ(cache->addImage("big.png"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("big.png"), nullptr);
}

TEST_F(TextureCacheTest, DecodedImageIsCachedUnderItsKeyVerbatim) {
    const Bytes rgba = fixtures::pattern(2 * 2 * 4);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 2, 2, 8));
    Texture2D* texture = cache->addImage(image, "generated");
    ASSERT_NE(texture, nullptr);
    // Still 1, so the cache has kept no reference to the image and the caller may release it.
    EXPECT_EQ(image->getReferenceCount(), 1u);
    EXPECT_EQ(cache->getTextureForKey("generated"), texture);
    // A second image under the same key finds the first texture.
    EXPECT_EQ(cache->addImage(image, "generated"), texture);
    EXPECT_EQ(cache->addImage(nullptr, "other"), nullptr);
    image->release();
}

TEST_F(TextureCacheTest, RemovalByKeyUnusedAndAll) {
    writePng("kept.png", 4, 4, 1);
    writePng("dropped.png", 4, 4, 2);
    Texture2D* kept = cache->addImage("kept.png");
    Texture2D* dropped = cache->addImage("dropped.png");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(dropped, nullptr);
    // The count is now 2, one for the cache and one for this holder. A texture counts as unused
    // when only the cache's reference is left, which is the case for the other one.
    kept->retain(); // a sprite holds it

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("kept.png"), kept);
    EXPECT_EQ(cache->getTextureForKey("dropped.png"), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 2u);

    // Removing an unknown key does nothing.
    cache->removeTextureForKey("nothing.png");
    // Removal by key does not ask whether the texture is in use. It gives up the cache's reference
    // only, so the count drops from 2 to 1 and the holder can go on using it.
    cache->removeTextureForKey("kept.png");
    EXPECT_EQ(cache->getTextureForKey("kept.png"), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();

    writePng("again.png");
    ASSERT_NE(cache->addImage("again.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, InfoDumpListsEachTextureAndTheTotal) {
    EXPECT_EQ(cache->getCachedTextureInfo(), "TextureCache dumpDebugInfo: 0 textures, for 0 KB (0.00 MB)\n");

    // 256 * 128 * 4 = 131072 bytes are 128 KB, or 0.125 MB, which the expected text shows with two
    // decimals as 0.12.
    const Bytes rgba(256 * 128 * 4, 0x7F);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 256, 128, 8));
    Texture2D* texture = cache->addImage(image, "wide");
    image->release();
    ASSERT_NE(texture, nullptr);
    // The 32 bits per pixel and the size in the expected text depend on this format, so the test
    // stops here if it differs.
    ASSERT_EQ(texture->getPixelFormat(), PF::RGBA8888);

    // The GL name differs from run to run, so it is read from the texture and not written into the
    // text.
    const std::string expected = "\"wide\" rc=1 id=" + std::to_string(texture->getName()) +
                                 " 256 x 128 @ 32 bpp => 128 KB\n"
                                 "TextureCache dumpDebugInfo: 1 textures, for 128 KB (0.12 MB)\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);
}

TEST_F(TextureCacheTest, Etc1CompanionFileBecomesTheAlphaTexture) {
    write("tile.pkm", etc1File());
    // The suffix goes after the whole file name, extension included.
    write("tile.pkm@alpha", etc1File());
    write("plain.pkm", etc1File());

    Texture2D* tile = cache->addImage("tile.pkm");
    ASSERT_NE(tile, nullptr);
    EXPECT_NE(tile->getAlphaTextureName(), 0u);
    EXPECT_TRUE(tile->hasPremultipliedAlpha());
    // Decoded to RGB in software, then converted like any image to the
    // default alpha pixel format.
    EXPECT_EQ(tile->getPixelFormat(), PF::RGBA8888);

    Texture2D* plain = cache->addImage("plain.pkm");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getAlphaTextureName(), 0u);

    // Without a suffix there are no companion files.
    cache->removeAllTextures();
    // The cache was emptied first because a cached tile.pkm would be returned as it is, alpha
    // texture included, and the changed suffix would have no effect.
    TextureCache::setETC1AlphaFileSuffix("");
    Texture2D* again = cache->addImage("tile.pkm");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getAlphaTextureName(), 0u);
}

TEST_F(TextureCacheTest, TruncatedEtc1PayloadIsRefused) {
    // The header promises 8 x 8 pixels (four blocks); one block follows.
    Bytes file = etc1File();
    // Skipping 16 bytes drops the old header and leaves one 8 byte block, where 8 x 8 pixels need
    // 4 * 8 = 32 bytes.
    Bytes truncated = fixtures::pkm(8, 8, Bytes(file.begin() + 16, file.end()));
    write("short.pkm", truncated);
    EXPECT_EQ(cache->addImage("short.pkm"), nullptr);

    // The same file must fail on the asynchronous path too. It exists, so the null comes only
    // after the loader has tried it.
    cache->addImageAsync("short.pkm", record("short"));
    ASSERT_TRUE(tickUntil([this] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].texture, nullptr);
    EXPECT_EQ(cache->getTextureForKey("short.pkm"), nullptr);
}

TEST_F(TextureCacheTest, NinePatchFileRecordsItsWholeTextureCapInsets) {
    // 20 x 12 picture: opaque marks on the top row at x 5..14 and on the
    // left column at y 3..8, the rest of the border transparent.
    const int width = 20, height = 12;
    Bytes rgba(size_t(width) * height * 4, 0);
    // Starting at 1 in both directions leaves row 0 and column 0 transparent for the marks. Only
    // alpha, the fourth byte of each pixel, is set.
    for (int y = 1; y < height; ++y)
        for (int x = 1; x < width; ++x)
            rgba[(size_t(y) * width + x) * 4 + 3] = 255;
    for (int x = 5; x < 15; ++x)
        rgba[size_t(x) * 4 + 3] = 255;
    for (int y = 3; y < 9; ++y)
        rgba[size_t(y) * width * 4 + 3] = 255;
    const Bytes png = fixtures::encodeRgbaPng(width, height, rgba);
    write("panel.9.png", png);
    write("panel.png", png);

    Texture2D* marked = cache->addImage("panel.9.png");
    ASSERT_NE(marked, nullptr);
    // The marks from x 5 to 14 and y 3 to 8 give a width of 10 and a height of 6. The origin is
    // counted from the corner of the whole picture, so the one pixel border is not subtracted,
    // which would give 4, 2.
    EXPECT_EQ(marked->getSpriteFrameCapInset(nullptr), engine::Rect(5, 3, 10, 6));

    // The same picture under an ordinary name is just a picture.
    Texture2D* plain = cache->addImage("panel.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getSpriteFrameCapInset(nullptr), engine::Rect::ZERO);
}

// ---------------------------------------------------------------------------
// Asynchronous loading

TEST_F(TextureCacheTest, SeveralLoadsAnswerInRequestOrderOnTheMainThread) {
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("f" + std::to_string(i) + ".png");
        // Widths run from 4 to 9, one for each file, so a texture handed to the wrong callback
        // would be noticed by its size.
        writePng(names.back(), 4 + i, 4, static_cast<uint32_t>(i + 1));
    }
    // All six requests are made before the first tick, so the order of the answers is decided by
    // the cache alone.
    for (const std::string& name : names) {
        cache->addImageAsync(name, record(name));
    }
    // Nothing is answered before the scheduler runs.
    EXPECT_TRUE(answers.empty());

    ASSERT_TRUE(tickUntil([&] { return answers.size() == names.size(); }));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(answers[i].name, names[i]);
        EXPECT_TRUE(answers[i].onMainThread) << names[i];
        ASSERT_NE(answers[i].texture, nullptr) << names[i];
        EXPECT_EQ(answers[i].texture, cache->getTextureForKey(names[i]));
        EXPECT_EQ(answers[i].texture->getPixelsWide(), 4 + static_cast<int>(i));
    }
    // After the frame the cache holds the only reference.
    EXPECT_EQ(answers[0].texture->getReferenceCount(), 1u);

    // Once everything is answered the step is no longer scheduled: more
    // frames change nothing.
    tick();
    tick();
    EXPECT_EQ(answers.size(), names.size());
}

TEST_F(TextureCacheTest, CachedFileIsAnsweredAtOnce) {
    writePng("ready.png");
    Texture2D* texture = cache->addImage("ready.png");
    ASSERT_NE(texture, nullptr);
    // No tick follows, so the callback must have run inside this call.
    cache->addImageAsync("ready.png", record("ready"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].texture, texture);
}

TEST_F(TextureCacheTest, MissingFileIsAnsweredWithNullAtOnce) {
    // A file that cannot be found is answered inside the call, without waiting for the scheduler.
    // A file that exists but cannot be decoded is answered later, in a tick.
    cache->addImageAsync("missing.png", record("missing"));
    cache->addImageAsync("", record("empty"));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].texture, nullptr);
    EXPECT_EQ(answers[1].texture, nullptr);
    // A request without a callback is fine too.
    cache->addImageAsync("missing.png", nullptr);
}

TEST_F(TextureCacheTest, TwoRequestsForOneFileShareTheTexture) {
    writePng("twice.png");
    cache->addImageAsync("twice.png", record("first"));
    // No frame has run since the first request, so the texture is not cached yet and this request
    // cannot be answered at once. It must still end with the same texture, not a second copy.
    cache->addImageAsync("twice.png", record("second"));
    ASSERT_TRUE(tickUntil([this] { return answers.size() == 2; }));
    ASSERT_NE(answers[0].texture, nullptr);
    EXPECT_EQ(answers[0].texture, answers[1].texture);
}

TEST_F(TextureCacheTest, UndecodableFileIsAnsweredWithNullAndNotCached) {
    // The file exists, so the request passes the check for missing files and fails only when it is
    // decoded.
    write("noise.png", Bytes(128, 0x5A));
    cache->addImageAsync("noise.png", record("noise"));
    ASSERT_TRUE(tickUntil([this] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].texture, nullptr);
    EXPECT_EQ(cache->getTextureForKey("noise.png"), nullptr);
}

TEST_F(TextureCacheTest, FailedUploadIsNeitherCachedNorHandedOn) {
    writePng("big.png", 8, 8);
    writePng("small.png", 4, 4);
    // Both files decode, but only the small one fits the limit. The failure of the first must not
    // hold up the request queued behind it.
    texturetest::MaxTextureSize::set(4);
    cache->addImageAsync("big.png", record("big"));
    cache->addImageAsync("small.png", record("small"));
    ASSERT_TRUE(tickUntil([this] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0].texture, nullptr);
    EXPECT_EQ(cache->getTextureForKey("big.png"), nullptr);
    EXPECT_NE(answers[1].texture, nullptr);
}

TEST_F(TextureCacheTest, RequestKeepsThePixelFormatOfItsTime) {
    writePng("packed.png");
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    cache->addImageAsync("packed.png", record("packed"));
    // No tick has run yet, so the texture is created while this format is the default. It must
    // still use RGBA4444, the default when the request was made.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    ASSERT_TRUE(tickUntil([this] { return !answers.empty(); }));
    ASSERT_NE(answers[0].texture, nullptr);
    EXPECT_EQ(answers[0].texture->getPixelFormat(), PF::RGBA4444);
}

TEST_F(TextureCacheTest, Etc1CompanionIsLoadedAsynchronouslyToo) {
    write("tile.pkm", etc1File());
    write("tile.pkm@alpha", etc1File());
    cache->addImageAsync("tile.pkm", record("tile"));
    // One answer covers both files, so the alpha texture must already be attached when the
    // callback runs.
    ASSERT_TRUE(tickUntil([this] { return !answers.empty(); }));
    ASSERT_NE(answers[0].texture, nullptr);
    EXPECT_NE(answers[0].texture->getAlphaTextureName(), 0u);
}

TEST_F(TextureCacheTest, UnboundRequestsStillLoadWithoutCallback) {
    writePng("a.png", 4, 4, 1);
    writePng("b.png", 4, 4, 2);
    writePng("c.png", 4, 4, 3);
    cache->addImageAsync("a.png", record("a"));
    // The third argument replaces the path as the key for unbinding. Requests without it are
    // unbound by their file name, as a.png is below.
    cache->addImageAsync("b.png", record("b"), "group");
    cache->addImageAsync("c.png", record("c"));
    // Unbinding drops the callback but not the load, so a.png still ends up in the cache. An
    // unknown key is ignored.
    cache->unbindImageAsync("a.png");
    cache->unbindImageAsync("no such key");

    // The wait looks at the cache and not at the answers, because a.png never answers. Requests
    // finish in order, so once c.png is cached the two before it are done.
    ASSERT_TRUE(tickUntil([this] { return cache->getTextureForKey("c.png") != nullptr; }));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].name, "b");
    EXPECT_EQ(answers[1].name, "c");
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);

    writePng("d.png", 4, 4, 4);
    writePng("e.png", 4, 4, 5);
    cache->addImageAsync("d.png", record("d"));
    cache->addImageAsync("e.png", record("e"), "group");
    // Covers both kinds of key. The number of answers therefore stays at 2 although both files are
    // loaded.
    cache->unbindAllImageAsync();
    ASSERT_TRUE(tickUntil([this] { return cache->getTextureForKey("e.png") != nullptr; }));
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_NE(cache->getTextureForKey("d.png"), nullptr);
}

TEST_F(TextureCacheTest, CallbackMayStartAnotherLoad) {
    writePng("first.png", 4, 4, 1);
    writePng("second.png", 4, 4, 2);
    // This callback runs while the cache is delivering answers, so adding a request from inside it
    // must not upset the delivery. The flag is simply set to true here and is not checked.
    cache->addImageAsync("first.png", [this](Texture2D* texture) {
        answers.push_back({"first", texture, true});
        cache->addImageAsync("second.png", record("second"));
    });
    ASSERT_TRUE(tickUntil([this] { return answers.size() == 2; }));
    EXPECT_NE(answers[1].texture, nullptr);
}

TEST_F(TextureCacheTest, LoaderStopsAndStartsAgain) {
    // Never loaded asynchronously: nothing to join.
    cache->waitForQuit();

    writePng("one.png", 4, 4, 1);
    cache->addImageAsync("one.png", record("one"));
    ASSERT_TRUE(tickUntil([this] { return answers.size() == 1; }));
    // The only request has been answered by now, so the loader is stopped while it has nothing
    // left to do.
    cache->waitForQuit();

    // A request after the stop starts a new loader.
    writePng("two.png", 4, 4, 2);
    cache->addImageAsync("two.png", record("two"));
    ASSERT_TRUE(tickUntil([this] { return answers.size() == 2; }));
    EXPECT_NE(answers[1].texture, nullptr);
}

TEST_F(TextureCacheTest, CacheDestroyedWithLoadsInFlightStopsItsThread) {
    for (int i = 0; i < 8; ++i) {
        writePng("p" + std::to_string(i) + ".png", 16, 16, static_cast<uint32_t>(i + 1));
    }
    // A separate cache is used because releasing its single reference destroys it, while the
    // director's cache stays alive for TearDown.
    auto* own = new TextureCache();
    // No tick runs between these requests and the release, so none of them can have been answered.
    for (int i = 0; i < 8; ++i) {
        own->addImageAsync("p" + std::to_string(i) + ".png", record("p"));
    }
    // No waitForQuit: the destructor stops and joins the loader itself, drops
    // the unanswered requests and the scheduled step.
    own->release();
    // A step still scheduled for the destroyed cache would run in these frames and touch freed
    // memory or deliver an answer.
    tick();
    tick();
    EXPECT_TRUE(answers.empty());
}

// ---------------------------------------------------------------------------
// The director's statistics glyphs

TEST_F(TextureCacheTest, DirectorStatisticsGlyphsBecomeARealTexture) {
    // The frame below is run with this view set on the director, and the glyph texture is looked
    // up in the cache after it.
    auto* view = engine::testing_director::TestGLView::create(480, 320, nullptr);
    director->setOpenGLView(view);
    // Fixes the starting format, so that the last check can tell a restored default from one that
    // happened to match.
    ASSERT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA8888);
    director->setDisplayStats(true);
    director->mainLoop(1.0f / 60);

    Texture2D* glyphs = cache->getTextureForKey(Director::STATS_TEXTURE_KEY);
    ASSERT_NE(glyphs, nullptr);
    EXPECT_NE(glyphs->getName(), 0u);
    // The glyphs have a different format from the default checked above, which shows that the
    // switch took effect for them.
    EXPECT_EQ(glyphs->getPixelFormat(), PF::RGBA4444);
    // The director switches the default format only while it makes the glyphs.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA8888);
}
