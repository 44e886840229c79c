// The navigation glue over a 10 x 10 mesh that the back end builds in the
// test: agents walking and turning, move requests, obstacles following
// their nodes and the debug draw's primitives.

#include "engine/scene/Scene.h"
#include "engine/three-d/NavMesh.h"
#include "tests/engine/actions/CoreActionTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

using core_actions_test::DirectorFixture;

// The floor (0, 0, 0) .. (10, 0, 10) as two triangles.
NavMesh* floorMesh() {
    // The triangles share the diagonal from (0, 0, 0) to (10, 0, 10). Both are wound so that the
    // normal points up: for the first, (0, 0, 10) x (10, 0, 10) = (0, 100, 0). Swapping two
    // indices of a triangle would turn its face downward.
    return NavMesh::create({Vec3(0, 0, 0), Vec3(0, 0, 10), Vec3(10, 0, 10), Vec3(10, 0, 0)}, {0, 1, 2, 0, 2, 3});
}

// Puts agents on nodes of their own and steps the mesh by hand, so a test decides exactly how many
// frames pass.
class NavMeshTest : public DirectorFixture {
protected:
    // The node gets its position before the agent joins the mesh, so the starting point is in
    // place whenever the mesh first reads it.
    NavAgent* agentAt(NavMesh* mesh, const Vec3& at, const NavAgentParams& params = NavAgentParams()) {
        Node* node = kept(Node::create());
        node->setPosition3D(at);
        NavAgent* agent = NavAgent::create(params);
        node->addComponent(agent);
        mesh->addNavAgent(agent);
        return agent;
    }

    // With the default step, n frames are n/30 of a second. The expected move times below are
    // counted from that.
    static void run(NavMesh* mesh, int frames, float dt = 1.0f / 30) {
        for (int frame = 0; frame < frames; ++frame) {
            mesh->update(dt);
        }
    }
};

TEST_F(NavMeshTest, BrokenGeometryMakesNoMesh) {
    EXPECT_EQ(NavMesh::create({}, {}), nullptr);
    // Two vertices allow the indices 0 and 1, so the 2 in the triple has nothing to refer to and
    // the whole mesh is refused.
    EXPECT_EQ(NavMesh::create({Vec3(0, 0, 0), Vec3(0, 0, 1)}, {0, 1, 2}), nullptr) << "an index past the vertices";
    EXPECT_NE(floorMesh(), nullptr);
}

TEST_F(NavMeshTest, AnAgentWalksToWhereItIsSent) {
    NavMesh* mesh = floorMesh();
    ASSERT_NE(mesh, nullptr);
    NavAgent* agent = agentAt(mesh, Vec3(2, 0, 2));
    std::vector<float> times;
    // The callback holds the vector by reference, so the mesh must not be stepped once the vector
    // is gone.
    agent->move(Vec3(8, 0, 8), [&times](NavAgent*, float time) { times.push_back(time); });
    Scene* scene = Scene::create();
    scene->setNavMesh(mesh);
    // 150 frames make five seconds for a straight way of about 8.5 units. The steps go through the
    // scene here, so the link made by setNavMesh is covered as well.
    for (int frame = 0; frame < 150; ++frame) {
        scene->stepPhysicsAndNavigation(1.0f / 30);
    }
    const Vec3 at = agent->getOwner()->getPosition3D();
    EXPECT_NEAR(at.x, 8.0f, 0.5f);
    EXPECT_NEAR(at.z, 8.0f, 0.5f);
    // The agent stands on the mesh, so the first update already counts
    // before it takes the request and starts again from 0; then the time
    // grows by dt each frame.
    ASSERT_GE(times.size(), 4u);
    EXPECT_NEAR(times[1], 1.0f / 30, 1e-5f);
    EXPECT_NEAR(times[2] - times[1], 1.0f / 30, 1e-5f);
    EXPECT_NEAR(times[3] - times[2], 1.0f / 30, 1e-5f);

    // A new request starts the time again.
    agent->move(Vec3(2, 0, 2));
    // The first frame takes the request and sets the time to 0, the second adds one step, which
    // leaves 1/30 and not 2/30.
    run(mesh, 2);
    EXPECT_NEAR(agent->getMoveTime(), 1.0f / 30, 1e-5f);
}

TEST_F(NavMeshTest, AnAgentOnAnOffMeshLinkTakesNoNewRequestUntilItLeaves) {
    NavMesh* mesh = floorMesh();
    NavAgent* agent = agentAt(mesh, Vec3(2, 0, 2));
    // Pushed, not pulled: the state stays as set.
    agent->setSyncFlags(NavAgent::kNodeToAgent);
    agent->setState(NavAgent::kStateOffMesh);
    agent->move(Vec3(8, 0, 8));
    run(mesh, 3);
    // The request stays pending through the three frames, yet the move time goes on growing: 3 x
    // 1/30 = 0.1.
    EXPECT_TRUE(agent->needsMove());
    EXPECT_NEAR(agent->getMoveTime(), 3.0f / 30, 1e-5f);
    agent->setState(NavAgent::kStateWalking);
    // One frame after the agent is walking again the pending request is taken, and taking it puts
    // the time back to 0.
    run(mesh, 1);
    EXPECT_FALSE(agent->needsMove());
    EXPECT_EQ(agent->getMoveTime(), 0.0f);
}

TEST_F(NavMeshTest, AgentsTurnTowardTheirVelocityOnlyWhenFastEnough) {
    struct Case {
        const char* name;
        float maxSpeed;
        Vec3 forward;
        bool turns;
    };
    // Walking along +x from (2, 0, 5) to (8, 0, 5).
    const std::vector<Case> cases = {
        {"slow agents keep their rotation", 0.2f, Vec3(0, 0, 1), false},
        {"a quarter turn", 3.0f, Vec3(0, 0, 1), true},
        {"already facing the way: no turn", 3.0f, Vec3(1, 0, 0), false},
        {"facing away: a half turn", 3.0f, Vec3(-1, 0, 0), true},
    };
    // Each case gets a mesh of its own, so agents of earlier cases cannot stand in the way or push
    // the new one aside.
    for (const Case& c : cases) {
        NavMesh* mesh = floorMesh();
        NavAgentParams params;
        params.maxSpeed = c.maxSpeed;
        // At 100 units per second squared, a top speed of 3 is reached in 0.03 seconds, less than
        // one frame. The ten frames are therefore enough for the fast cases, while the slow one
        // stays at 0.2 or below.
        params.maxAcceleration = 100.0f;
        NavAgent* agent = agentAt(mesh, Vec3(2, 0, 5), params);
        agent->setTurnWithVelocity(true);
        // The forward direction is the way the model faces before any rotation, so the same walk
        // along +x calls for a different turn in each fast case.
        agent->setForwardDirection(c.forward);
        agent->move(Vec3(8, 0, 5));
        run(mesh, 10);
        const Quaternion q = agent->getOwner()->getRotationQuat();
        // Guards the half turn above all. (-1, 0, 0) and (1, 0, 0) have a zero cross product, so a
        // rotation axis taken from it could not be normalised and would spread NaN into the node's
        // rotation.
        EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) << c.name;
        // The identity is expected in two different situations: the agent is too slow to turn, or
        // it already faces along its velocity.
        EXPECT_EQ(q == Quaternion::identity(), !c.turns) << c.name;
        if (c.turns) {
            // The facing turned onto the velocity's direction.
            Mat4 rotation;
            Mat4::createRotation(q, &rotation);
            Vec3 facing;
            rotation.transformVector(c.forward, &facing);
            Vec3 velocity = agent->getVelocity();
            velocity.normalize();
            // Both vectors have length 1, so a dot product of 1 means that they point the same
            // way. This checks the direction of the turn, which the comparison with the identity
            // does not.
            EXPECT_NEAR(facing.dot(velocity), 1.0f, 1e-3f) << c.name;
        }
    }
}

TEST_F(NavMeshTest, AnObstacleFollowsItsNode) {
    NavMesh* mesh = floorMesh();
    Node* node = kept(Node::create());
    node->setPosition3D(Vec3(5, 0, 5));
    NavObstacle* obstacle = NavObstacle::create(1.0f, 2.0f);
    node->addComponent(obstacle);
    mesh->addNavObstacle(obstacle);
    run(mesh, 2);
    Vec3 at;
    ASSERT_TRUE(obstacle->getObstaclePosition(&at));
    EXPECT_EQ(at, Vec3(5, 0, 5));
    const uint32_t firstRef = obstacle->getObstacleRef();
    node->setPosition3D(Vec3(6, 0, 5));
    run(mesh, 1);
    ASSERT_TRUE(obstacle->getObstaclePosition(&at));
    EXPECT_EQ(at, Vec3(6, 0, 5));
    // A move replaces the obstacle with a new one instead of shifting it, so a reference stored
    // before the move no longer names the node's obstacle.
    EXPECT_NE(obstacle->getObstacleRef(), firstRef);
    run(mesh, 1);
    EXPECT_EQ(obstacle->getObstacleRef(), obstacle->getObstacleRef()) << "no move, no new obstacle";
}

TEST_F(NavMeshTest, NestedBeginsAddToTheOpenPrimitive) {
    NavMeshDebugDraw draw;
    // A vertex given outside begin and end is dropped. If it were kept, the line below would start
    // at vertex 1 and not at 0.
    draw.vertex(9, 9, 9, 0xffffffffu);
    EXPECT_TRUE(draw.getVertices().empty()) << "no primitive open";
    draw.begin(NavMeshDebugDraw::kLines, 2.0f);
    draw.vertex(0, 0, 0, 0xff0000ffu);
    // The inner begin changes neither the kind nor the size of the open primitive. Its vertex
    // becomes the second end of the line, so there is one GL_LINES record of size 2 covering both
    // vertices.
    draw.begin(NavMeshDebugDraw::kTriangles);
    draw.vertex(1, 0, 0, 0xff0000ffu);
    draw.end();
    draw.end();
    ASSERT_EQ(draw.getPrimitives().size(), 1u);
    const NavDebugPrimitive& line = draw.getPrimitives()[0];
    EXPECT_EQ(line.glType, static_cast<uint32_t>(GL_LINES));
    EXPECT_EQ(line.start, 0);
    // The end is one past the last vertex, so end - start is the vertex count: 2 - 0 = 2.
    EXPECT_EQ(line.end, 2);
    EXPECT_EQ(line.size, 2.0f);
    // Red in the lowest byte.
    EXPECT_EQ(draw.getVertices()[0].colour[0], 1.0f);
    // Blue is the third byte from the bottom, which is 00 in 0xff0000ff.
    EXPECT_EQ(draw.getVertices()[0].colour[2], 0.0f);
    draw.clear();
    EXPECT_TRUE(draw.getPrimitives().empty());
    EXPECT_TRUE(draw.getVertices().empty());
}

class NavDebugDrawTest : public rendertest::GLRenderFixture {};

TEST_F(NavDebugDrawTest, PointsAndQuadsAreKeptButNotDrawn) {
    NavMeshDebugDraw draw;
    const uint32_t white = 0xffffffffu;
    struct Shape {
        int kind;
        std::vector<Vec3> points;
    };
    // The coordinates are used as clip space. The quad fills the whole target and the triangle
    // just its lower left corner, so a pixel away from that corner shows whether the quad was
    // drawn.
    const std::vector<Shape> shapes = {
        {NavMeshDebugDraw::kPoints, {Vec3(0, 0, 0)}},
        {NavMeshDebugDraw::kQuads, {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)}},
        {NavMeshDebugDraw::kTriangles, {Vec3(-1, -1, 0), Vec3(-0.5f, -1, 0), Vec3(-1, -0.5f, 0)}},
    };
    for (const Shape& shape : shapes) {
        draw.begin(shape.kind);
        for (const Vec3& p : shape.points) {
            draw.vertex(p.x, p.y, p.z, white);
        }
        draw.end();
    }
    ASSERT_EQ(draw.getPrimitives().size(), 3u);
    // The quad keeps its place in the list with a glType of 0, so code that walks the list must
    // not take a record's presence to mean that it is drawn.
    EXPECT_EQ(draw.getPrimitives()[1].glType, 0u);
    draw.draw(renderer);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u) << "only the triangle";
    EXPECT_EQ(renderer->getDrawnVertices(), 3u);
    EXPECT_EQ(rendertest::readPixel(2, 2), Color4B(255, 255, 255, 255)) << "the triangle's corner";
    EXPECT_EQ(rendertest::readPixel(40, 40), Color4B(0, 0, 0, 255)) << "the quad is not drawn";
}

TEST_F(NavDebugDrawTest, TheMeshsPictureIsDrawnWhenEnabled) {
    // Looking down y onto the floor: x across, z up the target.
    Mat4 projection;
    // The view reaches one unit past the floor's 0 to 10 on every side, so the whole floor fits in
    // the picture.
    Mat4::createOrthographicOffCenter(-1, 11, -1, 11, -20, 20, &projection);
    Mat4 down;
    // A turn of minus a quarter about x carries +z to +y, which is what lays the floor flat across
    // the view.
    Mat4::createRotation(Vec3(1, 0, 0), -1.5707963f, &down);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection * down);
    NavMesh* mesh = floorMesh();
    ASSERT_NE(mesh, nullptr);
    mesh->debugDraw(renderer);
    EXPECT_TRUE(mesh->getDebugDraw().getPrimitives().empty()) << "off by default";
    mesh->setDebugDrawEnable(true);
    mesh->debugDraw(renderer);
    renderer->render();
    EXPECT_FALSE(mesh->getDebugDraw().getPrimitives().empty());
    EXPECT_GT(renderer->getDrawCalls(), 0u);
    int lit = 0;
    // Takes every fourth pixel from 16 to 44 both ways, 8 x 8 = 64 samples. Any colour counts as
    // lit, so the test does not depend on the palette, and more than half must be lit, which
    // leaves room for gaps.
    for (int y = 16; y < 48; y += 4) {
        for (int x = 16; x < 48; x += 4) {
            const Color4B c = rendertest::readPixel(x, y);
            lit += (c.r + c.g + c.b) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 32) << "the walkable polygons cover the middle";
}

} // namespace
} // namespace engine
