/*
 * Checks cameras in two stages: matrix, frustum and reference-count results first, then real
 * passes on a GL context. The first tests set a window and a director projection, create a camera
 * and compare its matrices, mapped points and visibility answers with hand-worked values or the
 * Mat4 builders. The later ones apply cameras to GL state or draw a scene through them, where a
 * probe node records the visiting camera, viewport and bound frame buffer while it is drawn. Where
 * a test uses the default camera, the window must be set before Camera::create, which takes its
 * projection from the director at that moment.
 */
#include "CameraTestSupport.h"

#include "engine/math/AABB.h"
#include "engine/scene/CameraBackgroundBrush.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLContext.h"

#include <GLES2/gl2.h>

#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace engine {
namespace testing_camera {
namespace {

// With a height of 768 the eye stands about 665.1 units from the plane z = 0, and the default
// perspective camera's far plane lies 384 further, at about 1049.1 from the eye. The tables below
// rely on these sizes.
constexpr float kWidth = 1024.0f;
constexpr float kHeight = 768.0f;
// The director's eye distance for the window: the height over 2 tan(30 degrees).
const float kZEye = kHeight / 1.1547005f;

// Adds nothing to the shared fixture; the separate type keeps these tests, which ask for no GL
// context, in a suite apart from CameraPassTest.
class CameraTest : public CameraFixture {};

// ---------------------------------------------------------------------------
// Creation

TEST_F(CameraTest, DefaultCameraUnderA2DProjectionIsOrthographicOverTheWindow) {
    useWindow(kWidth, kHeight, Director::Projection::_2D);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);

    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1024, 1024, &expected);
    // A tolerance of zero works here because both matrices come from the same builder with the
    // same arguments, so even the rounding must agree.
    expectMatNear(camera->getProjectionMatrix(), expected, 0.0f);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    EXPECT_EQ(camera->getRotation3D(), Vec3(0, 0, 0));
    expectMatNear(camera->getViewMatrix(), Mat4::IDENTITY, 0.0f);
    EXPECT_EQ(camera->getDepth(), 0);
    // The render order is a frame buffer id times 256 plus the depth. A camera without a frame
    // buffer counts as id 127, so depth 0 gives 127 * 256 = 32512.
    EXPECT_EQ(camera->getRenderOrder(), 32512);
    EXPECT_EQ(camera->getCameraFlag(), 1);
}

TEST_F(CameraTest, DefaultCameraUnderA3DProjectionLooksAtTheWindowCentre) {
    useWindow(kWidth, kHeight, Director::Projection::_3D);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);

    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    Mat4 projection;
    // The 60 degree field of view is what makes the eye distance fit: half the angle is the 30
    // degrees behind kZEye, so the view is exactly 768 high at z = 0. The far plane is half a
    // window height beyond that.
    Mat4::createPerspective(60, kWidth / kHeight, 10, kZEye + kHeight / 2, &projection);
    expectMatNear(camera->getProjectionMatrix(), projection, 0.0f);
    expectVec3Near(camera->getPosition3D(), Vec3(kWidth / 2, kHeight / 2, kZEye), 1e-3f);

    // The same view the director builds for its own 3-D projection.
    Mat4 lookAt;
    Mat4::createLookAt(Vec3(kWidth / 2, kHeight / 2, kZEye), Vec3(kWidth / 2, kHeight / 2, 0), Vec3(0, 1, 0),
                       &lookAt);
    expectMatNear(camera->getViewMatrix(), lookAt, 1e-3f);
    // Sprites drawn through this camera and through the director's own matrix must land on the
    // same pixels, so the two products are compared as well as the parts. The product is rounded
    // in more steps, hence the small tolerance.
    expectMatNear(camera->getViewProjectionMatrix(), director->getProjectionMatrix(0), 1e-4f);
}

TEST_F(CameraTest, AnyOtherProjectionLeavesTheCameraAsItWas) {
    useWindow(kWidth, kHeight, Director::Projection::CUSTOM);
    Camera* camera = Camera::create();
    // A projection that is neither 2-D nor 3-D still counts as success: initDefault returns true
    // and sets neither matrix nor position, leaving both to the caller.
    EXPECT_TRUE(camera->initDefault());
    expectMatNear(camera->getProjectionMatrix(), Mat4::IDENTITY, 0.0f);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
}

TEST_F(CameraTest, PerspectiveCameraIsDrawnBeforeTheDefaultOne) {
    useWindow(kWidth, kHeight, Director::Projection::_2D);
    Camera* camera = Camera::createPerspective(45, 2.0f, 1, 500);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_EQ(camera->getDepth(), -1);
    EXPECT_EQ(camera->getRenderOrder(), 32511);
    // Lower render orders are drawn first. createPerspective starts at depth -1, giving 32511, one
    // below the 32512 of a default camera.
    EXPECT_LT(camera->getRenderOrder(), Camera::create()->getRenderOrder());
    Mat4 expected;
    Mat4::createPerspective(45, 2.0f, 1, 500, &expected);
    expectMatNear(camera->getProjectionMatrix(), expected, 0.0f);

    // The render order follows the depth at once. Depth 7 gives 32519, which would now put this
    // camera after the default one.
    camera->setDepth(7);
    EXPECT_EQ(camera->getRenderOrder(), 127 * 256 + 7);
}

TEST_F(CameraTest, OrthographicInitialisationReplacesThePerspective) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->initOrthographic(200, 100, -5, 5);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 200, 0, 100, -5, 5, &expected);
    // The camera has not been moved, so its view is the identity and the view-projection must
    // equal the new projection alone.
    expectMatNear(camera->getViewProjectionMatrix(), expected, 0.0f);
}

// ---------------------------------------------------------------------------
// Projection and unprojection

struct ProjectCase {
    Vec3 world;
    // The origin is the lower left corner of the window and y grows upwards, as in world space.
    Vec2 screen;
};

TEST_F(CameraTest, OrthographicProjectionMapsWorldPointsOntoTheWindow) {
    useWindow(kWidth, kHeight, Director::Projection::_2D);
    Camera* camera = Camera::create();
    // Under this projection one world unit is one window unit and z has no influence on x and y.
    // The last row lies outside the window and must come back unclamped.
    const std::vector<ProjectCase> cases = {
        {Vec3(512, 384, 0), Vec2(512, 384)},     {Vec3(0, 0, 0), Vec2(0, 0)},
        {Vec3(1024, 768, 100), Vec2(1024, 768)}, {Vec3(100, 700, -50), Vec2(100, 700)},
        {Vec3(-20, 900, 0), Vec2(-20, 900)},
    };
    for (const ProjectCase& c : cases) {
        const Vec2 screen = camera->projectGL(c.world);
        // The world point goes into the message so that a failure names its row of the table.
        EXPECT_NEAR(screen.x, c.screen.x, 1e-3f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(screen.y, c.screen.y, 1e-3f) << c.world.x << "," << c.world.y << "," << c.world.z;
    }
}

TEST_F(CameraTest, PerspectiveProjectionMapsThePlaneZeroOntoTheWindow) {
    useWindow(kWidth, kHeight, Director::Projection::_3D);
    Camera* camera = Camera::create();
    // At z = 0 the view volume is exactly the window; twice as far away an
    // offset looks half as large.
    const std::vector<ProjectCase> cases = {
        {Vec3(512, 384, 0), Vec2(512, 384)},      {Vec3(0, 0, 0), Vec2(0, 0)},
        {Vec3(1024, 768, 0), Vec2(1024, 768)},    {Vec3(256, 576, 0), Vec2(256, 576)},
        {Vec3(612, 484, -kZEye), Vec2(562, 434)}, {Vec3(312, 284, -kZEye), Vec2(412, 334)},
    };
    // The rows at z = -kZEye are two eye distances away. For x = 612 the offset from the centre is
    // 100, which shrinks to 50 and gives 562; y = 484 becomes 434 in the same way.
    for (const ProjectCase& c : cases) {
        const Vec2 screen = camera->projectGL(c.world);
        EXPECT_NEAR(screen.x, c.screen.x, 0.05f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(screen.y, c.screen.y, 0.05f) << c.world.x << "," << c.world.y << "," << c.world.z;
    }
}

struct UnprojectCase {
    Vec3 screen; // x, y in window units, z the depth as the hit tests pass it
    Vec3 world;
};

TEST_F(CameraTest, OrthographicUnprojectionTable) {
    useWindow(kWidth, kHeight, Director::Projection::_2D);
    Camera* camera = Camera::create();
    // The depth d becomes normalised depth 2d - 1: 0 is the near plane (z =
    // 1024), 1 the far plane (z = -1024), and -1 lies as far again behind the near.
    const std::vector<UnprojectCase> cases = {
        {Vec3(512, 384, 0.5f), Vec3(512, 384, 0)},
        {Vec3(0, 0, 0), Vec3(0, 0, 1024)},
        {Vec3(1024, 768, 1), Vec3(1024, 768, -1024)},
        {Vec3(256, 192, -1), Vec3(256, 192, 3072)},
    };
    // Depth -1 becomes normalised depth -3, three times as far from the middle as the near plane,
    // so z is 3 * 1024 = 3072. The input is therefore not clamped to 0..1.
    for (const UnprojectCase& c : cases) {
        expectVec3Near(camera->unprojectGL(c.screen), c.world, 1e-2f);
    }
    // The explicit viewport form scales the screen point by that size instead.
    expectVec3Near(camera->unprojectGL(Size(512, 384), Vec3(256, 192, 0.5f)), Vec3(512, 384, 0), 1e-2f);
    // The point is divided by the size passed in, not by the window: 512 / 512 = 1 is the right
    // edge, which is x = 1024 in the world.
    expectVec3Near(camera->unprojectGL(Size(512, 384), Vec3(512, 384, 1)), Vec3(1024, 768, -1024), 1e-2f);
}

TEST_F(CameraTest, PerspectiveUnprojectionOfTheCentreStaysOnTheLineOfSight) {
    useWindow(kWidth, kHeight, Director::Projection::_3D);
    Camera* camera = Camera::create();
    // Measured from the eye, not from the world origin. The far plane's world z is therefore kZEye
    // - farPlane = -384.
    const float farPlane = kZEye + kHeight / 2;

    const Vec3 atFar = camera->unprojectGL(Vec3(512, 384, 1));
    expectVec3Near(atFar, Vec3(512, 384, kZEye - farPlane), 0.05f);
    const Vec3 atNear = camera->unprojectGL(Vec3(512, 384, 0));
    expectVec3Near(atNear, Vec3(512, 384, kZEye - 10), 0.01f);
    // Depth -1, as the hit tests pass it, lies on the same line between the
    // eye and the near plane: the two points still give the ray through the centre.
    const Vec3 nearEnd = camera->unprojectGL(Vec3(512, 384, -1));
    EXPECT_NEAR(nearEnd.x, 512, 0.01f);
    EXPECT_NEAR(nearEnd.y, 384, 0.01f);
    // Perspective depth is not linear. Normalised depth -3 works out at about 5.02 units in front
    // of the eye, against 10 for the near plane, so only the bounds are checked. A point behind
    // the eye would turn the ray round.
    EXPECT_GT(nearEnd.z, kZEye - 10);
    EXPECT_LT(nearEnd.z, kZEye);
}

TEST_F(CameraTest, UnprojectionUndoesProjection) {
    useWindow(kWidth, kHeight, Director::Projection::_3D);
    Camera* camera = Camera::create();
    // Depths are spread unevenly because perspective packs them towards the near plane: 0.5 is
    // only about 20 units from the eye, while 0.99 is over 500. Points off the centre also
    // exercise the division by w in both directions.
    const std::vector<Vec3> screenPoints = {Vec3(512, 384, 0.5f), Vec3(10, 20, 0.9f), Vec3(1000, 700, 0.99f),
                                            Vec3(300, 600, 0.2f)};
    for (const Vec3& s : screenPoints) {
        const Vec3 world = camera->unprojectGL(s);
        const Vec2 back = camera->projectGL(world);
        EXPECT_NEAR(back.x, s.x, 0.05f);
        EXPECT_NEAR(back.y, s.y, 0.05f);
    }
}

TEST_F(CameraTest, DepthInViewIsTheDistanceAlongTheViewingDirection) {
    useWindow(kWidth, kHeight, Director::Projection::_3D);
    Camera* perspective = Camera::create();
    // Changing the projection affects cameras created afterwards; the perspective camera above
    // keeps the setup it was given, so both kinds can share one table.
    useWindow(kWidth, kHeight, Director::Projection::_2D);
    Camera* orthographic = Camera::create();

    struct Case {
        Camera* camera;
        Vec3 translation;
        float depth;
    };
    // Depth is the camera's z minus the object's z while the camera looks down -z. The perspective
    // eye is at kZEye, so z = -100 gives kZEye + 100. The orthographic camera is at 0, so z = 20
    // lies behind it and gives -20. The x and y offsets do not count.
    const std::vector<Case> cases = {
        {perspective, Vec3(512, 384, 0), kZEye}, {perspective, Vec3(0, 0, -100), kZEye + 100},
        {perspective, Vec3(700, 10, kZEye), 0},  {orthographic, Vec3(5, 5, -50), 50},
        {orthographic, Vec3(5, 5, 20), -20},
    };
    for (const Case& c : cases) {
        Mat4 transform;
        Mat4::createTranslation(c.translation, &transform);
        transform.scale(3, 2, 1); // only the translation counts
        EXPECT_NEAR(c.camera->getDepthInView(transform), c.depth, 1e-3f);
    }
}

// ---------------------------------------------------------------------------
// Matrices

TEST_F(CameraTest, LookAtTurnsTheCameraWithoutMovingIt) {
    struct Case {
        Vec3 eye;
        Vec3 target;
        Vec3 up;
    };
    const std::vector<Case> cases = {
        {Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0)},
        {Vec3(5, 3, 2), Vec3(-1, 0, 4), Vec3(0, 1, 0)},
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 2)},
        {Vec3(100, -50, 30), Vec3(90, -40, 0), Vec3(0, 3, 0)},
    };
    for (const Case& c : cases) {
        Camera* camera = Camera::createPerspective(60, 1, 1, 1000);
        // The position has to be set before lookAt, since the direction is worked out from where
        // the camera stands at the time of the call.
        camera->setPosition3D(c.eye);
        camera->lookAt(c.target, c.up);
        EXPECT_EQ(camera->getPosition3D(), c.eye);
        Mat4 expected;
        Mat4::createLookAt(c.eye, c.target, c.up, &expected);
        // The view is the inverse of the camera's own transform, so this checks that the rotation
        // stored by lookAt leads back to the builder's matrix. The up vectors of length 2 and 3
        // are passed without normalising them.
        expectMatNear(camera->getViewMatrix(), expected, 1e-4f);
    }
}

TEST_F(CameraTest, MovingTheCameraChangesTheViewOnTheNextRead) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // Both results are copied, so the comparisons below are against the old values even after the
    // camera's cached matrices change.
    const Mat4 viewBefore = camera->getViewMatrix();
    const Mat4 viewProjectionBefore = camera->getViewProjectionMatrix();
    expectMatNear(viewBefore, Mat4::IDENTITY, 0.0f);

    // An unchanged transform hands back the cached matrices.
    expectMatNear(camera->getViewMatrix(), viewBefore, 0.0f);
    expectMatNear(camera->getViewProjectionMatrix(), viewProjectionBefore, 0.0f);

    camera->setPosition3D(Vec3(3, -4, 10));
    Mat4 expectedView;
    // The world moves opposite to the camera: a camera at (3, -4, 10) gives a view that translates
    // by (-3, 4, -10).
    Mat4::createTranslation(-3, 4, -10, &expectedView);
    expectMatNear(camera->getViewMatrix(), expectedView, 1e-5f);
    // The view-projection is cached separately from the view, so it has its own check that the
    // move reached it. The order is projection times view, applied to column vectors.
    expectMatNear(camera->getViewProjectionMatrix(), camera->getProjectionMatrix() * expectedView, 1e-5f);
}

TEST_F(CameraTest, AdditionalProjectionIsFoldedIntoTheViewProjection) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setPosition3D(Vec3(1, 2, 3));
    const Mat4 projection = camera->getProjectionMatrix();
    const Mat4 viewProjection = camera->getViewProjectionMatrix();

    // The identity must change nothing, which also shows that the call keeps the existing
    // projection instead of overwriting it.
    camera->setAdditionalProjection(Mat4::IDENTITY);
    expectMatNear(camera->getProjectionMatrix(), projection, 0.0f);
    expectMatNear(camera->getViewProjectionMatrix(), viewProjection, 0.0f);

    Mat4 scale;
    Mat4::createScale(2, 0.5f, 1, &scale);
    camera->setAdditionalProjection(scale);
    // The extra matrix is multiplied from the left, so it acts after the projection, in clip
    // space: here x is doubled and y halved on the screen. From the right it would act on view
    // space instead.
    expectMatNear(camera->getProjectionMatrix(), scale * projection, 1e-6f);
    expectMatNear(camera->getViewProjectionMatrix(), scale * viewProjection, 1e-5f);
}

// ---------------------------------------------------------------------------
// Frustum through the camera

TEST_F(CameraTest, FrustumIsBuiltOnTheFirstVisibilityQuestion) {
    // No matrix is read before the first question, so the visibility test itself has to bring the
    // frustum up to date. The camera looks down -z from the origin: the box at z = 10 to 20 is
    // behind it, the one at -20 to -10 in front.
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // An uninitialised frustum would call every box visible.
    EXPECT_FALSE(camera->isVisibleInFrustum(AABB(Vec3(-1, -1, 10), Vec3(1, 1, 20))));
    EXPECT_TRUE(camera->isVisibleInFrustum(AABB(Vec3(-1, -1, -20), Vec3(1, 1, -10))));
}

TEST_F(CameraTest, MovingTheCameraMovesItsFrustum) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // The box is centred 50 units in front of the camera, well inside the range of 1 to 100, so
    // only the camera's moves below can change the answer.
    const AABB box(Vec3(-1, -1, -51), Vec3(1, 1, -49));
    EXPECT_TRUE(camera->isVisibleInFrustum(box));

    // Now the box is behind the camera, with no other read in between.
    camera->setPosition3D(Vec3(0, 0, -100));
    EXPECT_FALSE(camera->isVisibleInFrustum(box));

    camera->setPosition3D(Vec3(0, 0, 0));
    EXPECT_TRUE(camera->isVisibleInFrustum(box));
    // A half turn about y makes the camera look along +z, leaving the box behind it. Rotation,
    // like position, must mark the frustum as out of date.
    camera->setRotation3D(Vec3(0, 180, 0));
    EXPECT_FALSE(camera->isVisibleInFrustum(box));
}

TEST_F(CameraTest, ANewProjectionRebuildsTheFrustum) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // The box lies about 150 units away: beyond the far plane at 100, but inside the one at 200.
    // The camera does not move in this test, so the rebuild must be triggered by the projection
    // alone.
    const AABB box(Vec3(-1, -1, -151), Vec3(1, 1, -149));
    EXPECT_FALSE(camera->isVisibleInFrustum(box));
    camera->initPerspective(60, 1, 1, 200);
    EXPECT_TRUE(camera->isVisibleInFrustum(box));

    Mat4 squeeze;
    // Scaling clip z by 4 pushes the box out again. With planes 1 and 200 a point 150 away has
    // normalised depth of about 0.997, which becomes about 3.99, past the limit of 1.
    Mat4::createScale(1, 1, 4, &squeeze);
    camera->setAdditionalProjection(squeeze);
    EXPECT_FALSE(camera->isVisibleInFrustum(box));
}

// ---------------------------------------------------------------------------
// Brush and scene

TEST_F(CameraTest, BackgroundBrushIsRetainedAndReleased) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    CameraBackgroundBrush* brush = CameraBackgroundBrush::createNoneBrush();
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->getReferenceCount(), 1u);
    camera->setBackgroundBrush(brush);
    EXPECT_EQ(camera->getBackgroundBrush(), brush);
    EXPECT_EQ(brush->getReferenceCount(), 2u);
    // Setting the brush it already holds must leave the count at 2: a second retain would leak the
    // brush.
    camera->setBackgroundBrush(brush);
    EXPECT_EQ(brush->getReferenceCount(), 2u);
    // Passing null drops the camera's reference. The one from creation remains, so the brush is
    // still alive for the count on the next line.
    camera->setBackgroundBrush(nullptr);
    EXPECT_EQ(brush->getReferenceCount(), 1u);
    EXPECT_EQ(camera->getBackgroundBrush(), nullptr);
    camera->clearBackground(); // without a brush: nothing to do
}

TEST_F(CameraTest, NoDefaultCameraWithoutARunningScene) {
    // The result can be null, so callers have to check it before use.
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr);
}

TEST_F(CameraTest, DefaultViewportStartsAsTheUnitRectangle) {
    // This viewport is static, not a member of one camera, and the pass tests further down
    // overwrite it. The values hold only while no such change is in effect.
    const experimental::Viewport& viewport = Camera::getDefaultViewport();
    EXPECT_EQ(viewport._left, 0.0f);
    EXPECT_EQ(viewport._bottom, 0.0f);
    EXPECT_EQ(viewport._width, 1.0f);
    EXPECT_EQ(viewport._height, 1.0f);
}

TEST_F(CameraTest, VisitRecordsWhetherTheTransformChangedThisFrame) {
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    // A new camera counts as changed on its first visit. The second visit finds nothing new and
    // clears the flag, until setPosition raises it again. The parent flags are 0 throughout, so
    // the changes come from the camera itself.
    camera->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(camera->isViewProjectionUpdated());
    camera->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_FALSE(camera->isViewProjectionUpdated());
    camera->setPosition(Vec2(4, 4));
    camera->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(camera->isViewProjectionUpdated());
}

} // namespace
} // namespace testing_camera
} // namespace engine

// ---------------------------------------------------------------------------
// Passes through a scene, on a GL context

namespace engine {
namespace testing_camera {
namespace {

// What a node saw each time it was drawn: the camera, the GL viewport and
// the bound frame buffer.
struct PassRecord {
    // Kept for comparing addresses only; the record does not retain the camera.
    Camera* camera;
    std::array<GLint, 4> viewport;
    // Frame buffer 0 stands for the window, any other name for an attached frame buffer.
    GLint framebuffer;
};

// The mask decides which cameras draw the node: a camera does so when its flag shares a bit with
// the mask. The overload declared here would hide the base class's other draw functions, so the
// using declaration brings them back.
class PassProbe : public Node {
public:
    static PassProbe* create(unsigned short mask) {
        auto* node = new (std::nothrow) PassProbe();
        node->setCameraMask(mask);
        node->autorelease();
        return node;
    }
    using Node::draw;
    // GL is queried directly, not through a queued render command, so the record shows the state
    // that the camera's apply has set up for this pass. One entry is added per call, which makes
    // the size of the list the number of passes.
    void draw(Renderer*, const Mat4&, uint32_t) override {
        PassRecord record{Camera::getVisitingCamera(), {}, 0};
        glGetIntegerv(GL_VIEWPORT, record.viewport.data());
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &record.framebuffer);
        records.push_back(record);
    }
    std::vector<PassRecord> records;
};

class CameraPassTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        // The window is set up only when the context exists. Otherwise ENGINE_REQUIRE_GL_CONTEXT
        // at the start of each test deals with the missing context before any GL call is made.
        if (gl.isReady()) {
            useWindow(32, 32, Director::Projection::_2D);
        }
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the context outlasts
    // everything the test does in between.
    testsupport::GLContext gl{32, 32};
};

std::array<GLint, 4> currentViewport() {
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    return viewport;
}

TEST_F(CameraPassTest, ApplySetsTheDefaultViewportAndRestorePutsBackTheOldOne) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    Camera* camera = Camera::create();
    // Odd values that no camera would set, so that the restored viewport cannot be mistaken for a
    // default.
    glViewport(1, 2, 3, 4);
    Camera::setDefaultViewport(experimental::Viewport(5.9f, 6.2f, 20.7f, 10.5f));
    camera->apply();
    // Fractions are cut off, not rounded: 5.9 becomes 5 and 20.7 becomes 20. Without a frame
    // buffer the viewport is taken in pixels.
    EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{5, 6, 20, 10}));
    camera->restore();
    EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{1, 2, 3, 4}));
}

TEST_F(CameraPassTest, ApplyRecordsWhetherTheCameraMoved) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    Camera* camera = Camera::create();
    camera->apply();
    EXPECT_TRUE(camera->isViewProjectionUpdated());
    camera->restore();
    // The visit uses up the pending transform change, so the next apply finds the camera at rest.
    // Each apply is paired with a restore, which puts back the state that apply saved.
    camera->visit(nullptr, Mat4::IDENTITY, 0);
    camera->apply();
    EXPECT_FALSE(camera->isViewProjectionUpdated());
    camera->restore();
}

TEST_F(CameraPassTest, FrameBufferCameraUsesFractionsOfItsSizeAndItsBinding) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::create(3, 64, 32);
    ASSERT_NE(fbo, nullptr);
    Camera* camera = Camera::createPerspective(60, 1, 1, 100);
    camera->setFrameBufferObject(fbo);
    EXPECT_EQ(fbo->getReferenceCount(), 2u);
    // The id 3 given to create replaces 127 in the render order, and the perspective camera's
    // depth is -1: 3 * 256 - 1 = 767, ahead of the cameras that draw to the window.
    EXPECT_EQ(camera->getRenderOrder(), 3 * 256 - 1);
    camera->setViewport(experimental::Viewport(0.5f, 0.25f, 0.5f, 0.75f));

    glViewport(0, 0, 32, 32);
    camera->apply();
    // With a frame buffer the viewport is a fraction of its 64 x 32 size: x = 0.5 * 64 = 32, y =
    // 0.25 * 32 = 8, width 32 and height 0.75 * 32 = 24.
    EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{32, 8, 32, 24}));
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(static_cast<GLuint>(binding), fbo->getFBO());
    camera->restore();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{0, 0, 32, 32}));

    // Detaching releases the camera's reference and returns it to id 127, among the window
    // cameras.
    camera->setFrameBufferObject(nullptr);
    EXPECT_EQ(fbo->getReferenceCount(), 1u);
    EXPECT_EQ(camera->getRenderOrder(), 127 * 256 - 1);
}

TEST_F(CameraPassTest, SceneIsDrawnOncePerCameraWithThatCamerasFlagAndViewport) {
    ENGINE_REQUIRE_GL_CONTEXT(gl);
    Scene* scene = Scene::create();
    // The scene brings its own camera, with flag 1 and no frame buffer; its render order of 32512
    // puts it after the second camera.
    Camera* first = scene->getDefaultCamera();
    Camera* second = Camera::create();
    second->setCameraFlag(2);
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::create(1, 64, 32);
    ASSERT_NE(fbo, nullptr);
    experimental::RenderTarget* target = experimental::RenderTarget::create(64, 32);
    ASSERT_NE(target, nullptr);
    // The target has the size of the frame buffer and gives it something to draw into.
    fbo->attachRenderTarget(target);
    second->setFrameBufferObject(fbo);
    second->setViewport(experimental::Viewport(0.5f, 0.0f, 0.5f, 1.0f));
    scene->addChild(second);
    Camera* hidden = Camera::create();
    hidden->setCameraFlag(4);
    // An invisible camera must be skipped entirely, although its flag matches one of the probes.
    hidden->setVisible(false);
    scene->addChild(hidden);

    PassProbe* both = PassProbe::create(1 | 2);
    PassProbe* secondOnly = PassProbe::create(2);
    PassProbe* firstOnly = PassProbe::create(1);
    // Bit 4 belongs only to the hidden camera and bit 8 to no camera, so this probe must stay
    // without records.
    PassProbe* nobody = PassProbe::create(4 | 8);
    for (PassProbe* probe : {both, secondOnly, firstOnly, nobody}) {
        scene->addChild(probe);
    }
    // The scene is entered by hand because the test renders it directly; onExit at the end is the
    // counterpart.
    scene->onEnter();

    Camera::setDefaultViewport(experimental::Viewport(2, 3, 10, 12));
    // Differs from the viewports of both cameras, so the check after rendering shows a real
    // restore and not the leftovers of the last pass.
    glViewport(1, 1, 5, 5);
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);

    // The frame-buffer camera's render order (1 x 256) puts it first.
    const GLint fboName = static_cast<GLint>(fbo->getFBO());
    // The right half of the 64 x 32 frame buffer: x = 0.5 * 64 = 32, with the full height.
    const std::array<GLint, 4> fboViewport{32, 0, 32, 32};
    const std::array<GLint, 4> windowViewport{2, 3, 10, 12};
    // Must stop the test on failure, because the lines below index the first two records.
    ASSERT_EQ(both->records.size(), 2u);
    EXPECT_EQ(both->records[0].camera, second);
    EXPECT_EQ(both->records[0].viewport, fboViewport);
    EXPECT_EQ(both->records[0].framebuffer, fboName);
    EXPECT_EQ(both->records[1].camera, first);
    EXPECT_EQ(both->records[1].viewport, windowViewport);
    EXPECT_EQ(both->records[1].framebuffer, 0);

    ASSERT_EQ(secondOnly->records.size(), 1u);
    EXPECT_EQ(secondOnly->records[0].camera, second);
    EXPECT_EQ(secondOnly->records[0].viewport, fboViewport);
    ASSERT_EQ(firstOnly->records.size(), 1u);
    EXPECT_EQ(firstOnly->records[0].camera, first);
    EXPECT_EQ(firstOnly->records[0].viewport, windowViewport);
    EXPECT_TRUE(nobody->records.empty());

    // Everything is put back after the passes.
    EXPECT_EQ(currentViewport(), (std::array<GLint, 4>{1, 1, 5, 5}));
    // Starts at -1 so that a query that wrote nothing could not pass for frame buffer 0.
    GLint binding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    // The visiting camera is static and must be null again, or code running outside a pass would
    // take the last camera for the current one.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    scene->onExit();
}

} // namespace
} // namespace testing_camera
} // namespace engine
