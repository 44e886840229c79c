// The character-map label: one quad per byte cut from a grid of cells, its
// colours, and the statistics glyphs it draws for the director, read back
// from an off-screen target.

#include "engine/scene/LabelAtlas.h"

#include "engine/director/DirectorStatsImage.h"
#include "engine/platform/Image.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace engine {
namespace {

class LabelAtlasTest : public rendertest::GLRenderFixture {
protected:
    LabelAtlasTest() : GLRenderFixture(true, 128) {}

    void SetUp() override {
        GLRenderFixture::SetUp();
        // The base set-up can leave the director null, hence the check. A scale factor of 1 makes
        // points equal pixels, which the expected sizes in these tests depend on.
        if (director) {
            director->setContentScaleFactor(1.0f);
        }
    }

    // The cells of the grid (rendertest::cellGridPixels) are 16 x 32 by default.
    LabelAtlas* label(const std::string& text, Texture2D* texture, int itemWidth = 16, int itemHeight = 32,
                      int startChar = '0') {
        LabelAtlas* label = LabelAtlas::create();
        // A non-fatal check, because the fatal form cannot be used in a function that returns a
        // value. A failed initialisation is reported, but the label is still returned.
        EXPECT_TRUE(label->initWithString(text, texture, itemWidth, itemHeight, startChar));
        return label;
    }
};

TEST_F(LabelAtlasTest, DrawsOneQuadPerByte) {
    Texture2D* texture = makeCellGrid();
    LabelAtlas* text = label("1A", texture);
    TextureAtlas* quads = text->getTextureAtlas();
    // Fatal, because the loop below indexes both quads.
    ASSERT_EQ(quads->getTotalQuads(), 2);
    struct Case {
        int index;
        float left, top; // texture coordinates of the cell's top-left corner
    };
    // '1' is cell 1 (row 0), 'A' (65) cell 17 (row 1, column 1).
    for (const Case& c : {Case{0, 1.0f / 16, 0.0f}, Case{1, 1.0f / 16, 0.5f}}) {
        SCOPED_TRACE(c.index);
        const V3F_C4B_T2F_Quad& q = quads->getQuads()[c.index];
        // Both characters are in column 1 and share the same u; only v tells the rows apart. A 16
        // x 32 cell covering 1/16 by 1/2 of the texture means a grid of 256 x 64 pixels.
        EXPECT_FLOAT_EQ(q.tl.texCoords.u, c.left);
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, c.top);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, c.left + 1.0f / 16);
        EXPECT_FLOAT_EQ(q.br.texCoords.v, c.top + 0.5f);
        const float x = 16.0f * c.index;
        EXPECT_EQ(q.bl.vertices, Vec3(x, 0, 0));
        EXPECT_EQ(q.tr.vertices, Vec3(x + 16, 32, 0));
        EXPECT_EQ(q.tl.colors, Color4B(255, 255, 255, 255));
    }
    EXPECT_EQ(text->getContentSize(), Size(32, 32));
}

TEST_F(LabelAtlasTest, GrowsItsCapacityButNeverShrinksIt) {
    LabelAtlas* text = label("12", makeCellGrid());
    EXPECT_EQ(text->getTextureAtlas()->getCapacity(), 2);
    struct Step {
        const char* text;
        ssize_t capacity, drawn;
    };
    // Capacity goes 2, 5, 5, 5, 6: it rises only when a string is longer than any before it. The
    // drawn count and the width follow the current string, so the empty one draws nothing and is 0
    // wide while the storage stays.
    for (const Step& s : {Step{"12345", 5, 5}, Step{"1", 5, 1}, Step{"", 5, 0}, Step{"123456", 6, 6}}) {
        text->setString(s.text);
        EXPECT_EQ(text->getString(), s.text);
        EXPECT_EQ(text->getTextureAtlas()->getCapacity(), s.capacity) << s.text;
        EXPECT_EQ(text->getQuadsToDraw(), s.drawn) << s.text;
        EXPECT_EQ(text->getContentSize().width, 16.0f * s.drawn);
    }
}

TEST_F(LabelAtlasTest, WithoutWholeCellsLeavesItsQuadsAlone) {
    // Cells wider than the texture: no item fits a row.
    LabelAtlas* text = label("11", makeCellGrid(), 300, 32);
    // 256 / 300 is 0 in whole numbers. Finding a character's row and column divides by this count,
    // so the quads must be left untouched when it is zero.
    ASSERT_EQ(text->getItemsPerRow(), 0);
    const V3F_C4B_T2F_Quad& q = text->getTextureAtlas()->getQuads()[0];
    EXPECT_EQ(q.tr.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(text->getTextureAtlas()->getTotalQuads(), 0);
}

// A character with no cell still takes up its place in the line: the third quad ends at x = 48, as
// it would after a visible character.
TEST_F(LabelAtlasTest, CharactersOutsideTheGridLeaveEmptyCells) {
    LabelAtlas* text = label("1 1", makeCellGrid());
    const V3F_C4B_T2F_Quad* quads = text->getTextureAtlas()->getQuads();
    // The space wraps to cell 240, row 15 of a two-row grid: nothing to show.
    EXPECT_EQ(quads[1].tl.vertices, quads[1].br.vertices);
    // The space is 32, and 32 - '0' is -16, which is 240 as an unsigned byte. Its quad is
    // collapsed to a point and also fully transparent.
    EXPECT_EQ(quads[1].tl.colors.a, 0);
    EXPECT_EQ(quads[2].tr.vertices, Vec3(48, 32, 0));
    // Recolouring goes over the existing quads again and must not give the empty one an alpha.
    text->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(quads[1].tl.colors.a, 0);
}

TEST_F(LabelAtlasTest, ColoursItsQuads) {
    struct Case {
        const char* label;
        bool premultiplied;
        Color4B expected;
    };
    // Premultiplying scales each colour by 128 / 255: 200 becomes 100, 100 becomes 50 and 50
    // becomes 25, with fractions dropped. The alpha is 128 either way.
    const std::vector<Case> cases = {
        {"straight alpha", false, Color4B(200, 100, 50, 128)},
        {"premultiplied alpha", true, Color4B(100, 50, 25, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Texture2D* texture = makeCellGrid();
        LabelAtlas* text = label("12", texture);
        text->setOpacityModifyRGB(c.premultiplied);
        text->setColor(Color3B(200, 100, 50));
        text->setOpacity(128);
        for (int i = 0; i < 2; ++i) {
            const V3F_C4B_T2F_Quad& q = text->getTextureAtlas()->getQuads()[i];
            // All four corners are compared, since each vertex carries its own copy of the colour.
            for (const Color4B& colour : {q.tl.colors, q.tr.colors, q.bl.colors, q.br.colors}) {
                EXPECT_EQ(colour, c.expected);
            }
        }
    }
}

TEST_F(LabelAtlasTest, DescribesItself) {
    LabelAtlas* text = label("12", makeCellGrid());
    text->setTag(3);
    EXPECT_EQ(text->getDescription(), "<LabelAtlas | Tag = 3, Label = '12'>");
}

// The statistics glyph image, cell k showing '.' + k.
class StatisticsGlyphs {
public:
    // Decodes the embedded PNG to serve as the reference for pixels read from the screen. The
    // object owns this one reference and gives it up in the destructor.
    StatisticsGlyphs() {
        image = new Image();
        EXPECT_TRUE(image->initWithImageData(kDirectorStatsPng, static_cast<ssize_t>(kDirectorStatsPngSize)));
    }
    ~StatisticsGlyphs() { image->release(); }

    // Coverage of pixel (x, y) of the glyph's cell, y from the top.
    int alpha(char c, int x, int y) const {
        // Cells are 12 pixels wide in a single row. '0' is two after '.', so its cell starts at
        // column 24. Characters before '.', such as the space, have no cell, and callers must
        // handle them before asking.
        const int cellX = (c - '.') * 12 + x;
        // Four bytes per pixel, with alpha in the last one.
        return image->getData()[(static_cast<size_t>(y) * image->getWidth() + cellX) * 4 + 3];
    }

    Image* image = nullptr;
};

// Returns how many pixels differ from the reference, so 0 is a match. The text must start at x = 0
// with the bottom of its cells at originY, and rows may not exceed the cell height of 32.
int litPixelsDifferingFrom(const StatisticsGlyphs& glyphs, const std::string& text, int originY, int rows) {
    const std::vector<uint8_t> screen = testsupport::readPixels(0, originY, 12 * static_cast<int>(text.size()), rows);
    int mismatches = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < 12; ++x) {
                // Screen rows run from the bottom; the cell's top is row 31.
                const int shown = screen[((static_cast<size_t>(y) * text.size() * 12) + i * 12 + x) * 4];
                const int expected = text[i] == ' ' ? 0 : glyphs.alpha(text[i], x, 31 - y);
                // Allows a difference of up to 8 levels for rounding in blending; each larger one
                // adds 1.
                mismatches += std::abs(shown - expected) > 8;
            }
        }
    }
    return mismatches;
}

TEST_F(LabelAtlasTest, ShowsTheStatisticsGlyphs) {
    StatisticsGlyphs glyphs;
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(glyphs.image, Texture2D::PixelFormat::RGBA8888));
    // Nearest sampling keeps one texel per pixel, with no blending between neighbours that would
    // upset the comparison.
    texture->setAliasTexParameters();
    LabelAtlas* text = label("0123.5", texture, 12, 32, '.');
    // Drops the test's own reference once the label has the texture; from here the label keeps it
    // alive.
    texture->release();
    text->setIgnoreContentScaleFactor(true);
    // Set again so that the quads are built with the scale factor setting just changed.
    text->setString("0123.5");

    usePixelProjection();
    glClear(GL_COLOR_BUFFER_BIT);
    // Visiting only queues the draw commands; render carries them out, so both must come before
    // the pixels are read.
    text->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    EXPECT_EQ(litPixelsDifferingFrom(glyphs, "0123.5", 0, 32), 0);
}

TEST_F(LabelAtlasTest, TheDirectorDrawsItsStatisticsWithIt) {
    testsupport::TestGLView* view = testsupport::TestGLView::create(128, 128, nullptr);
    director->setOpenGLView(view);
    director->setDisplayStats(true);
    // Something to draw, so that the counters change from their first texts.
    Scene* scene = Scene::create();
    // The layer is opaque black, so the red channel of the screen is again the coverage of the
    // glyphs drawn over it.
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
    director->runWithScene(scene);
    for (int frame = 0; frame < 3; ++frame) {
        director->mainLoop(1.0f / 60);
    }
    // The top counter sits 44 points up; the rows of its cells above the
    // counter below it start with these nine characters.
    StatisticsGlyphs glyphs;
    // Nine characters of 12 pixels are 108 wide, which fits the 128 pixel view.
    const std::vector<uint8_t> screen = testsupport::readPixels(0, 44, 9 * 12, 32);
    int mismatches = 0, lit = 0;
    const std::string prefix = "GL verts:";
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The lowest 12 rows are skipped because the counter below reaches into them.
        for (int y = 12; y < 32; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int shown = screen[((static_cast<size_t>(y) * 9 * 12) + i * 12 + x) * 4];
                const int expected = prefix[i] == ' ' ? 0 : glyphs.alpha(prefix[i], x, 31 - y);
                // The tolerance is wider than in litPixelsDifferingFrom: up to 24 levels pass.
                mismatches += std::abs(shown - expected) > 24;
                lit += shown > 128;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Matching alone would also hold if screen and reference were both blank, so a fair number of
    // bright pixels is required too.
    EXPECT_GT(lit, 100);
}

} // namespace
} // namespace engine
