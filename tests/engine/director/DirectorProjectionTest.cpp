/*
 * Checks how the director turns a window size into projection matrices, converts view points to GL
 * points and keeps its matrix stacks. Attaching a view supplies the size and applies the default
 * projection, after which the tests read the stack tops and compare them with figures worked out
 * by hand. A counter fed by the projection event shows whether a change was announced. Without a
 * view the size is zero, and the tests expect requests to be ignored or points to come back
 * unchanged.
 */
#include "DirectorTestSupport.h"

#include "engine/math/Vec4.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Touch.h"

#include <cmath>

namespace engine {
namespace testing_director {
namespace {

class ProjectionTest : public DirectorFixture {
protected:
    // A view whose frame and design resolution are both width x height.
    TestGLView* attachView(float width, float height) {
        TestGLView* view = TestGLView::create(width, height, nullptr);
        director->setOpenGLView(view);
        return view;
    }

    // Returns a reference to the live stack top, so later projection changes show through it. Copy
    // the matrix to keep an earlier state.
    const Mat4& projectionTop() const {
        return director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    }
    const Mat4& modelViewTop() const {
        return director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    }

    int projectionEvents = 0;
    // Counts from the moment of the call. Tests call it before attachView to include the event
    // raised by attaching, and after it to leave that event out.
    void countProjectionEvents() {
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                               [this](EventCustom*) { ++projectionEvents; });
    }
};

// Compares element by element, so a failure names the element. A tolerance of zero demands equal
// values.
void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

// With no size to build a matrix from, the request is dropped whole: the stored mode, the event
// count and the matrix all stay as they were.
TEST_F(ProjectionTest, ZeroWindowSizeIgnoresTheProjection) {
    countProjectionEvents();
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    EXPECT_EQ(projectionEvents, 0);
    expectMatrixNear(projectionTop(), Mat4::IDENTITY, 0.0f);
}

TEST_F(ProjectionTest, SettingTheViewAppliesSizeAndDefaults) {
    countProjectionEvents();
    attachView(1024, 768);
    EXPECT_EQ(director->getWinSize(), Size(1024, 768));
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);
    // Attaching a view announces the projection once, although it sets both the size and the mode.
    EXPECT_EQ(projectionEvents, 1);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    // The same view again changes nothing.
    director->setOpenGLView(director->getOpenGLView());
    EXPECT_EQ(projectionEvents, 1);
}

TEST_F(ProjectionTest, ThreeDimensionalProjectionFigures) {
    attachView(1024, 768);
    countProjectionEvents();
    // The mode is already _3D, yet setting it again still announces a change.
    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(projectionEvents, 1);
    EXPECT_EQ(director->getProjection(), Director::Projection::_3D);

    const float zEye = director->getZEye();
    // At this distance a 60 degree view exactly covers the window height at z = 0: 384 / tan(30°)
    // = 665.1075.
    EXPECT_NEAR(zEye, 665.1075f, 1e-3f);
    expectMatrixNear(modelViewTop(), Mat4::IDENTITY, 0.0f);

    // The eye looks straight down -z from (512, 384, zEye): undo that
    // translation to get the bare perspective.
    Mat4 eyeToWorld;
    Mat4::createTranslation(512.0f, 384.0f, zEye, &eyeToWorld);
    // The stack top is the perspective times a translation by minus the eye position, so
    // multiplying by the opposite translation on the right cancels it.
    const Mat4 perspective = projectionTop() * eyeToWorld;
    const float* m = perspective.m;
    // In a GL perspective matrix, element 10 is (f + n) / (n - f) and element 14 is 2fn / (n - f).
    // Subtracting 1 from element 10 leaves 2f / (n - f), so the quotient is n; adding 1 gives f in
    // the same way.
    const float nearPlane = m[14] / (m[10] - 1.0f);
    const float farPlane = m[14] / (m[10] + 1.0f);
    EXPECT_NEAR(nearPlane, 10.0f, 1e-3f);
    // The far plane lies half a window height behind z = 0: 665.1075 + 384 = 1049.1075.
    EXPECT_NEAR(farPlane, 1049.1075f, 0.05f);
    EXPECT_NEAR(m[5] / m[0], 1024.0f / 768.0f, 1e-5f);
    // 60 degrees of vertical field of view.
    EXPECT_NEAR(m[5], 1.0f / std::tan(static_cast<float>(M_PI) / 6.0f), 1e-4f);
    // This element makes the clip-space w equal to -z, which is what gives a view down the
    // negative z axis its perspective.
    EXPECT_NEAR(m[11], -1.0f, 1e-6f);
}

TEST_F(ProjectionTest, TwoDimensionalProjectionIsOrthographic) {
    attachView(1024, 768);
    director->setProjection(Director::Projection::_2D);
    const Mat4& p = projectionTop();
    // Window corners land on the clip-space corners.
    Vec4 corner;
    p.transformVector(Vec4(0.0f, 0.0f, 0.0f, 1.0f), &corner);
    EXPECT_NEAR(corner.x, -1.0f, 1e-6f);
    EXPECT_NEAR(corner.y, -1.0f, 1e-6f);
    p.transformVector(Vec4(1024.0f, 768.0f, 0.0f, 1.0f), &corner);
    EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6f);
    // An orthographic matrix holds -2 / (far - near) here, so -1/1024 means a depth range of 2048
    // units.
    EXPECT_NEAR(p.m[10], -1.0f / 1024.0f, 1e-9f);
    expectMatrixNear(modelViewTop(), Mat4::IDENTITY, 0.0f);
}

TEST_F(ProjectionTest, CustomProjectionLeavesTheMatrices) {
    attachView(1024, 768);
    director->setProjection(Director::Projection::_2D);
    // A copy on purpose: a reference would follow the stack top, and the comparison at the end
    // could not fail.
    const Mat4 before = projectionTop();
    countProjectionEvents();
    director->setProjection(Director::Projection::CUSTOM);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    // A custom projection touches no matrix but is still announced, so listeners can react to it.
    EXPECT_EQ(projectionEvents, 1);
    expectMatrixNear(projectionTop(), before, 0.0f);
}

// View points count y downwards from the top and GL points count it upwards from the bottom, so y
// becomes 768 - y; 200 turns into 568. Both projections must agree, since the perspective also
// maps the plane z = 0 onto the window, but its cases get a wider tolerance.
TEST_F(ProjectionTest, ConvertToGLFlipsTheVerticalAxis) {
    attachView(1024, 768);
    const struct {
        Director::Projection projection;
        Vec2 view;
        Vec2 gl;
        float tolerance;
    } cases[] = {
        {Director::Projection::_2D, Vec2(0, 0), Vec2(0, 768), 1e-3f},
        {Director::Projection::_2D, Vec2(1024, 768), Vec2(1024, 0), 1e-3f},
        {Director::Projection::_2D, Vec2(100, 200), Vec2(100, 568), 1e-3f},
        {Director::Projection::_3D, Vec2(0, 0), Vec2(0, 768), 0.05f},
        {Director::Projection::_3D, Vec2(512, 384), Vec2(512, 384), 0.05f},
        {Director::Projection::_3D, Vec2(1024, 768), Vec2(1024, 0), 0.05f},
    };
    for (const auto& c : cases) {
        director->setProjection(c.projection);
        const Vec2 gl = director->convertToGL(c.view);
        EXPECT_NEAR(gl.x, c.gl.x, c.tolerance) << c.view.x << "," << c.view.y;
        EXPECT_NEAR(gl.y, c.gl.y, c.tolerance) << c.view.x << "," << c.view.y;
    }
}

TEST_F(ProjectionTest, ConvertToGLWithoutAViewKeepsThePoint) {
    const Vec2 gl = director->convertToGL(Vec2(12, 34));
    EXPECT_EQ(gl, Vec2(12, 34));
}

TEST_F(ProjectionTest, TouchLocationsUseTheDirectorConversion) {
    attachView(1024, 768);
    director->setProjection(Director::Projection::_2D);
    auto* touch = new Touch();
    touch->setTouchInfo(0, 10.0f, 20.0f);
    // The second call moves the first point to the previous location and leaves the start location
    // alone. With the flip, the current y is 768 - 40 = 728 and the previous y is 768 - 20 = 748.
    touch->setTouchInfo(0, 30.0f, 40.0f);
    EXPECT_NEAR(touch->getLocation().y, 728.0f, 1e-3f);
    EXPECT_NEAR(touch->getPreviousLocation().y, 748.0f, 1e-3f);
    EXPECT_NEAR(touch->getStartLocation().x, 10.0f, 1e-3f);
    // The touch was made with new and not handed to the pool, so the test gives up the reference
    // itself.
    touch->release();
}

TEST_F(ProjectionTest, DesignResolutionChangeReachesTheDirector) {
    TestGLView* view = attachView(2048, 1536);
    countProjectionEvents();
    // Both axes scale by 2 (2048 / 1024 and 1536 / 768), so this policy crops nothing: the visible
    // area equals the design size and starts at zero.
    view->setDesignResolutionSize(1024, 768, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(director->getWinSize(), Size(1024, 768));
    EXPECT_EQ(projectionEvents, 1);
    EXPECT_EQ(director->getVisibleSize(), Size(1024, 768));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);
    // The projection set the cameras' viewport in pixels.
    const experimental::Viewport& viewport = Camera::getDefaultViewport();
    EXPECT_FLOAT_EQ(viewport._left, 0.0f);
    EXPECT_FLOAT_EQ(viewport._bottom, 0.0f);
    EXPECT_FLOAT_EQ(viewport._width, 2048.0f);
    EXPECT_FLOAT_EQ(viewport._height, 1536.0f);
}

TEST_F(ProjectionTest, VisibleAreaWithoutAView) {
    EXPECT_EQ(director->getVisibleSize(), Size::ZERO);
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);
}

TEST_F(ProjectionTest, ContentScaleFactorScalesPixels) {
    director->setWinSizeInPoints(Size(1024, 768));
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getWinSizeInPixels(), Size(2048, 1536));
    // Each unusable factor must be ignored, leaving the 2.0 set above in force.
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        director->setContentScaleFactor(bad);
        EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 2.0f) << bad;
    }
}

TEST_F(ProjectionTest, MatrixStacks) {
    Mat4 translation;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &translation);

    const MATRIX_STACK_TYPE types[] = {MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW,
                                       MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION,
                                       MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE};
    for (MATRIX_STACK_TYPE type : types) {
        director->pushMatrix(type);
        // Loading replaces only the pushed top, so the pop below brings back the identity
        // underneath.
        director->loadMatrix(type, translation);
        expectMatrixNear(director->getMatrix(type), translation, 0.0f);
        director->popMatrix(type);
        expectMatrixNear(director->getMatrix(type), Mat4::IDENTITY, 0.0f);
        // Pushing a given matrix is a push and a load in one.
        director->pushMatrix(type, translation);
        expectMatrixNear(director->getMatrix(type), translation, 0.0f);
        director->popMatrix(type);
        expectMatrixNear(director->getMatrix(type), Mat4::IDENTITY, 0.0f);
        // The bottom matrix always stays.
        director->popMatrix(type);
        // Had the extra pop removed the last matrix, there would be nothing left to load into
        // here.
        director->loadMatrix(type, translation);
        director->loadIdentityMatrix(type);
        expectMatrixNear(director->getMatrix(type), Mat4::IDENTITY, 0.0f);
    }

    // An unknown type reads the model-view top and changes nothing.
    const auto unknown = static_cast<MATRIX_STACK_TYPE>(3);
    // Gives the model-view top a value other than identity, so reading it through the unknown type
    // can be told apart from a default.
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
    director->pushMatrix(unknown);
    Mat4 scale;
    Mat4::createScale(3.0f, 3.0f, 3.0f, &scale);
    // The scale differs from both identity and the translation, so a write that reached the
    // model-view or projection stack would show in the checks below.
    director->loadMatrix(unknown, scale);
    director->loadIdentityMatrix(unknown);
    director->popMatrix(unknown);
    expectMatrixNear(director->getMatrix(unknown), translation, 0.0f);
    expectMatrixNear(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION), Mat4::IDENTITY, 0.0f);

    // Every push on this stack so far was matched by a pop, so only the bottom matrix is left.
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);
    director->pushProjectionMatrix(0);
    director->loadProjectionMatrix(translation, 0);
    expectMatrixNear(director->getProjectionMatrix(0), translation, 0.0f);
    director->popProjectionMatrix(0);
    expectMatrixNear(director->getProjectionMatrix(0), Mat4::IDENTITY, 0.0f);

    // The translation loaded for the unknown type is still on the model-view stack, so this check
    // shows a real change.
    director->resetMatrixStack();
    expectMatrixNear(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY, 0.0f);
}

TEST_F(ProjectionTest, FrameLeavesTheModelViewStackBalanced) {
    attachView(640, 480);
    Mat4 translation;
    Mat4::createTranslation(5.0f, 0.0f, 0.0f, &translation);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, translation);
    director->runWithScene(Scene::create());
    // Overwrites the model-view top in the middle of the frame. The translation survives only if
    // the frame pushed a matrix of its own beforehand and pops it after this event.
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_VISIT, [this](EventCustom*) {
        director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    });
    director->mainLoop(0.1f);
    expectMatrixNear(modelViewTop(), translation, 0.0f);
}

} // namespace
} // namespace testing_director
} // namespace engine
