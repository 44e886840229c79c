/*
 * Checks the drawing of outlines from a point list, once by the reference count of the shared
 * shader program and once by reading pixels back. The drawing code keeps that program between
 * calls, and the fixture frees it before each test, so the first drawPoly of a test starts by
 * looking it up again.
 */
#include "engine/scene/DrawPrimitives.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

namespace engine {
namespace {

class DrawPrimitivesTest : public rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        rendertest::NodeRenderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        DrawPrimitives::free();
        // With a buffer bound, GL takes a vertex pointer for an offset into that buffer, not for a
        // client address.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }

    static bool lit(int x, int y) { return rendertest::readPixel(x, y).r > 0; }
};

TEST_F(DrawPrimitivesTest, SharedProgramIsTakenOnFirstUseAndAgainAfterFree) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    const unsigned int unused = program->getReferenceCount();
    const Vec2 points[] = {Vec2(4.5f, 4.5f), Vec2(20.5f, 4.5f)};

    DrawPrimitives::drawPoly(points, 2, false);
    EXPECT_EQ(program->getReferenceCount(), unused + 1);
    DrawPrimitives::drawPoly(points, 2, false);
    EXPECT_EQ(program->getReferenceCount(), unused + 1) << "no second lookup";

    DrawPrimitives::free();
    EXPECT_EQ(program->getReferenceCount(), unused);
    DrawPrimitives::drawPoly(points, 2, false);
    EXPECT_EQ(program->getReferenceCount(), unused + 1);
    DrawPrimitives::free();
}

TEST_F(DrawPrimitivesTest, ClosedOutlineDrawsEverySideAndOpenOneLeavesTheLastOut) {
    // Half-unit coordinates lie on pixel centres, so the first side covers row 16 from x 16 to 48
    // and the probe at (32, 16) falls in its middle.
    const Vec2 square[] = {Vec2(16.5f, 16.5f), Vec2(48.5f, 16.5f), Vec2(48.5f, 48.5f), Vec2(16.5f, 48.5f)};
    struct Case {
        bool closed;
        bool closingSideDrawn;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.closed ? "closed" : "open");
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->resetDrawStats();

        DrawPrimitives::drawPoly(square, 4, c.closed);

        EXPECT_TRUE(lit(32, 16)) << "first side";
        EXPECT_TRUE(lit(48, 32)) << "second side";
        EXPECT_TRUE(lit(32, 48)) << "third side";
        EXPECT_EQ(lit(16, 32), c.closingSideDrawn) << "from the last point back to the first";
        EXPECT_TRUE(rendertest::pixelIs(32, 32, Color4B(0, 0, 0, 255))) << "inside stays empty";
        EXPECT_EQ(renderer->getDrawCalls(), 1u);
        // Four in both cases: the closing side costs no repeated vertex.
        EXPECT_EQ(renderer->getDrawnVertices(), 4u);
    }
    // White, whatever drew before.
    EXPECT_TRUE(rendertest::pixelIs(32, 16, Color4B(255, 255, 255, 255)));
}

} // namespace
} // namespace engine
