/*
 * Draws labels into a 128 x 128 surface and checks their pixels, and checks the state a label
 * keeps: type, shader program, uniforms, sprites and references to font atlases. Pixel tests set a
 * label's corner on a whole pixel with placed, render it through draw and read single pixels with
 * at or lit, y counting upward. Layout is done late, so tests that look at sizes or sprites first
 * make a call that brings it about. Font atlases sit in a cache shared between labels, which some
 * tests purge to get new ones.
 */
#include "engine/text/Label.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontFNT.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/EventDispatcher.h"
#include "tests/engine/text/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <GLES2/gl2.h>

#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace {

using texttest::fixedFont;
using texttest::testFont;

class LabelDrawTest : public texttest::TextFixture {
protected:
    LabelDrawTest() : TextFixture(128) {}

    // The projection is loaded only after a set-up that worked. After a skip or a fatal failure
    // the test body does not run, so nothing misses it.
    void SetUp() override {
        TextFixture::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            usePixelProjection();
        }
    }

    // The surface is cleared to black so that lit pixels are the node's own. visit queues the
    // drawing commands and render carries them out, so pixels and uniforms are read after this
    // returns.
    void draw(Node* node) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    static std::array<uint8_t, 4> at(int x, int y) { return testsupport::readPixel(x, y); }
    // One channel above half is enough, so coloured ink counts and faint rims do not.
    static bool lit(int x, int y) { return at(x, y)[0] > 128 || at(x, y)[1] > 128 || at(x, y)[2] > 128; }

    // A label at (x, y) with anchor at its bottom left.
    static Label* placed(Label* label, float x, float y) {
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(x, y);
        return label;
    }

    // The start values of -1 are no colour: if GL refuses the location it leaves them alone, and
    // the comparison fails instead of seeing zeros.
    static std::vector<float> uniform4(GLProgram* program, GLint location) {
        std::vector<float> values(4, -1.0f);
        glGetUniformfv(program->getProgram(), location, values.data());
        return values;
    }
};

// --- the label itself -------------------------------------------------------------------

TEST_F(LabelDrawTest, AFontFileWithoutAnAtlasGivesAnEmptySystemFontLabel) {
    const std::string bad = ::testing::TempDir() + "not-a-font.ttf";
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the label reads it.
    std::ofstream(bad) << "no glyphs here";
    Label* label = Label::createWithTTF("text", bad, 20.0f);
    ASSERT_NE(label, nullptr);
    // A file that exists but holds no font still gives a label, only without its text; nullptr is
    // for the missing file below. A null check alone does not tell the two kinds of success apart.
    EXPECT_EQ(label->getLabelType(), LabelType::SYSTEM_FONT);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(Label::createWithTTF("text", ::testing::TempDir() + "missing.ttf", 20.0f), nullptr);
}

TEST_F(LabelDrawTest, TheSameStringDirtiesOnceAndTheDescriptionEndsWithIt) {
    Label* label = Label::createWithBMFont(fixedFont(), "ab");
    // Asking for the size lays the label out and clears the dirty flag.
    label->getContentSize();
    ASSERT_FALSE(label->isContentDirty());
    label->setString("ab");
    EXPECT_FALSE(label->isContentDirty());
    label->setString("ba");
    EXPECT_TRUE(label->isContentDirty());
    label->setTag(5);
    label->setString("ab");
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 5, Label = >ab");
}

TEST_F(LabelDrawTest, OverflowShrinkIsRefusedByCharacterMaps) {
    Texture2D* texture = makeTexture(Color4B(255, 255, 255, 255), 16);
    Label* label = Label::createWithCharMap(texture, 4, 4, '0');
    ASSERT_NE(label, nullptr);
    label->setOverflow(Label::Overflow::SHRINK);
    EXPECT_EQ(label->getOverflow(), Label::Overflow::NONE);
}

// Callers may keep the sprites that getLetter hands out, so a purge must move them to the new page
// and not replace them. The label learns of the purge through the event dispatcher, which
// therefore has to be on.
TEST_F(LabelDrawTest, APurgeKeepsTheLetterSpritesOnTheNewPages) {
    Label* label = Label::createWithTTF("AV", testFont("boxes.ttf"), 20.0f);
    ASSERT_NE(label, nullptr);
    Sprite* first = label->getLetter(0);
    Sprite* second = label->getLetter(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Without a view the director keeps its dispatcher off.
    director->getEventDispatcher()->setEnabled(true);
    // Only compared later and not dereferenced, as the purge may free it.
    FontAtlas* before = label->getFontAtlas();
    FontAtlasCache::purgeCachedData();
    EXPECT_NE(label->getFontAtlas(), before);
    EXPECT_EQ(label->getLetter(0), first);
    EXPECT_EQ(label->getLetter(1), second);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    Texture2D* page = label->getFontAtlas()->getTexture(0);
    EXPECT_EQ(first->getTexture(), page);
    // A batched sprite writes its quad into the texture atlas of its batch node, so both must hold
    // the same one.
    EXPECT_EQ(first->getTextureAtlas(), label->getBatchNodes().at(0)->getTextureAtlas());
}

// The count goes from 2 to 3 with the test's own retain, back to 2 once the label is gone, and to
// 1 after the purge. The test's reference keeps the atlas readable until then. No other test here
// uses 21 points, so no other label shares this atlas.
TEST_F(LabelDrawTest, EachLabelHoldsOneAtlasReferenceAndGivesItBack) {
    Label* label = Label::createWithTTF("AV", testFont("boxes.ttf"), 21.0f);
    label->retain();
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // The cache's reference and the label's.
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    atlas->retain();
    label->release();
    // The pool still holds the reference from create; until it is cleared the label lives on and
    // keeps its atlas.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    atlas->release();
}

TEST_F(LabelDrawTest, ABitmapFontOfNominalSizeZeroKeepsItsGlyphSize) {
    const std::string dir = ::testing::TempDir() + "label-fixed-font/";
    // Called for what it leaves on disk: the directory must exist before zero.fnt is written, as
    // ofstream creates none.
    fixedFont();
    std::string descriptor = texttest::fixedFontDescriptor();
    descriptor.replace(descriptor.find("size=10"), 7, "size=0");
    std::ofstream(dir + "zero.fnt") << descriptor;
    Label* label = Label::createWithBMFont(dir + "zero.fnt", "ab");
    ASSERT_NE(label, nullptr);
    // The first letter advances 7 - 2 for the kerning and the second 7, together 12, on a line of
    // 10: the glyphs' own sizes, unscaled.
    EXPECT_EQ(label->getContentSize(), Size(12, 10));
}

// --- shaders and uniforms -----------------------------------------------------------------------

TEST_F(LabelDrawTest, EachEffectChoosesItsProgram) {
    // One label goes through the effects in order, and each step starts from the state the last
    // one left.
    Label* label = Label::createWithTTF("AV", testFont("boxes.ttf"), 20.0f);
    ASSERT_NE(label, nullptr);
    auto key = [&] {
        return label->getGLProgram() ? label->getGLProgram() : nullptr;
    };
    auto program = [](const char* name) { return GLProgramState::getOrCreateWithGLProgramName(name)->getGLProgram(); };

    EXPECT_EQ(key(), program(GLProgram::SHADER_NAME_LABEL_NORMAL));
    EXPECT_NE(label->getUniformLocationTextColor(), -1);

    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(key(), program(GLProgram::SHADER_NAME_LABEL_OUTLINE));
    EXPECT_NE(label->getUniformLocationEffectType(), -1);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    // Size 0 on an outlined label changes only the colour and the stored size.
    label->enableOutline(Color4B(0, 255, 0, 255), 0);
    // Two sizes are kept apart: the one in the TTF config stays 2 while getOutlineSize returns the
    // 0 just set.
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    EXPECT_EQ(label->getEffectColor(), Color4F(0, 1, 0, 1));
    EXPECT_EQ(label->getOutlineSize(), 0.0f);

    label->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);

    label->enableGlow(Color4B(0, 0, 255, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_EQ(key(), program(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
    // Taking the glow away leaves the distance field on, so the label does not return to the
    // program it started with.
    label->disableEffect(LabelEffect::GLOW);
    EXPECT_EQ(key(), program(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));

    Label* bitmap = Label::createWithBMFont(fixedFont(), "ab");
    EXPECT_EQ(bitmap->getGLProgram(), program(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // A bitmap font ignores the glow without an error. It does take a shadow, which moves it from
    // the program without a matrix to the one that has it.
    bitmap->enableGlow(Color4B(0, 0, 255, 255));
    EXPECT_EQ(bitmap->getLabelEffectType(), LabelEffect::NORMAL);
    bitmap->enableShadow();
    EXPECT_EQ(bitmap->getGLProgram(), program(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
}

TEST_F(LabelDrawTest, OutlineUniformsHoldTheTextColourAfterADraw) {
    Label* label = placed(Label::createWithTTF("A", testFont("boxes.ttf"), 40.0f), 10, 10);
    label->setTextColor(Color4B(255, 255, 0, 255));
    label->enableOutline(Color4B(255, 0, 0, 255), 3);
    // The uniforms are read after the draw, which sets them. Colour bytes of 0 and 255 become
    // exactly 0 and 1, so the floats can be compared for equality.
    draw(label);
    GLProgram* program = label->getGLProgram();
    EXPECT_EQ(uniform4(program, label->getUniformLocationTextColor()), (std::vector<float>{1, 1, 0, 1}));
    EXPECT_EQ(uniform4(program, label->getUniformLocationEffectColor()), (std::vector<float>{1, 0, 0, 1}));
    GLint type = -1;
    glGetUniformiv(program->getProgram(), label->getUniformLocationEffectType(), &type);
    EXPECT_EQ(type, 0);
}

TEST_F(LabelDrawTest, BoldAndItalicsAndTheirSwitchingOff) {
    Label* label = Label::createWithBMFont(fixedFont(), "ab");
    // Bold consists of a shadow 0.9 to the right and one unit of extra spacing, so switching it
    // off has to take back both.
    label->enableBold();
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(0.9f, 0));
    EXPECT_EQ(label->getAdditionalKerning(), 1.0f);
    // a advances 7 - 2 (kerning) + 1, b 7 + 1.
    EXPECT_EQ(label->getContentSize().width, 14);
    label->disableEffect(LabelEffect::BOLD);
    EXPECT_EQ(label->getAdditionalKerning(), 0.0f);
    EXPECT_FALSE(label->isContentDirty()) << "the layout waits for something else";
    EXPECT_FALSE(label->isShadowEnabled());

    label->enableItalics();
    EXPECT_EQ(label->getSkewX(), 12.0f);
    // Strikethrough alone creates the node that getUnderlineNode returns: both kinds of line share
    // it.
    label->enableStrikethrough();
    ASSERT_NE(label->getUnderlineNode(), nullptr);
    label->disableEffect();
    EXPECT_EQ(label->getSkewX(), 0.0f);
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
    EXPECT_FALSE(label->isStrikethrough());
}

// --- pixels ----------------------------------------------------------------------------------

TEST_F(LabelDrawTest, OutlineColourSurroundsTheGlyph) {
    // A is a 24 x 28 box at 40 points.
    Label* label = placed(Label::createWithTTF("A", testFont("boxes.ttf"), 40.0f), 20, 20);
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->enableOutline(Color4B(255, 0, 0, 255), 4);
    draw(label);
    const Size size = label->getContentSize();
    // The outline is part of the content size, so the scan below, which covers just that size,
    // takes it in.
    ASSERT_GT(size.width, 24.0f);
    // Somewhere left of the white ink there is red outline.
    int red = 0;
    int white = 0;
    // The limits leave room for blended rims: the glyph has 24 x 28 = 672 pixels, of which more
    // than 300 must be white.
    for (int x = 20; x < 20 + static_cast<int>(size.width); ++x) {
        for (int y = 20; y < 20 + static_cast<int>(size.height); ++y) {
            const auto p = at(x, y);
            red += p[0] > 200 && p[1] < 60 ? 1 : 0;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(white, 300);
}

TEST_F(LabelDrawTest, GlowColoursTheEdgeOfADistanceFieldGlyph) {
    TTFConfig config(testFont("boxes.ttf"), 40.0f, GlyphCollectionDynamic, nullptr, true);
    Label* label = placed(Label::createWithTTF(config, "A"), 20, 20);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->enableGlow(Color4B(0, 0, 255, 255));
    draw(label);
    int blue = 0;
    int white = 0;
    // The whole surface is scanned, as the halo may reach past the label's box.
    for (int x = 0; x < 128; ++x) {
        for (int y = 0; y < 128; ++y) {
            const auto p = at(x, y);
            // The halo fades, so weak blue counts too, but it must lead red by more than 30; white
            // and grey, with equal channels, stay out.
            blue += p[2] > 40 && p[2] > p[0] + 30 ? 1 : 0;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 20) << "a blue halo";
    EXPECT_GT(white, 200) << "a white glyph inside it";
}

TEST_F(LabelDrawTest, AShadowLiesTwoPointsRightAndDownAtEveryContentScale) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        director->setContentScaleFactor(scale);
        // Points are scale pixels each.
        Mat4 projection;
        // At scale 2 the surface is 64 points wide, so a point covers 2 pixels and the shadow's
        // offset of 2 points is 4 pixels.
        Mat4::createOrthographicOffCenter(0, 128 / scale, 0, 128 / scale, -1024, 1024, &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        // The font is drawn for the scale: the glyph is 6 x 8 pixels whatever it is.
        FontAtlasCache::purgeCachedData();
        FontFNT::purgeCachedData();
        Label* label = placed(Label::createWithBMFont(fixedFont(), "a"), 10, 10);
        label->enableShadow(Color4B(255, 0, 0, 255), Size(2, -2));
        draw(label);
        // The glyph covers pixels [10s, 10s + 6) x [10s, 10s + 8); its shadow
        // the same moved by (2s, -2s).
        const int s = static_cast<int>(scale);
        // At scale 2 the glyph covers columns 20 to 25 and rows 20 to 27, its shadow columns 24 to
        // 29 and rows 16 to 23. The first probe, (29, 23), is the shadow's upper right corner,
        // past the glyph's last column; the second, (25, 17), lies under the glyph's first row.
        const auto right = at(12 * s + 5, 10 * s + 3);
        const auto below = at(12 * s + 1, 8 * s + 1);
        EXPECT_GT(right[0], 200);
        EXPECT_LT(right[1], 60);
        EXPECT_GT(below[0], 200);
        const auto inside = at(10 * s + 1, 10 * s + 4);
        EXPECT_GT(inside[1], 200) << "the text itself is white";
        EXPECT_FALSE(lit(10 * s - 1, 10 * s + 4)) << "nothing left of the glyph";
    }
    // Put back for the tests that follow. The checks in the loop are EXPECTs, so a failed one does
    // not skip this.
    director->setContentScaleFactor(1.0f);
}

TEST_F(LabelDrawTest, BoldItalicsAndLinesShowInThePixels) {
    // Bold: a second copy 0.9 to the right; the 6-wide glyph covers 7 pixels.
    Label* bold = placed(Label::createWithBMFont(fixedFont(), "a"), 10, 10);
    bold->enableBold();
    draw(bold);
    // The copy covers x 10.9 to 16.9 and so the centre of pixel 16, at 16.5; the plain glyph ends
    // at 16.
    EXPECT_TRUE(lit(16, 14));
    Label* plain = placed(Label::createWithBMFont(fixedFont(), "a"), 10, 10);
    draw(plain);
    EXPECT_FALSE(lit(16, 14));

    // Italics lean the top right: the top row starts further right than the bottom.
    Label* italic = placed(Label::createWithBMFont(fixedFont(), "W"), 10, 10);
    italic->enableItalics();
    draw(italic);
    // Gives the first lit column of a row, or -1 for a row without ink, so an empty top row fails
    // the comparison and cannot pass it.
    auto firstLit = [&](int y) {
        for (int x = 0; x < 128; ++x) {
            if (lit(x, y)) {
                return x;
            }
        }
        return -1;
    };
    EXPECT_GT(firstLit(17), firstLit(10));

    // Underline at the bottom of the line, strikethrough at mid-height (a line of 10).
    Label* underlined = placed(Label::createWithBMFont(fixedFont(), "W"), 10, 40);
    underlined->setTextColor(Color4B(255, 255, 255, 255));
    underlined->setColor(Color3B(0, 255, 0));
    underlined->enableUnderline();
    draw(underlined);
    // The line's box starts at y 40, so the strikethrough is looked for at 40 + 10 / 2 = 45. Row
    // 37 must stay dark, which limits how far the underline may hang below the box.
    EXPECT_GT(at(20, 40)[1], 200);
    underlined->enableStrikethrough();
    draw(underlined);
    EXPECT_GT(at(20, 45)[1], 200);
    EXPECT_LT(at(20, 37)[1], 60);
}

TEST_F(LabelDrawTest, AlignedLinesStartInTheirColumns) {
    struct Case {
        TextHAlignment alignment;
        // The first lit column, counted from the label's left side at x 10.
        int firstInk;
    };
    // "a" (advance 7, ink 6) in a box 60 wide starts at 0, 26.5 or 53.
    for (const Case& c : {Case{TextHAlignment::LEFT, 0}, Case{TextHAlignment::CENTER, 26}, Case{TextHAlignment::RIGHT, 53}}) {
        SCOPED_TRACE(static_cast<int>(c.alignment));
        Label* label = placed(Label::createWithBMFont(fixedFont(), "a", c.alignment), 10, 10);
        label->setDimensions(60, 0);
        draw(label);
        // Six lit columns with a dark one on either side. For the centred line they are 26 to 31.
        EXPECT_FALSE(lit(10 + c.firstInk - 1, 13));
        EXPECT_TRUE(lit(10 + c.firstInk, 13));
        EXPECT_TRUE(lit(10 + c.firstInk + 5, 13));
        EXPECT_FALSE(lit(10 + c.firstInk + 6, 13));
    }
}

TEST_F(LabelDrawTest, ClampCutsALetterHalfAboveTheBox) {
    // The glyph a is 8 high, 2 below the top of a 10 line; in a box 6 high
    // with bottom alignment... the top line sits at the box top: y 6 - 2 = 4
    // down to -4, cut at 0: four rows of ink.
    Label* label = placed(Label::createWithBMFont(fixedFont(), "a"), 10, 10);
    label->setDimensions(20, 6);
    label->setOverflow(Label::Overflow::CLAMP);
    draw(label);
    // The box stands at y 10, so the four rows are 10 to 13. Row 14 is above the glyph, and row 9
    // would be lit if the letter were not cut.
    EXPECT_TRUE(lit(12, 10));
    EXPECT_TRUE(lit(12, 13));
    EXPECT_FALSE(lit(12, 14));
    EXPECT_FALSE(lit(12, 9));
}

TEST_F(LabelDrawTest, ASystemFontShadowOfTheTextColourSharesItsTexture) {
    Label* label = Label::createWithSystemFont("Hello", "Helvetica", 20.0f);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2));
    label->getContentSize();
    ASSERT_NE(label->getTextSprite(), nullptr);
    ASSERT_NE(label->getShadowSprite(), nullptr);
    // A shadow in the text's colour is the same picture, so one texture serves both; the red one
    // below needs its own.
    EXPECT_EQ(label->getShadowSprite()->getTexture(), label->getTextSprite()->getTexture());
    label->enableShadow(Color4B(255, 0, 0, 255), Size(2, -2));
    label->updateContent();
    EXPECT_NE(label->getShadowSprite()->getTexture(), label->getTextSprite()->getTexture());
    EXPECT_GT(label->getContentSize().width, 20.0f);
}

TEST_F(LabelDrawTest, ASystemFontSizeNoTextureCanHoldDrawsNothingWhateverItsNumber) {
    // Sizes past what the text renderer draws, past int's range and no
    // number at all: the label lays out empty instead of converting them.
    for (float size : {100000.0f, 3.0e9f, 1.0e30f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(size);
        Label* label = Label::createWithSystemFont("7", "Helvetica", 20.0f);
        ASSERT_NE(label, nullptr);
        // 3.0e9 is past int's 2147483647, and converting such a value or NaN to int is undefined
        // in C++. NaN also fails comparisons, so a check written as size > limit would let it
        // through.
        label->setSystemFontSize(size);
        EXPECT_EQ(label->getContentSize(), Size::ZERO);
    }
}

TEST_F(LabelDrawTest, EveryLetterOfTheShippedLanguagesHasInk) {
    struct Case {
        const char* font;
        const char* text;
    };
    const Case cases[] = {
        {"Lato-Black.ttf", "Привет"},
        {"YuppySC-Regular.otf", "こんにちは"},
        {"YuppySC-Regular.otf", "你好"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* label = placed(Label::createWithTTF(c.text, texttest::bundleFont(c.font), 20.0f), 4, 40);
        ASSERT_NE(label, nullptr);
        // An unusable font file still gives a label, of type SYSTEM_FONT, so the null check does
        // not prove that the named font is drawn.
        ASSERT_EQ(label->getLabelType(), LabelType::TRUE_TYPE);
        draw(label);
        // Counts characters, not bytes: 6 for the first word, though its UTF-8 text has 12 bytes.
        const int count = label->getStringLength();
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const Label::LetterInfo& info = label->getLetterInfos()[i];
            // This catches a face without the letter; the ink count below catches a letter whose
            // picture is blank.
            ASSERT_TRUE(info.valid);
            Sprite* letter = label->getLetter(i);
            ASSERT_NE(letter, nullptr);
            // Ink inside the glyph's box on screen.
            const Rect box = letter->getBoundingBox();
            int ink = 0;
            for (int x = static_cast<int>(box.getMinX()); x < static_cast<int>(box.getMaxX()); ++x) {
                for (int y = static_cast<int>(box.getMinY()); y < static_cast<int>(box.getMaxY()); ++y) {
                    ink += lit(4 + x, 40 + y) ? 1 : 0;
                }
            }
            EXPECT_GT(ink, 5);
        }
    }
}

} // namespace
} // namespace engine
