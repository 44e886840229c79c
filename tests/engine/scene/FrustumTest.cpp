/*
 * Checks planes and the view frustum against hand-worked geometry. The plane tests fix the
 * convention the rest relies on: a point p is in front when normal · p exceeds the distance. The
 * frustum tests build six outward-facing planes from a camera, then ask whether boxes lie wholly
 * outside, with and without the near and far planes. Box tables for an orthographic and a
 * perspective camera share one checking helper.
 */
#include "CameraTestSupport.h"

#include "engine/math/AABB.h"
#include "engine/math/Plane.h"
#include "engine/scene/Frustum.h"

#include <string>
#include <vector>

namespace engine {
namespace testing_camera {
namespace {

// ---------------------------------------------------------------------------
// Plane

TEST(PlaneTest, DefaultIsTheXYPlaneFacingPlusZ) {
    const Plane plane;
    EXPECT_EQ(plane.getNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(plane.getDist(), 0.0f);
}

// The normal (0, 3, 4) has length 5, so it becomes (0, 0.6, 0.8) and the distance 10 / 5 = 2.
// Scaling both keeps the plane in the same place.
TEST(PlaneTest, InitPlaneNormalisesTheNormalAndScalesTheDistance) {
    Plane plane;
    plane.initPlane(Vec3(0, 3, 4), 10);
    expectVec3Near(plane.getNormal(), Vec3(0, 0.6f, 0.8f), 1e-6f);
    EXPECT_NEAR(plane.getDist(), 2.0f, 1e-6f);
}

// A zero length cannot be divided by, so both values are stored as given instead of turning into
// NaN or infinity.
TEST(PlaneTest, ZeroNormalIsKeptWithoutDividing) {
    Plane plane;
    plane.initPlane(Vec3(0, 0, 0), 5);
    EXPECT_EQ(plane.getNormal(), Vec3(0, 0, 0));
    EXPECT_EQ(plane.getDist(), 5.0f);
}

TEST(PlaneTest, SideOfAPoint) {
    Plane plane;
    // Length 2 scales the distance from 4 to 2. The large y and z values in the cases show that
    // only x matters for this plane.
    plane.initPlane(Vec3(2, 0, 0), 4); // x = 2 facing +x
    struct Case {
        Vec3 point;
        PointSide side;
    };
    const std::vector<Case> cases = {
        {Vec3(3, 0, 0), PointSide::IN_FRONT},
        {Vec3(1, 100, -100), PointSide::BEHIND},
        {Vec3(2, -7, 9), PointSide::ON_PLANE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plane.getSide(c.point), c.side) << c.point.x;
    }
    // Pins the numeric values as well as the names, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(PointSide::ON_PLANE), 0);
    EXPECT_EQ(static_cast<int>(PointSide::IN_FRONT), 1);
    EXPECT_EQ(static_cast<int>(PointSide::BEHIND), 2);
}

// ---------------------------------------------------------------------------
// Frustum

class FrustumTest : public CameraFixture {};

// A box and its expected answer in both modes. A box that is out by the side planes alone must
// also be out with all six, since adding planes can only reject more.
struct BoxCase {
    const char* what;
    AABB box;
    bool outWithClipZ;
    bool outWithoutClipZ;
};

void checkBoxes(const Camera* camera, const std::vector<BoxCase>& cases) {
    Frustum frustum;
    // A failed assertion leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(frustum.initFrustum(camera));
    EXPECT_TRUE(frustum.isClipZ());
    for (const BoxCase& c : cases) {
        // One frustum serves both modes, so the switch has to take effect without initialising
        // again.
        frustum.setClipZ(true);
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.outWithClipZ) << c.what << " (all six planes)";
        frustum.setClipZ(false);
        EXPECT_EQ(frustum.isOutOfFrustum(c.box), c.outWithoutClipZ) << c.what << " (side planes only)";
    }
}

// Without planes even a very distant box is kept, so a missing setup leads to extra drawing and
// not to vanished objects.
TEST_F(FrustumTest, UninitialisedFrustumRejectsNothing) {
    const Frustum frustum;
    EXPECT_FALSE(frustum.isInitialized());
    EXPECT_FALSE(frustum.isOutOfFrustum(AABB(Vec3(1e6f, 1e6f, 1e6f), Vec3(2e6f, 2e6f, 2e6f))));
}

TEST_F(FrustumTest, OrthographicPlanesOfTheDefault2DCamera) {
    // The window is set up before the camera is created, as the default camera's volume follows
    // the window's 1024 x 768.
    useWindow(1024, 768, Director::Projection::_2D);
    Camera* camera = Camera::create();
    Frustum frustum;
    frustum.initFrustum(camera);
    EXPECT_TRUE(frustum.isInitialized());

    // Outward normals; the volume is 0..1024 x 0..768 x -1024..1024.
    struct Expected {
        Vec3 normal;
        float dist;
    };
    // The order is left, right, bottom, top, near, far. For the right plane, x = 1100 gives 1100 >
    // 1024 and is outside; x = 500 is inside.
    const Expected expected[6] = {
        {Vec3(-1, 0, 0), 0},  {Vec3(1, 0, 0), 1024}, {Vec3(0, -1, 0), 0},
        {Vec3(0, 1, 0), 768}, {Vec3(0, 0, 1), 1024}, {Vec3(0, 0, -1), 1024},
    };
    for (int i = 0; i < 6; ++i) {
        expectVec3Near(frustum.getPlane(i).getNormal(), expected[i].normal, 1e-6f);
        // The tolerance is wider than for normals because neighbouring floats near 1024 are about
        // 1e-4 apart.
        EXPECT_NEAR(frustum.getPlane(i).getDist(), expected[i].dist, 1e-3f) << "plane " << i;
    }
}

TEST_F(FrustumTest, OrthographicBoxTable) {
    useWindow(1024, 768, Director::Projection::_2D);
    Camera* camera = Camera::create();
    // Touching a plane does not count as out: the whole-window box lies exactly on all four sides
    // and is kept. The box around everything has every corner outside the volume, so testing
    // corners for being inside would wrongly reject it.
    checkBoxes(
        camera,
        {
            {"inside", AABB(Vec3(100, 100, 0), Vec3(200, 200, 10)), false, false},
            {"the whole window", AABB(Vec3(0, 0, 0), Vec3(1024, 768, 0)), false, false},
            {"left of it", AABB(Vec3(-300, 100, 0), Vec3(-10, 200, 0)), true, true},
            {"right of it", AABB(Vec3(1100, 100, 0), Vec3(1200, 200, 0)), true, true},
            {"below it", AABB(Vec3(100, -90, 0), Vec3(200, -1, 0)), true, true},
            {"above it", AABB(Vec3(100, 800, 0), Vec3(200, 900, 0)), true, true},
            {"straddling the left side", AABB(Vec3(-10, 100, 0), Vec3(10, 200, 0)), false, false},
            {"straddling the top", AABB(Vec3(100, 700, 0), Vec3(200, 900, 0)), false, false},
            {"around everything", AABB(Vec3(-5000, -5000, -5000), Vec3(5000, 5000, 5000)), false, false},
            {"behind the near plane", AABB(Vec3(100, 100, 1500), Vec3(200, 200, 2000)), true, false},
            {"beyond the far plane", AABB(Vec3(100, 100, -2000), Vec3(200, 200, -1500)), true, false},
            {"through the far plane", AABB(Vec3(100, 100, -2000), Vec3(200, 200, 0)), false, false},
        });
}

TEST_F(FrustumTest, PerspectiveBoxTable) {
    // 90 degrees and a square aspect: at distance d the view is d either side.
    Camera* camera = Camera::createPerspective(90, 1, 10, 1000);
    // At depth 100 the view reaches from -100 to 100, so x = 90..110 straddles the side and
    // 120..130 is out. Behind the eye the side planes have crossed: at z = 50 the right plane
    // demands x <= -50, which is why that box is out even without the near plane.
    checkBoxes(camera,
               {
                   {"ahead", AABB(Vec3(-1, -1, -101), Vec3(1, 1, -99)), false, false},
                   {"left of the view", AABB(Vec3(-500, -1, -101), Vec3(-400, 1, -99)), true, true},
                   {"right of the view", AABB(Vec3(120, -1, -101), Vec3(130, 1, -99)), true, true},
                   {"below the view", AABB(Vec3(-1, -300, -101), Vec3(1, -200, -99)), true, true},
                   {"above the view", AABB(Vec3(-1, 200, -101), Vec3(1, 300, -99)), true, true},
                   {"straddling the right side", AABB(Vec3(90, -1, -101), Vec3(110, 1, -99)), false, false},
                   {"straddling the bottom", AABB(Vec3(-1, -110, -101), Vec3(1, -90, -99)), false, false},
                   {"between eye and near plane", AABB(Vec3(-1, -1, -5), Vec3(1, 1, -2)), true, false},
                   {"beyond the far plane", AABB(Vec3(-1, -1, -1500), Vec3(1, 1, -1200)), true, false},
                   {"straddling the far plane", AABB(Vec3(-1, -1, -1100), Vec3(1, 1, -900)), false, false},
                   {"behind the eye", AABB(Vec3(-1, -1, 50), Vec3(1, 1, 60)), true, true},
               });
}

TEST_F(FrustumTest, PlanesFollowTheCamerasPlace) {
    Camera* camera = Camera::createPerspective(90, 1, 10, 1000);
    camera->setPosition3D(Vec3(1000, 0, 0));
    const AABB atOrigin(Vec3(-1, -1, -101), Vec3(1, 1, -99));
    const AABB inFront(Vec3(999, -1, -101), Vec3(1001, 1, -99));
    Frustum frustum;
    // The frustum is initialised after the move, so its planes use the new place. At depth 100 the
    // view spans x = 900..1100, which leaves out the box at the origin.
    frustum.initFrustum(camera);
    EXPECT_TRUE(frustum.isOutOfFrustum(atOrigin));
    EXPECT_FALSE(frustum.isOutOfFrustum(inFront));
}

} // namespace
} // namespace testing_camera
} // namespace engine
