/*
 * Checks what a view writes into GL state and what it reads back from it, using a live context. A
 * test first plants values that no case expects, then calls the view and queries GL or the
 * cameras' default viewport. The conversion cases sit in one table, shared by the viewport and
 * scissor tests, so both start from the same design points. The design resolution must be set
 * before the call under test, because it supplies the scales and the offset.
 */
#include "GLViewTestSupport.h"

#include "engine/scene/Camera.h"
#include "tests/support/GLContext.h"

#include <GLES2/gl2.h>

#include <string>

namespace engine {
namespace testing_glview {
namespace {

class GLViewGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        purgeDirectorIfAny();
        ENGINE_REQUIRE_GL_CONTEXT(gl);
    }
    void TearDown() override {
        // The scissor test is context state that a test may leave enabled.
        glDisable(GL_SCISSOR_TEST);
        purgeDirectorIfAny();
    }

    // A failed ASSERT returns from this helper only, so the calling test carries on. The fill
    // value then shows up in its comparisons instead of uninitialised memory. GL writes four
    // integers for both the viewport and the scissor box. The error check also catches an error
    // left by an earlier GL call.
    static void readInts(GLenum what, GLint out[4]) {
        for (int i = 0; i < 4; ++i) {
            out[i] = -12345;
        }
        glGetIntegerv(what, out);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    testsupport::GLContext gl;
};

TEST_F(GLViewGLTest, DesignResolutionSetsTheGLViewportToTheWholeFrame) {
    struct Case {
        float frameW, frameH, designW, designH;
        ResolutionPolicy policy;
        GLint expected[4];
    };
    // SHOW_ALL would letterbox the first case to a height of about 1153.8, yet GL still gets the
    // full 1536. Fractions are cut, not rounded: 2436.9 gives 2436.
    const Case cases[] = {
        {2048, 1536, 1136, 640, ResolutionPolicy::SHOW_ALL, {0, 0, 2048, 1536}},
        {2436.9f, 1125.5f, 1024, 768, ResolutionPolicy::NO_BORDER, {0, 0, 2436, 1125}},
        {480, 320, 960, 640, ResolutionPolicy::EXACT_FIT, {0, 0, 480, 320}},
    };
    for (const Case& c : cases) {
        glViewport(1, 2, 3, 4);
        BareGLView* view = BareGLView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);
        GLint viewport[4];
        readInts(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(viewport[i], c.expected[i]) << c.frameW << " x " << c.frameH << " [" << i << "]";
        }
    }

    // An ignored design resolution leaves GL alone.
    glViewport(1, 2, 3, 4);
    BareGLView* view = BareGLView::create(640, 480);
    view->setDesignResolutionSize(0, 480, ResolutionPolicy::SHOW_ALL);
    GLint viewport[4];
    readInts(GL_VIEWPORT, viewport);
    // The width is still the 3 planted above.
    EXPECT_EQ(viewport[2], 3);
}

struct PointsCase {
    const char* name;
    float frameW, frameH, designW, designH;
    ResolutionPolicy policy;
    // The input rectangle, in design points.
    float x, y, w, h;
    // setViewPortInPoints: the cameras' default viewport in pixels.
    float left, bottom, width, height;
    // setScissorInPoints: the GL scissor box.
    GLint scissor[4];
};

// An origin becomes value * scale + viewport offset, while a size is only scaled. For "show all"
// the scale is 2048 / 1136 = 1.8028 and the vertical offset is (1536 - 640 * 1.8028) / 2 =
// 191.0986, so y = 20 gives 36.056 + 191.099 = 227.155 and a scissor y of 227.
const PointsCase kPointsCases[] = {
    {"scale 2",
     2048,
     1536,
     1024,
     768,
     ResolutionPolicy::EXACT_FIT,
     10,
     20,
     100,
     50,
     20,
     40,
     200,
     100,
     {20, 40, 200, 100}},
    {"show all",
     2048,
     1536,
     1136,
     640,
     ResolutionPolicy::SHOW_ALL,
     10,
     20,
     100,
     50,
     18.028169f,
     227.15497f,
     180.28169f,
     90.140845f,
     {18, 227, 180, 90}},
    // Truncation goes toward zero for negative values too.
    {"show all, below",
     2048,
     1536,
     1136,
     640,
     ResolutionPolicy::SHOW_ALL,
     -3,
     -200,
     1.5f,
     0.25f,
     -5.4084507f,
     -169.46475f,
     2.7042253f,
     0.45070422f,
     {-5, -169, 2, 0}},
    {"no border",
     2436,
     1125,
     1663,
     768,
     ResolutionPolicy::NO_BORDER,
     0,
     0,
     1663,
     768,
     -0.017578125f,
     0,
     2436.0352f,
     1125,
     {0, 0, 2436, 1125}},
    {"separate scales",
     1024,
     768,
     512,
     512,
     ResolutionPolicy::EXACT_FIT,
     1,
     1,
     10,
     10,
     2,
     1.5f,
     20,
     15,
     {2, 1, 20, 15}},
};

TEST_F(GLViewGLTest, ViewportInPointsBecomesTheCamerasDefaultViewportWithoutTouchingGL) {
    for (const PointsCase& c : kPointsCases) {
        BareGLView* view = BareGLView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);
        // Planted after the design resolution, which sets the GL viewport itself.
        glViewport(1, 2, 3, 4);
        // The default viewport is static and would otherwise still hold the previous case's
        // result.
        Camera::setDefaultViewport(experimental::Viewport(-1, -1, -1, -1));

        view->setViewPortInPoints(c.x, c.y, c.w, c.h);

        const experimental::Viewport& viewport = Camera::getDefaultViewport();
        EXPECT_NEAR(viewport._left, c.left, 1e-3f) << c.name;
        EXPECT_NEAR(viewport._bottom, c.bottom, 1e-3f) << c.name;
        EXPECT_NEAR(viewport._width, c.width, 1e-3f) << c.name;
        EXPECT_NEAR(viewport._height, c.height, 1e-3f) << c.name;
        GLint glViewportNow[4];
        readInts(GL_VIEWPORT, glViewportNow);
        EXPECT_EQ(glViewportNow[0], 1) << c.name;
        EXPECT_EQ(glViewportNow[3], 4) << c.name;
    }
}

TEST_F(GLViewGLTest, ScissorInPointsSetsTheTruncatedPixelBox) {
    for (const PointsCase& c : kPointsCases) {
        BareGLView* view = BareGLView::create(c.frameW, c.frameH);
        view->setDesignResolutionSize(c.designW, c.designH, c.policy);

        view->setScissorInPoints(c.x, c.y, c.w, c.h);

        GLint box[4];
        readInts(GL_SCISSOR_BOX, box);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(box[i], c.scissor[i]) << c.name << " [" << i << "]";
        }
    }
}

TEST_F(GLViewGLTest, ScissorRectIsTheGLBoxInDesignUnits) {
    BareGLView* view = BareGLView::create(2048, 1536);
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::EXACT_FIT);
    view->setScissorInPoints(10, 20, 100, 50);
    EXPECT_EQ(view->getScissorRect(), Rect(10, 20, 100, 50));

    // With an offset viewport the box is taken back through it.
    BareGLView* offset = BareGLView::create(2048, 1536);
    offset->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    // Set through GL directly, so the view has to query the box. The way back is (18 - 0) / 1.8028
    // = 9.984 and (227 - 191.0986) / 1.8028 = 19.914; the fractions lost to whole pixels do not
    // return.
    glScissor(18, 227, 180, 90);
    const Rect rect = offset->getScissorRect();
    EXPECT_NEAR(rect.origin.x, 9.984375f, 1e-3f);
    EXPECT_NEAR(rect.origin.y, 19.91404f, 1e-3f);
    EXPECT_NEAR(rect.size.width, 99.84375f, 1e-3f);
    EXPECT_NEAR(rect.size.height, 49.921875f, 1e-3f);
}

TEST_F(GLViewGLTest, ScissorEnabledFollowsGL) {
    BareGLView* view = BareGLView::create(640, 480);
    // The state is switched behind the view's back, so a flag cached in the view would fail here.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());
}

} // namespace
} // namespace testing_glview
} // namespace engine
