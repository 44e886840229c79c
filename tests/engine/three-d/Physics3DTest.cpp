// The 3-D physics glue over a real back-end world: stepping with node links,
// contact reports, the ghost-pair callback, the scene's slot and debug lines
// read back as pixels.

#include "engine/scene/Scene.h"
#include "engine/three-d/Physics3D.h"
#include "tests/engine/actions/CoreActionTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using core_actions_test::DirectorFixture;

// Builds small worlds, moves them on in steps of 1/60 second and compares what bodies, nodes and
// listeners hold afterwards with positions worked out by hand. Bodies go in through addBody and
// node links through addLink before the first step, since the step is what runs the links and
// delivers contacts. Gravity is picked per test: zero where a body has to stay where it was put,
// -10 along y where it has to fall. The last test needs a GL context and so has a fixture of its
// own.
Mat4 at(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// The matrix is column-major, so elements 12 to 14 hold the translation: at(0, 3, 0) reads back as
// (0, 3, 0).
Vec3 translationOf(const Mat4& m) {
    return Vec3(m.m[12], m.m[13], m.m[14]);
}

// A world whose back end was never made.
class WorldWithoutBackEnd : public Physics3DWorld {
public:
    // Calls the constructor directly and skips Physics3DWorld::create, which is how the world
    // stays without a back end. The pool releases it, so a caller must not delete it.
    static WorldWithoutBackEnd* create() {
        auto* world = new WorldWithoutBackEnd();
        world->autorelease();
        return world;
    }
};

class Physics3DTest : public DirectorFixture {
protected:
    // A node with a link to a static box (which no step moves).
    Physics3DNodeLink* linkedNode(Physics3DWorld* world, unsigned flags, const Vec3& nodeAt, Node** nodeOut) {
        Node* node = kept(Node::create());
        node->setPosition3D(nodeAt);
        // The mass argument of 0 is what makes the box static. It starts at the origin, away from
        // the node, so a copy in either direction shows in one of the two positions.
        Physics3DRigidBody* body = Physics3DRigidBody::createBox(Vec3(0.5f, 0.5f, 0.5f), 0.0f, Mat4::IDENTITY);
        world->addBody(body);
        // The link has to be joined to both sides before the step: to the node as a component and
        // to the world through addLink.
        Physics3DNodeLink* link = Physics3DNodeLink::create(body, flags);
        node->addComponent(link);
        world->addLink(link);
        *nodeOut = node;
        return link;
    }
};

// Node and body start apart, at (1, 2, 3) and the origin, so a link that ran in either direction
// would break one of the two position checks.
TEST_F(Physics3DTest, WithoutABackEndAStepChangesNothing) {
    WorldWithoutBackEnd* world = WorldWithoutBackEnd::create();
    Node* node = kept(Node::create());
    node->setPosition3D(Vec3(1, 2, 3));
    Physics3DRigidBody* body = Physics3DRigidBody::createBox(Vec3(1, 1, 1), 1.0f, Mat4::IDENTITY);
    Physics3DNodeLink* link = Physics3DNodeLink::create(body);
    node->addComponent(link);
    world->addLink(link);
    world->stepSimulate(1.0f / 60);
    EXPECT_EQ(node->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(translationOf(body->getWorldTransform()), Vec3(0, 0, 0));
    EXPECT_FALSE(world->isDebugDrawEnabled());
}

// With both flags the node must be copied to the body first and the body back afterwards: both end
// at (0, 5, 0). The reverse order would pull both to the origin.
TEST_F(Physics3DTest, SyncFlagsChooseTheDirectionsOfTheCopy) {
    struct Case {
        unsigned flags;
        Vec3 node;
        Vec3 body;
    };
    // The node starts at (0, 5, 0), the static body at the origin.
    const std::vector<Case> cases = {
        {Physics3DNodeLink::kNodeToBody, Vec3(0, 5, 0), Vec3(0, 5, 0)},
        {Physics3DNodeLink::kBodyToNode, Vec3(0, 0, 0), Vec3(0, 0, 0)},
        {Physics3DNodeLink::kNodeToBody | Physics3DNodeLink::kBodyToNode, Vec3(0, 5, 0), Vec3(0, 5, 0)},
        {0, Vec3(0, 5, 0), Vec3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // A new world for each case keeps the links of earlier cases out of this step.
        Physics3DWorld* world = Physics3DWorld::create(Vec3(0, -10, 0));
        Node* node = nullptr;
        Physics3DNodeLink* link = linkedNode(world, c.flags, Vec3(0, 5, 0), &node);
        world->stepSimulate(1.0f / 60);
        EXPECT_EQ(node->getPosition3D(), c.node) << "flags " << c.flags;
        EXPECT_EQ(translationOf(link->getBody()->getWorldTransform()), c.body) << "flags " << c.flags;
    }
}

// The body takes the node's place but not its scale, and the copy back must not overwrite the
// node's scale of 2 with the body's 1.
TEST_F(Physics3DTest, BodiesTakeTransformsWithoutScaleAndNodesKeepTheirs) {
    Physics3DWorld* world = Physics3DWorld::create(Vec3(0, 0, 0));
    Node* node = nullptr;
    Physics3DNodeLink* link = linkedNode(world, 3, Vec3(1, 2, 3), &node);
    node->setScale(2.0f);
    // Set separately so that z is 2 as well, whatever axes setScale covers.
    node->setScaleZ(2.0f);
    world->stepSimulate(1.0f / 60);
    const Mat4 body = link->getBody()->getWorldTransform();
    // Nothing is rotated, so the diagonal holds the axis lengths; a 2 here would mean that the
    // scale leaked into the body.
    EXPECT_NEAR(body.m[0], 1.0f, 1e-5f);
    EXPECT_NEAR(body.m[5], 1.0f, 1e-5f);
    EXPECT_NEAR(body.m[10], 1.0f, 1e-5f);
    EXPECT_EQ(translationOf(body), Vec3(1, 2, 3));
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleZ(), 2.0f);
    EXPECT_EQ(node->getPosition3D(), Vec3(1, 2, 3));
}

// Box sizes are half extents: the floor's top is at -0.5 + 0.5 = 0, so the box comes to rest with
// its centre at y = 0.5. It falls 2.5 units in about 0.7 seconds, and the 180 frames give it 3
// seconds to settle.
TEST_F(Physics3DTest, ABoxFallsOntoTheFloorAndItsNodeFollows) {
    Physics3DWorld* world = Physics3DWorld::create(Vec3(0, -10, 0));
    world->addBody(Physics3DRigidBody::createBox(Vec3(5, 0.5f, 5), 0.0f, at(0, -0.5f, 0)));
    Physics3DRigidBody* box = Physics3DRigidBody::createBox(Vec3(0.5f, 0.5f, 0.5f), 1.0f, at(0, 3, 0));
    world->addBody(box);
    Node* node = kept(Node::create());
    node->setPosition3D(Vec3(0, 3, 0));
    Physics3DNodeLink* link = Physics3DNodeLink::create(box, Physics3DNodeLink::kBodyToNode);
    node->addComponent(link);
    world->addLink(link);
    Scene* scene = Scene::create();
    scene->setPhysics3DWorld(world);
    for (int frame = 0; frame < 180; ++frame) {
        // The step goes through the scene, so the test also shows that the scene passes its time
        // on to the world set on it.
        scene->stepPhysicsAndNavigation(1.0f / 60);
    }
    EXPECT_NEAR(node->getPosition3D().y, 0.5f, 0.05f) << "resting on the floor";
}

// One contact is reported once to each body that has a callback, so the number of calls equals the
// number of listeners.
TEST_F(Physics3DTest, ContactsReachTheBodiesThatListen) {
    struct Case {
        bool fallingListens;
        bool floorListens;
    };
    for (const Case& c : std::vector<Case>{{false, true}, {true, false}, {true, true}}) {
        Physics3DWorld* world = Physics3DWorld::create(Vec3(0, -10, 0));
        Physics3DRigidBody* floor = Physics3DRigidBody::createBox(Vec3(5, 0.5f, 5), 0.0f, at(0, -0.5f, 0));
        // The underside starts at 0.6 - 0.5 = 0.1 above the floor. Falling that far takes about
        // 0.14 seconds, or 9 frames, well within the 30 allowed below.
        Physics3DRigidBody* box = Physics3DRigidBody::createBox(Vec3(0.5f, 0.5f, 0.5f), 1.0f, at(0, 0.6f, 0));
        world->addBody(floor);
        world->addBody(box);
        std::vector<std::string> calls;
        std::vector<std::pair<Physics3DBody*, Physics3DBody*>> pairs;
        auto listener = [&](const char* who) {
            // The name is captured by value because it is a parameter that ends with this call.
            // The two lists are captured by reference, so the callbacks may run only within this
            // pass of the loop.
            return [&calls, &pairs, who](const Physics3DContactReport& report) {
                calls.push_back(who);
                pairs.emplace_back(report.bodyA, report.bodyB);
                EXPECT_FALSE(report.points.empty());
            };
        };
        if (c.fallingListens) {
            box->setContactCallback(listener("box"));
        }
        if (c.floorListens) {
            floor->setContactCallback(listener("floor"));
        }
        // Stops after the first step that reports anything; a further step would report the
        // lasting contact again and spoil the count.
        for (int frame = 0; frame < 30 && calls.empty(); ++frame) {
            world->stepSimulate(1.0f / 60);
        }
        ASSERT_FALSE(calls.empty());
        const size_t expected = size_t(c.fallingListens) + size_t(c.floorListens);
        EXPECT_EQ(calls.size(), expected);
        for (const auto& pair : pairs) {
            // Which of the two is body A is left to the back end, so both orders are accepted.
            EXPECT_TRUE((pair.first == floor && pair.second == box) || (pair.first == box && pair.second == floor));
        }
        if (expected == 2) {
            // One report for both, body A's listener first.
            EXPECT_EQ(pairs[0], pairs[1]);
            EXPECT_EQ(calls[0], pairs[0].first == box ? "box" : "floor");
        }
    }
}

// The flag is read after a step that follows each change, not straight after addBody or
// removeBody.
TEST_F(Physics3DTest, TheGhostPairCallbackFollowsTheColliders) {
    Physics3DWorld* world = Physics3DWorld::create(Vec3(0, 0, 0));
    world->stepSimulate(1.0f / 60);
    EXPECT_FALSE(world->isGhostPairCallbackInstalled());
    Physics3DCollider* sensor = Physics3DCollider::createBox(Vec3(1, 1, 1), Mat4::IDENTITY);
    world->addBody(sensor);
    world->stepSimulate(1.0f / 60);
    EXPECT_TRUE(world->isGhostPairCallbackInstalled());
    world->stepSimulate(1.0f / 60);
    EXPECT_TRUE(world->isGhostPairCallbackInstalled()) << "kept while nothing changes";
    world->removeBody(sensor);
    world->stepSimulate(1.0f / 60);
    EXPECT_FALSE(world->isGhostPairCallbackInstalled());
}

// The sensor spans x from -1 to 1 and the box from 0 to 1. Without gravity the overlap lasts
// through all five steps, and a push from the collider would show as a shift of the box.
TEST_F(Physics3DTest, AColliderReportsWhatOverlapsIt) {
    Physics3DWorld* world = Physics3DWorld::create(Vec3(0, 0, 0));
    Physics3DCollider* sensor = Physics3DCollider::createBox(Vec3(1, 1, 1), Mat4::IDENTITY);
    Physics3DRigidBody* box = Physics3DRigidBody::createBox(Vec3(0.5f, 0.5f, 0.5f), 1.0f, at(0.5f, 0, 0));
    world->addBody(sensor);
    world->addBody(box);
    int reports = 0;
    sensor->setContactCallback([&](const Physics3DContactReport& report) {
        ++reports;
        EXPECT_TRUE(report.bodyA == sensor || report.bodyB == sensor);
    });
    for (int frame = 0; frame < 5; ++frame) {
        world->stepSimulate(1.0f / 60);
    }
    EXPECT_GT(reports, 0);
    EXPECT_EQ(translationOf(box->getWorldTransform()), Vec3(0.5f, 0, 0)) << "a collider pushes nothing";
}

class Physics3DDebugTest : public rendertest::GLRenderFixture {};

TEST_F(Physics3DDebugTest, DebugLinesAreDrawn) {
    // Four units across 64 pixels give 16 pixels a unit, so x maps to pixel (x + 2) * 16.
    Mat4 projection;
    Mat4::createOrthographicOffCenter(-2, 2, -2, 2, -10, 10, &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    Physics3DWorld* world = Physics3DWorld::create(Vec3(0, 0, 0));
    world->addBody(Physics3DRigidBody::createBox(Vec3(1, 1, 1), 0.0f, Mat4::IDENTITY));
    EXPECT_FALSE(world->isDebugDrawEnabled());
    world->setDebugDrawEnable(true);
    ASSERT_TRUE(world->isDebugDrawEnabled());
    world->debugDraw(renderer);
    renderer->render();
    // The box's outline runs along x = -1 (pixel 16) and x = 1 (pixel 48).
    int litOnEdge = 0;
    // The outline spans rows 16 to 48; staying between 20 and 43 keeps the corners and the
    // horizontal edges out of the count.
    for (int y = 20; y < 44; ++y) {
        // The edges fall on pixel boundaries, so a line may light the column on either side; both
        // are read.
        for (int x : {15, 16, 47, 48}) {
            const Color4B c = rendertest::readPixel(x, y);
            litOnEdge += (c.r + c.g + c.b) > 0 ? 1 : 0;
        }
    }
    // Two edges over 24 rows light about 48 pixels if each is one pixel wide. Half of that is
    // enough, which leaves room for gaps in how lines are rasterised.
    EXPECT_GE(litOnEdge, 24);
    EXPECT_EQ(rendertest::readPixel(32, 32), Color4B(0, 0, 0, 255)) << "inside: no line";
    // The outline's lines go out together in a single draw call.
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    world->setDebugDrawEnable(false);
    EXPECT_FALSE(world->isDebugDrawEnabled());
}

} // namespace
} // namespace engine
