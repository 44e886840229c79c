/*
 * Tests textures in three stages: the pixel-format table and software conversions, which work on
 * plain memory; object state and refused arguments, which need no GL context; and uploads on an
 * off-screen context. The GL tests check both what the texture object reports and what GL itself
 * holds, by reading back pixels, parameters and names. Small holders release textures and restore
 * the process-wide default format, so a failed assertion that leaves a test early does not affect
 * later ones.
 */
#include "engine/renderer/Texture2D.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/FontDefinition.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"

#include "tests/engine/platform/ImageTestSupport.h"
#include "tests/engine/renderer/TextureTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using engine::Image;
using engine::Rect;
using engine::Size;
using engine::SpriteFrame;
using engine::Texture2D;
using fixtures::Bytes;
using imagetest::ImageHolder;
using PF = Texture2D::PixelFormat;

namespace {

// A texture that releases itself.
struct TextureHolder {
    // A new texture starts with one reference, which belongs to the holder, so a single release in
    // the destructor balances it.
    Texture2D* texture = new Texture2D();
    TextureHolder() = default;
    // A copy would release the same reference a second time.
    TextureHolder(const TextureHolder&) = delete;
    TextureHolder& operator=(const TextureHolder&) = delete;
    ~TextureHolder() { texture->release(); }
    Texture2D* operator->() const { return texture; }
};

// Restores the default alpha pixel format a test changes.
struct DefaultAlphaFormatGuard {
    // Saved when the guard is constructed, so the guard has to be declared before the test sets a
    // new default.
    PF saved = Texture2D::getDefaultAlphaPixelFormat();
    ~DefaultAlphaFormatGuard() { Texture2D::setDefaultAlphaPixelFormat(saved); }
};

// Converts and copies the result out, freeing a converted buffer.
struct Converted {
    PF format = PF::NONE;
    Bytes bytes;
    // True when the converter handed back the input pointer instead of a new buffer.
    bool sameBuffer = false;
};

// Runs one conversion and settles who owns the output: a new buffer is copied and freed here,
// while the input pointer handed back stays with the caller's vector.
Converted convert(const Bytes& in, PF from, PF to) {
    unsigned char* out = nullptr;
    // Starts at a value no conversion reports, so an output length left unset would give empty
    // bytes and not pass for a result.
    ssize_t outLen = -1;
    Converted result;
    result.format =
        Texture2D::convertDataToFormat(in.data(), static_cast<ssize_t>(in.size()), from, to, &out, &outLen);
    result.sameBuffer = out == in.data();
    if (out && outLen > 0) result.bytes.assign(out, out + outLen);
    // Freed with std::free only when it is a separate buffer; freeing the input would destroy
    // memory owned by the vector.
    if (out && !result.sameBuffer) std::free(out);
    return result;
}

// Gives the two bytes in the machine's own order, so an expected 16-bit pixel can be written as a
// number and still match what a converter stores as uint16_t.
Bytes word16(uint16_t value) {
    Bytes out(2);
    std::memcpy(out.data(), &value, 2);
    return out;
}

std::string describe(const Texture2D* texture) {
    return texture->getDescription();
}

} // namespace

// ---------------------------------------------------------------------------
// The pixel-format table

TEST(Texture2DPixelFormats, MapHoldsTheFormatsGLTakesDirectly) {
    const auto& map = Texture2D::getPixelFormatInfoMap();
    // Nine uncompressed formats and the four compressed ones counted below. A format added to the
    // table has to change these numbers too.
    EXPECT_EQ(map.size(), 13u);
    for (PF absent : {PF::NONE, PF::AUTO, PF::ETC, PF::S3TC_DXT1, PF::S3TC_DXT3, PF::S3TC_DXT5, PF::ATC_RGB,
                      PF::ATC_EXPLICIT_ALPHA, PF::ATC_INTERPOLATED_ALPHA}) {
        EXPECT_EQ(map.count(absent), 0u) << static_cast<int>(absent);
    }
    int compressed = 0;
    for (const auto& entry : map) {
        if (entry.second.compressed) {
            ++compressed;
            EXPECT_EQ(entry.second.format, 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(compressed, 4);
    // The flag does not simply mean that a format stores alpha: it is unset for A8 and set for
    // AI88.
    EXPECT_FALSE(map.at(PF::A8).alpha);
    EXPECT_TRUE(map.at(PF::AI88).alpha);
    EXPECT_EQ(map.at(PF::BGRA8888).internalFormat, 0x80E1u);
}

TEST(Texture2DPixelFormats, LookupOfAFormatWithoutEntryThrows) {
    const auto& map = Texture2D::getPixelFormatInfoMap();
    EXPECT_EQ(Texture2D::pixelFormatInfoAt(map, PF::RGB888).bpp, 24);
    // Caught by hand because the message is compared as well as the type. Its two spaces after the
    // colon are part of the expected text.
    try {
        Texture2D::pixelFormatInfoAt(map, PF::ETC);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "map::at:  key not found");
    }
}

// The setter takes AUTO as well as a concrete format, and the getter gives back what was set last.
TEST(Texture2DPixelFormats, DefaultAlphaPixelFormatIsProcessWide) {
    DefaultAlphaFormatGuard guard;
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::AUTO);
}

// ---------------------------------------------------------------------------
// Software conversions

TEST(Texture2DConversion, EachConverterPacksOnePixelAsItsFormatSays) {
    struct Case {
        const char* name;
        PF from;
        Bytes in;
        PF to;
        Bytes out;
    };
    // The sum is 124310, so the division gives 124. The three channels differ, so a converter that
    // mixed up their order would give another grey.
    const uint8_t grey124 = 124; // (299*10 + 587*200 + 114*30 + 500) / 1000
    // Channels are cut to their top bits. For {255, 0, 0, 128}, RGB5A1 is 31 << 11 plus alpha bit
    // 1, which is 0xF801, and RGBA4444 is 15 << 12 plus 128 >> 4 = 8, which is 0xF008. Its grey is
    // (299 * 255 + 500) / 1000 = 76. A grey of 200 becomes 25 in five bits, 50 in six and 12 in
    // four.
    const Case cases[] = {
        // The red half-transparent pixel of the format descriptions.
        {"RGBA to RGB5A1", PF::RGBA8888, {255, 0, 0, 128}, PF::RGB5A1, word16(0xF801)},
        {"RGBA to RGBA4444", PF::RGBA8888, {255, 0, 0, 128}, PF::RGBA4444, word16(0xF008)},
        {"RGBA to I8", PF::RGBA8888, {255, 0, 0, 128}, PF::I8, {76}},
        {"RGBA to A8", PF::RGBA8888, {255, 0, 0, 128}, PF::A8, {128}},
        {"RGBA to AI88", PF::RGBA8888, {255, 0, 0, 128}, PF::AI88, {76, 128}},
        {"RGBA to RGB888", PF::RGBA8888, {255, 0, 0, 128}, PF::RGB888, {255, 0, 0}},
        {"RGBA to RGB565", PF::RGBA8888, {255, 0, 0, 128}, PF::RGB565, word16(0xF800)},
        // Grey sources.
        {"I8 to RGBA", PF::I8, {200}, PF::RGBA8888, {200, 200, 200, 255}},
        {"I8 to RGB888", PF::I8, {200}, PF::RGB888, {200, 200, 200}},
        {"I8 to RGB565", PF::I8, {200}, PF::RGB565, word16((25 << 11) | (50 << 5) | 25)},
        {"I8 to AI88", PF::I8, {200}, PF::AI88, {200, 255}},
        {"I8 to RGBA4444", PF::I8, {200}, PF::RGBA4444, word16(0xCCCF)},
        {"I8 to RGB5A1", PF::I8, {200}, PF::RGB5A1, word16((25 << 11) | (25 << 6) | (25 << 1) | 1)},
        {"AI88 to RGBA", PF::AI88, {100, 60}, PF::RGBA8888, {100, 100, 100, 60}},
        {"AI88 to RGB888", PF::AI88, {100, 60}, PF::RGB888, {100, 100, 100}},
        {"AI88 to A8", PF::AI88, {100, 60}, PF::A8, {60}},
        {"AI88 to I8", PF::AI88, {100, 60}, PF::I8, {100}},
        {"AI88 to RGBA4444", PF::AI88, {100, 60}, PF::RGBA4444, word16(0x6663)},
        {"AI88 to RGB5A1", PF::AI88, {100, 200}, PF::RGB5A1, word16((12 << 11) | (12 << 6) | (12 << 1) | 1)},
        // Colour without alpha.
        {"RGB to RGBA", PF::RGB888, {10, 200, 30}, PF::RGBA8888, {10, 200, 30, 255}},
        {"RGB to A8 takes grey", PF::RGB888, {10, 200, 30}, PF::A8, {grey124}},
        {"RGB to I8", PF::RGB888, {10, 200, 30}, PF::I8, {grey124}},
        {"RGB to AI88", PF::RGB888, {10, 200, 30}, PF::AI88, {grey124, 255}},
        {"RGB to RGBA4444",
         PF::RGB888,
         {10, 200, 30},
         PF::RGBA4444,
         word16((0 << 12) | (12 << 8) | (1 << 4) | 15)},
        {"RGB to RGB5A1",
         PF::RGB888,
         {10, 200, 30},
         PF::RGB5A1,
         word16((1 << 11) | (25 << 6) | (3 << 1) | 1)},
        {"RGB to RGB565", PF::RGB888, {10, 200, 30}, PF::RGB565, word16((1 << 11) | (50 << 5) | 3)},
    };
    for (const Case& c : cases) {
        const Converted result = convert(c.in, c.from, c.to);
        EXPECT_EQ(result.format, c.to) << c.name;
        // A real conversion must write to a buffer of its own and leave the source pixels as they
        // were.
        EXPECT_FALSE(result.sameBuffer) << c.name;
        EXPECT_EQ(result.bytes, c.out) << c.name;
    }
}

// The returned format is the source's, not the requested one, so a caller has to go by the return
// value when it describes the buffer to GL.
TEST(Texture2DConversion, PairsWithoutConverterHandBackTheInput) {
    struct Case {
        const char* name;
        PF from;
        PF to;
    };
    const Case cases[] = {
        {"grey has no alpha", PF::I8, PF::A8},
        {"nothing becomes BGRA", PF::RGBA8888, PF::BGRA8888},
        {"same format", PF::RGB888, PF::RGB888},
        {"AUTO keeps the source", PF::RGBA8888, PF::AUTO},
        {"16-bit sources are not converted", PF::RGB565, PF::RGBA8888},
        {"nor is alpha alone", PF::A8, PF::RGBA8888},
    };
    // Twelve bytes are a whole number of pixels at one, two, three or four bytes each, so one
    // input serves every case.
    const Bytes in = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Case& c : cases) {
        const Converted result = convert(in, c.from, c.to);
        EXPECT_EQ(result.format, c.from) << c.name;
        EXPECT_TRUE(result.sameBuffer) << c.name;
        EXPECT_EQ(result.bytes, in) << c.name;
    }
}

TEST(Texture2DConversion, OutputHoldsWholePixelsOnly) {
    // 7 bytes of RGB are two whole pixels; the stray byte is not read.
    const Converted result = convert({1, 2, 3, 4, 5, 6, 7}, PF::RGB888, PF::RGBA8888);
    // The length follows from the pixel count: 7 / 3 = 2 pixels, times 4 = 8 bytes. Scaling the
    // byte count instead would give 9.
    EXPECT_EQ(result.bytes, (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(Texture2DConversion, BufferThatCannotBeAllocatedGivesNoFormat) {
    // Four times this many grey pixels cannot be addressed, let alone allocated.
    // Nothing is read from the input, which is only one byte long.
    const unsigned char one = 7;
    // Both outputs start with values that cannot be the right answer, so the checks below prove
    // that the failure path writes them.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    ssize_t outLen = 99;
    // Called directly and not through convert(), because the length passed here does not match the
    // real input. Half the largest ssize_t times four bytes is about twice what the type can hold.
    const PF result = Texture2D::convertDataToFormat(&one, std::numeric_limits<ssize_t>::max() / 2, PF::I8,
                                                     PF::RGBA8888, &out, &outLen);
    EXPECT_EQ(result, PF::NONE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLen, 0);
}

// ---------------------------------------------------------------------------
// Without GL: state that needs no upload, and arguments refused before any GL call

TEST(Texture2DState, FreshTextureDescribesItselfEmpty) {
    TextureHolder t;
    EXPECT_EQ(describe(t.texture),
              "<Texture2D | Name = 0 | Dimensions = 0 x 0 | Coordinates = (0.00, 0.00)>");
    // AUTO is the format of a texture that has had no successful upload. The tests of refused
    // uploads rely on it to show that nothing was recorded.
    EXPECT_EQ(t->getPixelFormat(), PF::AUTO);
    EXPECT_EQ(t->getBitsPerPixelForFormat(), 0u);
    EXPECT_EQ(t->getAlphaTextureName(), 0u);
    EXPECT_FALSE(t->isContain9PatchInfo());
    EXPECT_TRUE(t->isAntialiasEnabled());
    EXPECT_EQ(t->getGLProgram(), nullptr);
}

TEST(Texture2DState, AliasSwitchWithoutGLNameOnlyFlipsTheFlag) {
    TextureHolder t;
    t->setAliasTexParameters();
    EXPECT_FALSE(t->isAntialiasEnabled());
    // The second call finds the flag already down and must leave it there, not toggle it.
    t->setAliasTexParameters();
    EXPECT_FALSE(t->isAntialiasEnabled());
    t->setAntiAliasTexParameters();
    EXPECT_TRUE(t->isAntialiasEnabled());
    EXPECT_EQ(t->getName(), 0u);
}

// The null key stands for the whole texture, and a frame without an entry of its own gets that
// entry.
TEST(Texture2DState, NinePatchInsetsPerFrameFallBackToTheWholeTexture) {
    TextureHolder t;
    // The insets are stored by frame address only, so the address of any distinct object will do
    // as a key. These pointers must never be dereferenced.
    int a = 0;
    int b = 0;
    auto* frameA = reinterpret_cast<SpriteFrame*>(&a);
    auto* frameB = reinterpret_cast<SpriteFrame*>(&b);

    t->addSpriteFrameCapInset(frameA, Rect(1, 2, 3, 4));
    ASSERT_TRUE(t->isContain9PatchInfo());
    // Insets exist for frameA, but none for the whole texture yet, so the fallback has nothing to
    // give but the zero rectangle.
    EXPECT_EQ(t->getSpriteFrameCapInset(nullptr), Rect::ZERO);
    t->addSpriteFrameCapInset(nullptr, Rect(5, 6, 7, 8));
    // Adding the same frame again replaces its insets: the first values, 1 to 4, must not come
    // back below.
    t->addSpriteFrameCapInset(frameA, Rect(9, 9, 9, 9));

    EXPECT_EQ(t->getSpriteFrameCapInset(frameA), Rect(9, 9, 9, 9));
    EXPECT_EQ(t->getSpriteFrameCapInset(frameB), Rect(5, 6, 7, 8));
    EXPECT_EQ(t->getSpriteFrameCapInset(nullptr), Rect(5, 6, 7, 8));
}

TEST(Texture2DState, AlphaTextureIsRetainedAndMarksPremultiplied) {
    TextureHolder t;
    // Null is accepted and changes nothing: no alpha texture, and no premultiplied flag.
    t->setAlphaTexture(nullptr);
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    EXPECT_EQ(t->getAlphaTexture(), nullptr);

    auto* alpha = new Texture2D();
    t->setAlphaTexture(alpha);
    EXPECT_TRUE(t->hasPremultipliedAlpha());
    EXPECT_EQ(t->getAlphaTexture(), alpha);
    EXPECT_EQ(alpha->getReferenceCount(), 2u);
    // Gives up the test's own reference. The pointer can still be read on the next line because
    // the remaining reference is held by t.
    alpha->release();
    EXPECT_EQ(alpha->getReferenceCount(), 1u);
}

TEST(Texture2DState, BadUploadArgumentsAreRefusedAndChangeNothing) {
    // Device support is process-wide, so it is set to a known state first; the compressed case
    // below depends on PVRTC being reported as missing.
    imagetest::Capabilities::reset();
    // Exactly 4 x 4 x 4 bytes, and also exactly 8 x 2 x 4, so in both size cases a single missing
    // byte is the only thing wrong.
    Bytes pixels(64, 0x55);
    Texture2D::MipmapInfo level;
    level.address = pixels.data();
    level.len = static_cast<int>(pixels.size());
    Texture2D::MipmapInfo shortLevel = level;
    shortLevel.len = 63;
    // 8 x 2 then 4 x 1, which needs 16 bytes.
    Texture2D::MipmapInfo twoLevels[2] = {level, level};
    twoLevels[1].len = 15;

    struct Case {
        const char* name;
        Texture2D::MipmapInfo* levels;
        int count;
        PF format;
        int width;
        int height;
    };
    const Case cases[] = {
        {"no levels", &level, 0, PF::RGBA8888, 4, 4},
        {"no level array", nullptr, 1, PF::RGBA8888, 4, 4},
        {"no table entry", &level, 1, PF::ETC, 4, 4},
        {"AUTO has no entry", &level, 1, PF::AUTO, 4, 4},
        {"compressed without device support", &level, 1, PF::PVRTC4, 4, 4},
        {"zero width", &level, 1, PF::RGBA8888, 0, 4},
        {"negative height", &level, 1, PF::RGBA8888, 4, -1},
        {"level shorter than its pixels", &shortLevel, 1, PF::RGBA8888, 4, 4},
        {"second level missing bytes", twoLevels, 2, PF::RGBA8888, 8, 2},
    };
    for (const Case& c : cases) {
        // A fresh texture for each case, so the checks below cannot be met or spoilt by what an
        // earlier case left.
        TextureHolder t;
        EXPECT_FALSE(t->initWithMipmaps(c.levels, c.count, c.format, c.width, c.height)) << c.name;
        // No GL name may have been created: the arguments have to be checked before the first GL
        // call, as this test runs without a context.
        EXPECT_EQ(t->getName(), 0u) << c.name;
        EXPECT_EQ(t->getPixelFormat(), PF::AUTO) << c.name;
        EXPECT_EQ(t->getPixelsWide(), 0) << c.name;
    }
    imagetest::Capabilities::reset();
}

TEST(Texture2DState, ImageIsRequired) {
    TextureHolder t;
    EXPECT_FALSE(t->initWithImage(nullptr));
    // The overload with a requested format has its own entry point, so null is checked there too.
    EXPECT_FALSE(t->initWithImage(nullptr, PF::RGBA8888));
}

// ---------------------------------------------------------------------------
// On the off-screen context

using Texture2DGL = texturetest::GLTest;

TEST_F(Texture2DGL, UploadRecordsSizeFormatAndProgram) {
    const Bytes pixels = fixtures::pattern(3 * 2 * 4);
    TextureHolder t;
    ASSERT_TRUE(t->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGBA8888, 3, 2,
                                Size(99, 99)));
    EXPECT_NE(t->getName(), 0u);
    EXPECT_EQ(t->getPixelsWide(), 3);
    EXPECT_EQ(t->getPixelsHigh(), 2);
    // The content size argument is not used.
    EXPECT_EQ(t->getContentSizeInPixels(), Size(3, 2));
    EXPECT_EQ(t->getContentSize(), Size(3, 2));
    EXPECT_EQ(t->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(t->getBitsPerPixelForFormat(), 32u);
    EXPECT_FALSE(t->hasMipmaps());
    EXPECT_FALSE(t->hasPremultipliedAlpha());
    ASSERT_NE(t->getGLProgram(), nullptr);
    EXPECT_EQ(t->getGLProgram(), engine::GLProgramCache::getInstance()->getGLProgram(
                                     engine::GLProgram::SHADER_NAME_POSITION_TEXTURE));
    // The name is chosen by GL at run time, so the expected text is put together from it.
    const std::string expected = "<Texture2D | Name = " + std::to_string(t->getName()) +
                                 " | Dimensions = 3 x 2 | Coordinates = (1.00, 1.00)>";
    EXPECT_EQ(describe(t.texture), expected);

    EXPECT_EQ(texturetest::readTexture(t->getName(), 3, 2), pixels);

    // Single-level textures filter linearly and clamp.
    engine::GLStateCache::bindTexture2D(t->getName());
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

TEST_F(Texture2DGL, UnpackAlignmentFollowsTheRowBytes) {
    struct Case {
        PF format;
        int width;
        int levels;
        GLint alignment;
    };
    // The alignment is the largest of 8, 4, 2 and 1 that divides the row bytes: 9 gives 1, 6 gives
    // 2, 12 gives 4. Too large a value would make GL expect padding, reading a 6-byte row as 8
    // bytes and shearing the image. With several levels it is 1 even though the first row has 8
    // bytes, since the next level's row has only 4.
    const Case cases[] = {
        {PF::RGB888, 3, 1, 1},   // 9 bytes a row
        {PF::RGB888, 2, 1, 2},   // 6
        {PF::RGB888, 4, 1, 4},   // 12
        {PF::RGBA8888, 2, 1, 8}, // 8
        {PF::RGBA8888, 2, 2, 1}, // several levels
    };
    // 64 bytes are more than any case needs, the largest being 4 x 2 x 3 = 24. Only levels that
    // are too short are refused, not ones that are too long.
    const Bytes pixels(4 * 4 * 4, 0x80);
    for (const Case& c : cases) {
        Texture2D::MipmapInfo levels[2];
        // Both entries are filled each time; the count passed below decides how many are used.
        for (auto& level : levels) {
            level.address = const_cast<unsigned char*>(pixels.data());
            level.len = static_cast<int>(pixels.size());
        }
        // Puts back a known value, so an alignment left by the previous case cannot pass for this
        // one's.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        TextureHolder t;
        ASSERT_TRUE(t->initWithMipmaps(levels, c.levels, c.format, c.width, 2)) << c.width;
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment)
            << static_cast<int>(c.format) << " " << c.width << " x " << c.levels;
    }
}

// A side that has reached 1 stays there while the other goes on halving, so the levels take 64, 16
// and 8 bytes. Halving 1 to 0 would ask for a level with no pixels.
TEST_F(Texture2DGL, ThreeLevelsHalveEachSide) {
    // 8 x 2, 4 x 1, 2 x 1: each level holds exactly its own pixels.
    Bytes level0(8 * 2 * 4, 10);
    Bytes level1(4 * 1 * 4, 20);
    Bytes level2(2 * 1 * 4, 30);
    Texture2D::MipmapInfo levels[3];
    levels[0] = {level0.data(), static_cast<int>(level0.size())};
    levels[1] = {level1.data(), static_cast<int>(level1.size())};
    levels[2] = {level2.data(), static_cast<int>(level2.size())};
    TextureHolder t;
    ASSERT_TRUE(t->initWithMipmaps(levels, 3, PF::RGBA8888, 8, 2));
    EXPECT_TRUE(t->hasMipmaps());
    // Reading the error also shows that GL accepted the size given for each level.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    engine::GLStateCache::bindTexture2D(t->getName());
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);

    // A one-pixel-short last level is refused before GL sees it.
    levels[2].len -= 1;
    TextureHolder shorter;
    EXPECT_FALSE(shorter->initWithMipmaps(levels, 3, PF::RGBA8888, 8, 2));
}

TEST_F(Texture2DGL, UploadRejectedByGLFails) {
    // Wider than any texture GL takes: the upload reports an error.
    GLint maxSize = 0;
    // Asked from the driver, so one more than this is too wide on whatever device runs the test.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    TextureHolder t;
    EXPECT_FALSE(t->initWithData(nullptr, 0, PF::RGBA8888, maxSize + 1, 1, Size()));
    // Size and format are recorded only for an upload that worked, so they still read as on a
    // fresh texture.
    EXPECT_EQ(t->getPixelsWide(), 0);
    EXPECT_EQ(t->getPixelFormat(), PF::AUTO);
}

TEST_F(Texture2DGL, ImageKeepsItsFormatForAutoAndNone) {
    const Bytes rgba = fixtures::pattern(2 * 2 * 4);
    // Neither value names a real target, so both must leave the pixels as they are. The image is
    // marked premultiplied, and the texture has to take that over.
    for (PF requested : {PF::AUTO, PF::NONE}) {
        ImageHolder image;
        ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 2, 2, 8, true));
        TextureHolder t;
        ASSERT_TRUE(t->initWithImage(image.image, requested));
        EXPECT_EQ(t->getPixelFormat(), PF::RGBA8888);
        EXPECT_TRUE(t->hasPremultipliedAlpha());
        EXPECT_EQ(texturetest::readTexture(t->getName(), 2, 2), rgba);
    }
}

TEST_F(Texture2DGL, ImageIsConvertedToTheRequestedFormat) {
    // One opaque-ish red pixel, one green, one blue, one half-transparent white.
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    ImageHolder image;
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 2, 2, 8, false));

    TextureHolder rgb;
    ASSERT_TRUE(rgb->initWithImage(image.image, PF::RGB888));
    EXPECT_EQ(rgb->getPixelFormat(), PF::RGB888);
    EXPECT_EQ(rgb->getBitsPerPixelForFormat(), 24u);
    // RGB888 drops the last pixel's alpha of 128, and GL reads a texture without alpha as fully
    // opaque, so 255 comes back.
    const Bytes opaque = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(texturetest::readTexture(rgb->getName(), 2, 2), opaque);

    TextureHolder grey;
    ASSERT_TRUE(grey->initWithImage(image.image, PF::AI88));
    EXPECT_EQ(grey->getPixelFormat(), PF::AI88);
    // The image was created as not premultiplied, and converting it must not change that.
    EXPECT_FALSE(grey->hasPremultipliedAlpha());

    // The default alpha pixel format is what a plain initWithImage converts to.
    DefaultAlphaFormatGuard guard;
    // Set only after the guard above has saved the old value. The image has to be loaded after
    // this line for the new default to count.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    TextureHolder packed;
    ASSERT_TRUE(packed->initWithImage(image.image));
    EXPECT_EQ(packed->getPixelFormat(), PF::RGBA4444);
    EXPECT_EQ(packed->getBitsPerPixelForFormat(), 16u);
}

TEST_F(Texture2DGL, MipmappedImageKeepsItsOwnFormat) {
    // A 4 x 2 RGBA8888 PVR with three levels.
    constexpr uint64_t kPvrRgba8888 = 0x0808080861626772ULL;
    ImageHolder image;
    // The levels are 4 x 2, 2 x 1 and 1 x 1 at four bytes a pixel, hence 32 + 8 + 4 bytes.
    ASSERT_TRUE(image.decode(fixtures::pvr3(kPvrRgba8888, 4, 2, 3, fixtures::pattern(32 + 8 + 4))));
    ASSERT_EQ(image->getNumberOfMipmaps(), 3);
    TextureHolder t;
    // RGB565 is asked for but not applied: an image with several levels is uploaded as it is, so
    // the texture must report the image's format.
    ASSERT_TRUE(t->initWithImage(image.image, PF::RGB565));
    EXPECT_EQ(t->getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(t->hasMipmaps());
}

TEST_F(Texture2DGL, ImageAboveTheMaximumSizeIsRefused) {
    texturetest::MaxTextureSize::set(8);
    // Only the width is over the limit of 8, so one side is enough to refuse an image. The second
    // image has both sides exactly at the limit, which is still allowed.
    const Bytes wide = fixtures::pattern(9 * 1 * 4);
    const Bytes exact = fixtures::pattern(8 * 8 * 4);

    ImageHolder tooWide;
    ASSERT_TRUE(tooWide->initWithRawData(wide.data(), static_cast<ssize_t>(wide.size()), 9, 1, 8));
    TextureHolder refused;
    EXPECT_FALSE(refused->initWithImage(tooWide.image));
    EXPECT_EQ(refused->getName(), 0u);

    ImageHolder atLimit;
    ASSERT_TRUE(atLimit->initWithRawData(exact.data(), static_cast<ssize_t>(exact.size()), 8, 8, 8));
    TextureHolder accepted;
    EXPECT_TRUE(accepted->initWithImage(atLimit.image));
    EXPECT_EQ(accepted->getPixelsWide(), 8);
}

TEST_F(Texture2DGL, NewUploadReplacesTheGLTexture) {
    const Bytes pixels(4 * 4, 0x40);
    TextureHolder t;
    ASSERT_TRUE(t->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    const GLuint first = t->getName();
    // The same 16 bytes are offered for a single pixel that needs 4; the surplus is ignored.
    ASSERT_TRUE(t->initWithData(pixels.data(), 16, PF::RGBA8888, 1, 1, Size()));
    // GL may hand the freed name out again, so finding the first name alive is wrong only if the
    // texture now uses a different one.
    EXPECT_FALSE(glIsTexture(first) && first != t->getName());
    EXPECT_EQ(t->getPixelsWide(), 1);
}

TEST_F(Texture2DGL, DestructionDeletesTheGLTexture) {
    const Bytes pixels(4, 0x40);
    // Held by a plain pointer, as the test has to release the texture itself and then look at GL.
    auto* t = new Texture2D();
    ASSERT_TRUE(t->initWithData(pixels.data(), 4, PF::RGBA8888, 1, 1, Size()));
    const GLuint name = t->getName();
    EXPECT_TRUE(glIsTexture(name));
    t->release();
    EXPECT_FALSE(glIsTexture(name));
    // The state cache must forget a deleted name too. GL may reuse it, and a cache still holding
    // it would take the new texture for bound and skip the bind.
    EXPECT_NE(engine::GLStateCache::getBoundTexture(0), name);
}

TEST_F(Texture2DGL, AliasParametersReachGLOnlyOnChange) {
    const Bytes pixels(4 * 4, 0x40);
    TextureHolder t;
    ASSERT_TRUE(t->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));

    t->setAliasTexParameters();
    engine::GLStateCache::bindTexture2D(t->getName());
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);

    // Set behind the flag's back: a second alias call must not touch GL.
    t->setTexParameters({GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT});
    t->setAliasTexParameters();
    // Had the second alias call reached GL, this would be GL_NEAREST again.
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);

    t->setAntiAliasTexParameters();
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texturetest::boundTextureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(Texture2DGL, UpdateReplacesARectangleOfLevelZero) {
    Bytes pixels(2 * 2 * 4, 0);
    TextureHolder t;
    // There is no GL texture to write into before the first upload, so the update is refused.
    EXPECT_FALSE(t->updateWithData(pixels.data(), 0, 0, 1, 1));
    ASSERT_TRUE(t->initWithData(pixels.data(), 16, PF::RGBA8888, 2, 2, Size()));
    const Bytes patch = {1, 2, 3, 4};
    ASSERT_TRUE(t->updateWithData(patch.data(), 1, 1, 1, 1));
    // Column 1 of row 1 in a texture two pixels wide starts at byte (1 * 2 + 1) * 4 = 12; the
    // twelve bytes before it must stay zero.
    const Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
    EXPECT_EQ(texturetest::readTexture(t->getName(), 2, 2), expected);
}

TEST_F(Texture2DGL, StringIsRenderedIntoATexture) {
    engine::FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = 20;
    TextureHolder t;
    ASSERT_TRUE(t->initWithString("Sum 7", definition));
    // Only checked to be positive, because the exact size depends on the font the machine picks.
    EXPECT_GT(t->getPixelsWide(), 0);
    EXPECT_GT(t->getPixelsHigh(), 0);
    EXPECT_TRUE(t->hasPremultipliedAlpha());
    EXPECT_NE(t->getName(), 0u);

    // Converted to the default alpha pixel format.
    DefaultAlphaFormatGuard guard;
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    TextureHolder packed;
    ASSERT_TRUE(packed->initWithString("Sum 7", definition));
    EXPECT_EQ(packed->getPixelFormat(), PF::RGBA4444);
}

TEST_F(Texture2DGL, StringWithoutTextOrWithAnUnknownVerticalAlignmentFails) {
    engine::FontDefinition definition;
    definition._fontSize = 20;
    TextureHolder t;
    EXPECT_FALSE(t->initWithString("", definition));
    EXPECT_FALSE(t->initWithString(nullptr, definition));
    // A value outside the enum. Text and font are the same kind as in the passing call below, so
    // the alignment alone causes the refusal.
    definition._vertAlignment = static_cast<engine::TextVAlignment>(3);
    EXPECT_FALSE(t->initWithString("Sum", definition));
    EXPECT_EQ(t->getName(), 0u);
    // Any horizontal alignment is taken (an unknown one counts as right).
    definition._vertAlignment = engine::TextVAlignment::BOTTOM;
    definition._alignment = static_cast<engine::TextHAlignment>(7);
    // The same texture that refused three strings takes this one, so a failed call does not make
    // it unusable.
    EXPECT_TRUE(t->initWithString("Sum", definition));
}
