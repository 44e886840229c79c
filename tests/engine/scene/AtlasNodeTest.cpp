/*
 * Exercises AtlasNode through a small subclass that shows chosen grid cells as a row of squares.
 * Creating a row runs the base initialisation, which measures the grid and sets up the atlas, and
 * then writes one quad for each listed cell. Most tests read grid counts, blend function or
 * colours back from the node; the last one visits it, lets the renderer run the queued commands
 * and samples pixels. The fixture owns the textures it makes and releases them before the base
 * teardown.
 */
#include "engine/scene/AtlasNode.h"

#include "engine/director/Director.h"
#include "engine/platform/Image.h"
#include "engine/renderer/TextureAtlas.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

using rendertest::kTargetSize;
using rendertest::pixelIs;

// A row of cells: cell k of the grid shown as a 16 x 16 square at x = 16 i
// for the i-th entry of the cell list.
class CellRow : public AtlasNode {
public:
    // The base initialisation is told only how many cells there are, so the list is moved in
    // afterwards and the quads are filled by an explicit update. A node that fails to initialise
    // has not been given to the autorelease pool yet, so it is deleted directly and the caller
    // gets null.
    static CellRow* create(Texture2D* texture, int itemWidth, int itemHeight, std::vector<int> cells) {
        auto* node = new (std::nothrow) CellRow();
        if (node && node->initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(cells.size()))) {
            node->_cells = std::move(cells);
            node->updateAtlasValues();
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }

    // Turns a cell number into a texture rectangle by dividing by the cells per row. In a 4 x 2
    // texture with 2 x 2 cells there are two per row, cellW is 0.5 and cellH is 1, so cell 1 has
    // row 0, column 1 and spans 0.5 to 1 across. The list must be empty when the grid has no cells
    // per row, as the division would otherwise be by zero.
    void updateAtlasValues() override {
        Texture2D* texture = getTexture();
        const float cellW = static_cast<float>(_itemWidth) / static_cast<float>(texture->getPixelsWide());
        const float cellH = static_cast<float>(_itemHeight) / static_cast<float>(texture->getPixelsHigh());
        V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
        for (size_t i = 0; i < _cells.size(); ++i) {
            const int row = _cells[i] / _itemsPerRow;
            const int column = _cells[i] % _itemsPerRow;
            const float left = static_cast<float>(column) * cellW;
            const float top = static_cast<float>(row) * cellH;
            const float x = 16.0f * static_cast<float>(i);
            V3F_C4B_T2F_Quad& q = quads[i];
            q.bl.vertices = Vec3(x, 0.0f, 0.0f);
            q.br.vertices = Vec3(x + 16.0f, 0.0f, 0.0f);
            q.tl.vertices = Vec3(x, 16.0f, 0.0f);
            q.tr.vertices = Vec3(x + 16.0f, 16.0f, 0.0f);
            // The bottom corners take the larger vertical coordinate, because the image's first
            // row lies at 0 and rows run downwards.
            q.bl.texCoords = Tex2F(left, top + cellH);
            q.br.texCoords = Tex2F(left + cellW, top + cellH);
            q.tl.texCoords = Tex2F(left, top);
            q.tr.texCoords = Tex2F(left + cellW, top);
            q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = Color4B(255, 255, 255, 255);
        }
        // The call takes a difference, so the total ends at the cell count however often this
        // runs: from 0 with three cells it adds 3, and a second time it adds 0.
        _textureAtlas->increaseTotalQuadsWith(static_cast<ssize_t>(_cells.size()) -
                                              _textureAtlas->getTotalQuads());
    }

    // Lets a test ask for fewer or more quads than the atlas holds.
    void setQuadsToDraw(ssize_t count) { _quadsToDraw = count; }
    using AtlasNode::calculateMaxItems;

private:
    std::vector<int> _cells;
};

class AtlasNodeTest : public rendertest::GLRenderFixture {
protected:
    void SetUp() override {
        rendertest::GLRenderFixture::SetUp();
        // After a failed or skipped base setup there may be no usable context, so nothing more is
        // done here.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        usePixelProjection();
    }

    void TearDown() override {
        for (Texture2D* t : _owned) {
            t->release();
        }
        _owned.clear();
        rendertest::GLRenderFixture::TearDown();
    }

    // A texture of w x h pixels, each pixel coloured by cellColour(x, y).
    template <class F> Texture2D* makeGrid(int w, int h, F cellColour, bool premultiplied = false) {
        // Filled row by row from y = 0 with four bytes a pixel, so a 4 x 2 grid gives 32 bytes.
        std::vector<unsigned char> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Color4B c = cellColour(x, y);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8,
                                           premultiplied));
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithImage(image, Texture2D::PixelFormat::RGBA8888));
        // The image is needed only for the upload. The texture keeps its creation reference, which
        // the list below takes over until teardown.
        image->release();
        // Nearest sampling keeps neighbouring cells from blending, so the pixel checks can expect
        // exact colours.
        texture->setAliasTexParameters();
        _owned.push_back(texture);
        return texture;
    }

    Texture2D* plain(int w, int h, bool premultiplied = false) {
        return makeGrid(
            w, h, [](int, int) { return Color4B(255, 255, 255, 255); }, premultiplied);
    }

    // Visiting only queues commands and render carries them out. The statistics are reset in
    // between, so the draw calls read afterwards belong to this one frame.
    void frame(Node* node) {
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

private:
    std::vector<Texture2D*> _owned;
};

TEST_F(AtlasNodeTest, GridIsMeasuredInPointsOrPixels) {
    struct Case {
        const char* label;
        float scaleFactor;
        bool ignoreScale;
        int itemWidth, itemHeight;
        int perRow, perColumn;
    };
    // One 512 x 128 pixel texture throughout.
    const std::vector<Case> cases = {
        {"points at factor 2", 2.0f, false, 16, 32, 16, 2},
        {"pixels at factor 2", 2.0f, true, 16, 32, 32, 4},
        {"points at factor 1", 1.0f, false, 16, 32, 32, 4},
        {"cells that do not divide evenly", 1.0f, false, 100, 50, 5, 2},
        {"cells larger than the texture", 1.0f, false, 600, 200, 0, 0},
        {"a zero item width", 1.0f, false, 0, 32, 0, 4},
        {"a zero item height", 1.0f, false, 16, 0, 32, 0},
    };
    // At factor 2 the texture measures 256 x 64 points, which gives 16 by 2 cells of 16 x 32;
    // counted in pixels it gives 32 by 4. Remainders are dropped, as in 512 / 100 = 5, and a zero
    // item size gives a count of 0.
    Texture2D* texture = plain(512, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        director->setContentScaleFactor(c.scaleFactor);
        // The empty list keeps the quad update from dividing by the cells per row, which is 0 in
        // some cases.
        CellRow* node = CellRow::create(texture, c.itemWidth, c.itemHeight, {});
        ASSERT_NE(node, nullptr);
        node->setIgnoreContentScaleFactor(c.ignoreScale);
        // Measured again once the flag is set, so that the counts follow it.
        node->calculateMaxItems();
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        EXPECT_EQ(node->getItemWidth(), c.itemWidth);
        EXPECT_EQ(node->getItemHeight(), c.itemHeight);
    }
}

TEST_F(AtlasNodeTest, InitialisationSetsUpTheAtlas) {
    Texture2D* texture = plain(8, 8);
    CellRow* node = CellRow::create(texture, 4, 4, {0, 1, 2});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTexture(), texture);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 3);
    EXPECT_EQ(node->getQuadsToDraw(), 3);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    ASSERT_NE(node->getGLProgramState(), nullptr);

    // Counts the atlas cannot take fail cleanly.
    for (int items : {-1, static_cast<int>(TextureAtlas::MAX_CAPACITY) + 1}) {
        // Built without create, which would delete the node on failure, so that its state can
        // still be inspected.
        auto* bad = new CellRow();
        EXPECT_FALSE(bad->initWithTexture(texture, 4, 4, items)) << items;
        EXPECT_EQ(bad->getTextureAtlas(), nullptr);
        bad->release();
    }
}

TEST_F(AtlasNodeTest, BlendAndPremultiplicationFollowTheTexture) {
    Texture2D* straight = plain(4, 4, false);
    Texture2D* premultiplied = plain(4, 4, true);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());

    CellRow* node = CellRow::create(premultiplied, 2, 2, {0});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());

    node->setTexture(straight);
    EXPECT_EQ(node->getTexture(), straight);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());

    node->setTexture(premultiplied);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());

    // The function derived from the texture is only a default: one set by hand replaces it, even
    // with the premultiplied texture still in place.
    node->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(AtlasNodeTest, ColourIsPremultipliedByOpacity) {
    CellRow* node = CellRow::create(plain(4, 4, true), 2, 2, {0});
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isOpacityModifyRGB());

    struct Step {
        const char* label;
        std::function<void()> change;
        Color3B nodeColour; // what Node holds and cascades
        Color3B color;      // what getColor reports
    };
    // At opacity 128 the green channel becomes 128 * 128 / 255 = 64, and at 64 it becomes 32. The
    // full colour has to be kept apart from the scaled one, or it could not come back after
    // opacity 0.
    const Color3B orange(255, 128, 0);
    const std::vector<Step> steps = {
        {"colour at opacity 128",
         [&] {
             node->setOpacity(128);
             node->setColor(orange);
         },
         Color3B(128, 64, 0), orange},
        {"opacity back to 255", [&] { node->setOpacity(255); }, orange, orange},
        {"opacity 0", [&] { node->setOpacity(0); }, Color3B(0, 0, 0), orange},
        {"opacity 128 again", [&] { node->setOpacity(128); }, Color3B(128, 64, 0), orange},
        {"premultiplication off", [&] { node->setOpacityModifyRGB(false); }, orange, orange},
        {"opacity while off", [&] { node->setOpacity(64); }, orange, orange},
        {"premultiplication on again", [&] { node->setOpacityModifyRGB(true); }, Color3B(64, 32, 0), orange},
    };
    // The steps share one node and depend on their order: the opacity of 64 set while
    // premultiplication is off shows in the colour only once it is on again.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        // The qualified call bypasses the override and reads the scaled colour the base class
        // holds.
        EXPECT_EQ(node->Node::getColor(), step.nodeColour);
        EXPECT_EQ(node->getColor(), step.color);
    }
}

TEST_F(AtlasNodeTest, DrawsTheFirstQuadsWithOneCall) {
    // A 4 x 2 pixel texture of two 2 x 2 cells: red, then blue.
    Texture2D* texture =
        makeGrid(4, 2, [](int x, int) { return x < 2 ? Color4B(255, 0, 0, 255) : Color4B(0, 0, 255, 255); });
    // Cells 1, 0, 1 put blue at x = 0, red at 16 and blue at 32.
    CellRow* node = CellRow::create(texture, 2, 2, {1, 0, 1});
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getItemsPerRow(), 2);

    const Color4B red(255, 0, 0, 255), blue(0, 0, 255, 255), black(0, 0, 0, 255);
    struct Case {
        ssize_t quadsToDraw;
        Color4B first, second, third;
    };
    const std::vector<Case> cases = {
        {3, blue, red, blue},
        {1, blue, black, black},
        {0, black, black, black},
        // More than the atlas holds: cut at its capacity, nothing read beyond.
        {1000, blue, red, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quadsToDraw);
        node->setQuadsToDraw(c.quadsToDraw);
        frame(node);
        // The command is queued even without quads; whatever it shows, it
        // is drawn with one call at most.
        EXPECT_LE(renderer->getDrawCalls(), 1u);
        if (c.quadsToDraw > 0) {
            EXPECT_EQ(renderer->getDrawCalls(), 1u);
        }
        // Samples lie at the middle of each 16 pixel square; x = 56 is past the end of the row at
        // 48 and must keep the clear colour.
        EXPECT_TRUE(pixelIs(8, 8, c.first));
        EXPECT_TRUE(pixelIs(24, 8, c.second));
        EXPECT_TRUE(pixelIs(40, 8, c.third));
        EXPECT_TRUE(pixelIs(56, 8, black));
    }
}

} // namespace
} // namespace engine
