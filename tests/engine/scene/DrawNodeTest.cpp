/*
 * Draws shapes with a draw node and checks the result at three stages: the vertices stored in its
 * buffers, the draws the renderer runs and the pixels on an off-screen target. A probe subclass
 * exposes the buffers and notes each draw before handing it to the base class, so rendering still
 * takes place. Tests of counts and capacities need no rendering, while the others render the node
 * and then read the target or the renderer's statistics. The whole suite runs twice, with and
 * without vertex array objects.
 */
#include "engine/scene/DrawNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

// Reads the node's buffers and records which of its three draws ran.
class ProbeDrawNode : public DrawNode {
public:
    static ProbeDrawNode* create(float defaultLineWidth = 2.0f) {
        auto* node = new (std::nothrow) ProbeDrawNode(defaultLineWidth);
        // A non-fatal check, because GoogleTest's fatal ones can be used only in functions that
        // return void.
        EXPECT_TRUE(node->init());
        node->autorelease();
        return node;
    }

    const Buffer& triangles() const { return _triangles; }
    const Buffer& points() const { return _points; }
    const Buffer& lines() const { return _lines; }
    float lineWidth() const { return _lineWidth; }
    GLint texCoordLocation() const { return _texCoordLocation; }
    bool usesVertexArrays() const { return _useVAO; }
    // Reserves room for n more vertices without drawing, which lets a test ask for a single large
    // step.
    bool grow(int64_t n) { return ensureCapacity(n); }

    void onDraw(const Mat4& transform, uint32_t flags) override {
        drawn.push_back("triangles");
        DrawNode::onDraw(transform, flags);
    }
    void onDrawGLLine(const Mat4& transform, uint32_t flags) override {
        drawn.push_back("lines");
        DrawNode::onDrawGLLine(transform, flags);
    }
    void onDrawGLPoint(const Mat4& transform, uint32_t flags) override {
        drawn.push_back("points");
        DrawNode::onDrawGLPoint(transform, flags);
    }

    // Holds the draws in the order the renderer ran them, not in the order of the drawing calls.
    // It grows over several renders until a test empties it.
    std::vector<std::string> drawn;

private:
    explicit ProbeDrawNode(float defaultLineWidth) : DrawNode(defaultLineWidth) {}
};

const Color4F kDrawWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F kDrawRed(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kDrawBlue(0.0f, 0.0f, 1.0f, 1.0f);

// The draw node on the off-screen target, with a projection that maps
// points onto pixels; the parameter chooses vertex array objects or not.
class DrawNodeTest : public rendertest::NodeRenderFixture, public ::testing::WithParamInterface<bool> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so it can already be read
    // here.
    DrawNodeTest() : rendertest::NodeRenderFixture(GetParam()) {}

    // Alpha is left out, because the background reads as opaque black and would otherwise count as
    // lit.
    static bool lit(int x, int y) {
        const Color4B pixel = rendertest::readPixel(x, y);
        return pixel.r > 0 || pixel.g > 0 || pixel.b > 0;
    }
};

TEST_P(DrawNodeTest, GrowsByDoublingOrByExactlyWhatALargerAppendNeeds) {
    ProbeDrawNode* node = ProbeDrawNode::create();
    EXPECT_EQ(node->triangles().capacity, 512);
    EXPECT_EQ(node->points().capacity, 64);
    EXPECT_EQ(node->lines().capacity, 256);

    // 28 segments fill 504 of 512 vertices; the 29th needs 522.
    for (int i = 0; i < 28; ++i) {
        node->drawSegment(Vec2(0, 0), Vec2(10, 0), 1.0f, kDrawWhite);
    }
    EXPECT_EQ(node->triangles().capacity, 512);
    // Only 18 more vertices are needed, fewer than the 512 already there, so the capacity doubles.
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 1.0f, kDrawWhite);
    EXPECT_EQ(node->triangles().capacity, 1024);
    EXPECT_EQ(node->triangles().count, 522);

    ProbeDrawNode* fresh = ProbeDrawNode::create();
    // The request exceeds the current capacity, so the buffer grows by the request instead of
    // doubling: 512 + 1000 = 1512.
    ASSERT_TRUE(fresh->grow(1000));
    EXPECT_EQ(fresh->triangles().capacity, 1512);

    // Each loop goes one drawing past the initial room. A point takes one vertex, so 65 pass the
    // limit of 64; a line takes two, so 129 need 258 and pass 256. Both buffers then double.
    for (int i = 0; i < 65; ++i) {
        fresh->drawPoint(Vec2(1, 1), 2.0f, kDrawWhite);
    }
    EXPECT_EQ(fresh->points().capacity, 128);
    for (int i = 0; i < 129; ++i) {
        fresh->drawLine(Vec2(0, 0), Vec2(1, 1), kDrawWhite);
    }
    EXPECT_EQ(fresh->lines().capacity, 512);
}

TEST_P(DrawNodeTest, EachDrawingAddsItsVerticesToItsBuffer) {
    // Static, so that the lambdas below can use it without capturing it.
    static const Vec2 square[] = {Vec2(10, 10), Vec2(30, 10), Vec2(30, 30), Vec2(10, 30)};
    struct Case {
        const char* name;
        std::function<void(DrawNode*)> draw;
        // Counts vertices, not triangles. A fill of n corners takes 3 * (n - 2) and a border takes
        // 6 for each edge, so the bordered square needs 6 + 24 = 30, and two corners with a border
        // give 0 + 12 = 12.
        int triangles;
        int points;
        // An outline takes two vertices for each of its lines: three points make two lines when
        // open, hence 4, and three when closed, hence 6.
        int lines;
    };
    // Differs from kDrawBlue in alpha alone, so the drop from 30 vertices to 6 is due to the
    // transparency.
    const Color4F clear(0.0f, 0.0f, 1.0f, 0.0f);
    const std::vector<Case> cases = {
        {"segment", [](DrawNode* n) { n->drawSegment(Vec2(0, 0), Vec2(5, 5), 2.0f, kDrawWhite); }, 18, 0, 0},
        {"polygon without border", [](DrawNode* n) { n->drawPolygon(square, 4, kDrawRed, 0.0f, kDrawBlue); }, 6, 0,
         0},
        {"polygon with border", [](DrawNode* n) { n->drawPolygon(square, 4, kDrawRed, 2.0f, kDrawBlue); }, 30, 0, 0},
        {"border colour transparent", [&](DrawNode* n) { n->drawPolygon(square, 4, kDrawRed, 2.0f, clear); }, 6,
         0, 0},
        {"border width zero", [](DrawNode* n) { n->drawPolygon(square, 4, kDrawRed, 0.0f, kDrawBlue); }, 6, 0, 0},
        {"two vertices: border only", [](DrawNode* n) { n->drawPolygon(square, 2, kDrawRed, 2.0f, kDrawBlue); }, 12,
         0, 0},
        {"two vertices, no border", [](DrawNode* n) { n->drawPolygon(square, 2, kDrawRed, 0.0f, kDrawBlue); }, 0, 0,
         0},
        {"one vertex", [](DrawNode* n) { n->drawPolygon(square, 1, kDrawRed, 2.0f, kDrawBlue); }, 0, 0, 0},
        {"solid rectangle", [](DrawNode* n) { n->drawSolidRect(Vec2(1, 1), Vec2(5, 5), kDrawRed); }, 6, 0, 0},
        {"open outline of 3", [](DrawNode* n) { n->drawPoly(square, 3, false, kDrawRed); }, 0, 0, 4},
        {"closed outline of 3", [](DrawNode* n) { n->drawPoly(square, 3, true, kDrawRed); }, 0, 0, 6},
        {"outline of no points", [](DrawNode* n) { n->drawPoly(square, 0, true, kDrawRed); }, 0, 0, 0},
        {"point", [](DrawNode* n) { n->drawPoint(Vec2(3, 3), 4.0f, kDrawRed); }, 0, 1, 0},
        {"line", [](DrawNode* n) { n->drawLine(Vec2(3, 3), Vec2(9, 9), kDrawRed); }, 0, 0, 2},
        // Counts whose vertices could never fit: the append is dropped
        // before anything is read.
        {"polygon too large to hold",
         [](DrawNode* n) { n->drawPolygon(square, 800000000, kDrawRed, 2.0f, kDrawBlue); }, 0, 0, 0},
        {"outline too large to hold", [](DrawNode* n) { n->drawPoly(square, UINT_MAX, true, kDrawRed); }, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeDrawNode* node = ProbeDrawNode::create();
        c.draw(node);
        EXPECT_EQ(node->triangles().count, c.triangles);
        EXPECT_EQ(node->points().count, c.points);
        EXPECT_EQ(node->lines().count, c.lines);
        // Holds for the oversized shapes too: a dropped append must not grow the buffer. The
        // polygon of 800000000 corners would need about 7.2 billion vertices, more than 32 bits
        // can count.
        EXPECT_EQ(node->triangles().capacity, 512);
    }
}

TEST_P(DrawNodeTest, QueuesOneCommandPerFilledBufferInTheOrderTrianglesPointsLines) {
    ProbeDrawNode* onlyLines = ProbeDrawNode::create();
    onlyLines->drawLine(Vec2(2, 2), Vec2(20, 2), kDrawWhite);
    render(onlyLines);
    EXPECT_EQ(onlyLines->drawn, std::vector<std::string>({"lines"}));
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 2u);

    renderer->resetDrawStats();
    ProbeDrawNode* all = ProbeDrawNode::create();
    // The three shapes are added in the reverse of the expected draw order, so the result cannot
    // come from the order of these calls.
    all->drawLine(Vec2(2, 2), Vec2(20, 2), kDrawWhite);
    all->drawPoint(Vec2(5, 5), 3.0f, kDrawWhite);
    all->drawSolidRect(Vec2(30, 30), Vec2(40, 40), kDrawWhite);
    render(all);
    EXPECT_EQ(all->drawn, std::vector<std::string>({"triangles", "points", "lines"}));
    EXPECT_EQ(renderer->getDrawCalls(), 3u);
    EXPECT_EQ(renderer->getDrawnVertices(), 9u);

    // The node's clear does not touch the probe's own record, so it is emptied separately. With
    // all three buffers empty, the next render must queue nothing.
    all->drawn.clear();
    all->clear();
    render(all);
    EXPECT_TRUE(all->drawn.empty());
}

TEST_P(DrawNodeTest, ClearEmptiesTheBuffersAndRestoresTheLineWidth) {
    ProbeDrawNode* node = ProbeDrawNode::create(2.0f);
    // Any width other than the 2 given at creation would do; with the same value the restoring
    // would go unseen.
    node->setLineWidth(5.0f);
    node->drawSegment(Vec2(0, 0), Vec2(5, 5), 2.0f, kDrawWhite);
    node->drawPoint(Vec2(3, 3), 4.0f, kDrawRed);
    node->drawLine(Vec2(3, 3), Vec2(9, 9), kDrawRed);
    EXPECT_EQ(node->lineWidth(), 5.0f);

    node->clear();
    EXPECT_EQ(node->lineWidth(), 2.0f);
    EXPECT_EQ(node->triangles().count, 0);
    EXPECT_EQ(node->points().count, 0);
    EXPECT_EQ(node->lines().count, 0);
    // Clearing resets the counts but keeps the room already allocated for later drawings.
    EXPECT_EQ(node->triangles().capacity, 512);
}

TEST_P(DrawNodeTest, TextureCoordinatesFeedTheAttributeWhereverTheLinkerPutIt) {
    ProbeDrawNode* node = ProbeDrawNode::create();
    const GLint location =
        node->getGLProgram()->getAttribLocation("a_texcoord"); // no fixed location in this program
    ASSERT_GE(location, 0);
    EXPECT_EQ(node->texCoordLocation(), location);
    EXPECT_EQ(node->usesVertexArrays(), GetParam());
    if (!node->usesVertexArrays()) {
        return; // the round caps below show the plain path
    }
    // Attribute queries answer for the vertex array object that is bound, so the node's own is
    // bound first and unbound again afterwards.
    GLStateCache::bindVAO(node->triangles().vao);
    GLint enabled = 0;
    GLint stride = 0;
    void* offset = nullptr;
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribPointerv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    GLStateCache::bindVAO(0);
    EXPECT_EQ(enabled, GL_TRUE);
    // One vertex spans 20 bytes and its texture coordinates begin at byte 12, which leaves 8 bytes
    // before the next vertex. Both numbers must follow any change to the vertex layout.
    EXPECT_EQ(stride, 20);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), 12u);
}

TEST_P(DrawNodeTest, SegmentEndsAreRoundedWithinTheRadius) {
    DrawNode* node = DrawNode::create();
    // Radius 8 along y = 32.5 from x = 20.5 to x = 40.5: the cap beyond the
    // end reaches x = 48.5 on the axis but not the square's corner.
    node->drawSegment(Vec2(20.5f, 32.5f), Vec2(40.5f, 32.5f), 8.0f, kDrawWhite);
    render(node);

    EXPECT_TRUE(lit(30, 32)) << "body";
    // Pixel centres lie at .5, so this one is at (46.5, 32.5), 6 units past the end and within the
    // radius of 8. The next is 4 away on both axes, a distance of about 5.7.
    EXPECT_TRUE(lit(46, 32)) << "inside the radius past the end";
    EXPECT_TRUE(lit(44, 36)) << "inside the radius, off the axis";
    // The centre is 7 away from the end on both axes. A square cap would cover it, but the
    // distance of about 9.9 exceeds 8. The pixel below is 6 and 7 away, about 9.2.
    EXPECT_FALSE(lit(47, 39)) << "the cap's corner";
    EXPECT_FALSE(lit(14, 25)) << "the other cap's corner";
    EXPECT_FALSE(lit(30, 42)) << "beside the body";
}

TEST_P(DrawNodeTest, BorderStraddlesTheOutlineWithMitredCorners) {
    DrawNode* node = DrawNode::create();
    const Vec2 square[] = {Vec2(16, 16), Vec2(48, 16), Vec2(48, 48), Vec2(16, 48)};
    node->drawPolygon(square, 4, kDrawRed, 4.0f, kDrawBlue);
    render(node);

    EXPECT_TRUE(rendertest::pixelIs(32, 32, Color4B(255, 0, 0, 255))) << "fill";
    // The centre at 50.5 is 2.5 beyond the edge at 48, which is more than half of 4, so the border
    // width must count in full on each side of the edge.
    EXPECT_TRUE(rendertest::pixelIs(32, 50, Color4B(0, 0, 255, 255))) << "border outside the edge";
    EXPECT_TRUE(rendertest::pixelIs(32, 45, Color4B(0, 0, 255, 255))) << "border inside the edge";
    // With 4 units on each side, the mitre's tip is at (52, 52). The centre at 50.5 lies inside it
    // and the one at 53.5, checked next, lies outside.
    EXPECT_TRUE(rendertest::pixelIs(50, 50, Color4B(0, 0, 255, 255))) << "mitred corner";
    EXPECT_TRUE(rendertest::pixelIs(53, 53, Color4B(0, 0, 0, 255))) << "beyond the mitre";
}

TEST_P(DrawNodeTest, NodeOpacityScalesEveryPrimitiveAtDrawTime) {
    ProbeDrawNode* node = ProbeDrawNode::create();
    node->drawSolidRect(Vec2(0, 0), Vec2(20, 20), kDrawWhite);
    node->drawLine(Vec2(30.5f, 0), Vec2(30.5f, 64), kDrawWhite);
    node->drawPoint(Vec2(50.5f, 50.5f), 5.0f, kDrawWhite);
    // Set after the shapes were added, so a dimmer result can only come from the draw itself.
    node->setOpacity(128);
    render(node);

    for (const auto& place : {std::pair<int, int>{10, 10}, {30, 10}, {50, 50}}) {
        const Color4B pixel = rendertest::readPixel(place.first, place.second);
        // White at opacity 128 over black gives 128, with 1 allowed for rounding. If the opacity
        // were applied twice, the result would be about 64.
        EXPECT_NEAR(pixel.r, 128, 1) << place.first << ", " << place.second;
        EXPECT_NEAR(pixel.b, 128, 1) << place.first << ", " << place.second;
    }
    // The stored vertices keep their colour.
    EXPECT_EQ(node->triangles().vertices[0].colors, Color4B(255, 255, 255, 255));

    node->setOpacity(255);
    // Removes the dimmed picture, so that the full white comes from the second render alone.
    glClear(GL_COLOR_BUFFER_BIT);
    render(node);
    EXPECT_TRUE(rendertest::pixelIs(10, 10, Color4B(255, 255, 255, 255)));
}

INSTANTIATE_TEST_SUITE_P(VertexArrays, DrawNodeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Becomes part of the test's name, so it has to be unique and made of
                             // characters GoogleTest accepts there, without spaces or hyphens.
                             return info.param ? "WithVertexArrayObjects" : "WithoutVertexArrayObjects";
                         });

} // namespace
} // namespace engine
