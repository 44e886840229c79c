/*
 * Checks lights as nodes of a scene: that the arguments of create come back through the getters,
 * that a direction turns into a matching rotation, and that a scene lists the right lights. The
 * listing tests call onEnter and onExit by hand and read getLights after the steps that matter. A
 * light is listed while its tree is running under a scene, not merely because it has been added,
 * so the order of addChild and onEnter decides what each check expects.
 */
#include "engine/scene/Scene.h"
#include "engine/three-d/Light.h"
#include "tests/engine/scene/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {

class LightTest : public testing_nodes::NodeFixture {
protected:
    // Counts instead of searching, so a light listed twice shows up as 2.
    static long listed(Scene* scene, BaseLight* light) {
        const auto& lights = scene->getLights();
        return std::count(lights.begin(), lights.end(), light);
    }
};

TEST_F(LightTest, ADirectionBecomesARotationWhoseMinusZAxisPointsAlongIt) {
    struct Case {
        Vec3 direction;
        Vec3 rotation; // degrees
    };
    // A turn by a about Y takes (0, 0, -1) to (-sin a, 0, -cos a), so a = -90 gives (1, 0, 0). For
    // straight backward a half turn about X would do as well; the table fixes it to Y.
    const std::vector<Case> cases = {
        {Vec3(0, 0, -1), Vec3(0, 0, 0)},  {Vec3(1, 0, 0), Vec3(0, -90, 0)}, {Vec3(0, -1, 0), Vec3(-90, 0, 0)},
        {Vec3(-1, 0, 0), Vec3(0, 90, 0)}, {Vec3(0, 0, 1), Vec3(0, 180, 0)},
    };
    for (const Case& c : cases) {
        DirectionLight* light = DirectionLight::create(c.direction, Color3B(10, 20, 30));
        ASSERT_NE(light, nullptr);
        const Vec3 rotation = light->getRotation3D();
        EXPECT_NEAR(rotation.x, c.rotation.x, 1e-4)
            << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        EXPECT_NEAR(rotation.y, c.rotation.y, 1e-4)
            << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        EXPECT_NEAR(rotation.z, c.rotation.z, 1e-4)
            << c.direction.x << " " << c.direction.y << " " << c.direction.z;
        // Goes back from the rotation to a direction. The light has no parent, so its world
        // direction is the one it was created with.
        const Vec3 world = light->getDirectionInWorld();
        EXPECT_NEAR(world.x, c.direction.x, 1e-5);
        EXPECT_NEAR(world.y, c.direction.y, 1e-5);
        EXPECT_NEAR(world.z, c.direction.z, 1e-5);
    }
}

TEST_F(LightTest, EachKindKeepsWhatItWasCreatedWith) {
    DirectionLight* direction = DirectionLight::create(Vec3(0, 0, -1), Color3B(1, 2, 3));
    PointLight* point = PointLight::create(Vec3(4, 5, 6), Color3B(7, 8, 9), 100.0f);
    SpotLight* spot = SpotLight::create(Vec3(0, -1, 0), Vec3(1, 2, 3), Color3B(4, 5, 6), 0.5f, 1.0f, 50.0f);
    AmbientLight* ambient = AmbientLight::create(Color3B(11, 12, 13));

    EXPECT_EQ(direction->getLightType(), LightType::DIRECTIONAL);
    EXPECT_EQ(point->getLightType(), LightType::POINT);
    EXPECT_EQ(spot->getLightType(), LightType::SPOT);
    EXPECT_EQ(ambient->getLightType(), LightType::AMBIENT);
    // What create does not take as an argument starts out the same for all four kinds.
    for (BaseLight* light : std::vector<BaseLight*>{direction, point, spot, ambient}) {
        EXPECT_EQ(light->getIntensity(), 1.0f);
        EXPECT_EQ(light->getLightFlag(), LightFlag::LIGHT0);
        EXPECT_TRUE(light->isEnabled());
    }
    EXPECT_EQ(direction->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(point->getPosition3D(), Vec3(4, 5, 6));
    EXPECT_EQ(point->getColor(), Color3B(7, 8, 9));
    EXPECT_EQ(point->getRange(), 100.0f);
    EXPECT_EQ(spot->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_NEAR(spot->getRotation3D().x, -90.0f, 1e-4);
    EXPECT_EQ(spot->getInnerAngle(), 0.5f);
    // The angles are in radians: cos 0.5 is about 0.87758 and cos 1 about 0.54030.
    EXPECT_NEAR(spot->getCosInnerAngle(), 0.87758f, 1e-5);
    EXPECT_EQ(spot->getOuterAngle(), 1.0f);
    EXPECT_NEAR(spot->getCosOuterAngle(), 0.54030f, 1e-5);
    EXPECT_EQ(spot->getRange(), 50.0f);
    EXPECT_EQ(ambient->getColor(), Color3B(11, 12, 13));

    point->setIntensity(0.25f);
    point->setEnabled(false);
    point->setLightFlag(LightFlag::LIGHT3);
    EXPECT_EQ(point->getIntensity(), 0.25f);
    EXPECT_FALSE(point->isEnabled());
    EXPECT_EQ(point->getLightFlag(), LightFlag::LIGHT3);
}

TEST_F(LightTest, ALightIsListedOnceWhileItIsInsideARunningScene) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    // The light goes below a holder rather than directly under the scene, so it has to be found by
    // the scene from deeper in the tree.
    scene->addChild(holder);
    AmbientLight* light = AmbientLight::create(Color3B(50, 50, 50));
    holder->addChild(light);
    EXPECT_EQ(listed(scene, light), 0) << "not running yet";

    scene->onEnter();
    EXPECT_EQ(listed(scene, light), 1);
    // If entering simply appended the light, the count would now be 2.
    light->onEnter(); // a second enter without an exit
    EXPECT_EQ(listed(scene, light), 1);
    scene->onExit();
    EXPECT_EQ(listed(scene, light), 0);
    scene->onEnter();
    EXPECT_EQ(listed(scene, light), 1);

    // Leaving the tree of a running scene unlists it, and others keep their order.
    PointLight* before = PointLight::create(Vec3(), Color3B(), 1.0f);
    PointLight* after = PointLight::create(Vec3(), Color3B(), 1.0f);
    scene->addChild(before);
    holder->addChild(after);
    // The list follows the order in which the lights entered, not their depth: the last one sits
    // under the holder yet comes after a direct child of the scene.
    ASSERT_EQ(scene->getLights(), (std::vector<BaseLight*>{light, before, after}));
    light->removeFromParent();
    EXPECT_EQ(scene->getLights(), (std::vector<BaseLight*>{before, after}));
    scene->onExit();
    EXPECT_TRUE(scene->getLights().empty());
}

TEST_F(LightTest, ALightOutsideASceneIsListedWhenItsSubtreeEntersOne) {
    Node* subtree = Node::create();
    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
    subtree->addChild(light);
    // Entering must cope with a root that is not a scene. The exit that follows leaves the subtree
    // stopped, so it can enter afresh later.
    subtree->onEnter(); // a running tree without a scene at its root
    subtree->onExit();

    Scene* scene = Scene::create();
    scene->onEnter();
    EXPECT_TRUE(scene->getLights().empty());
    // The scene is already running, so addChild itself makes the subtree enter, and the light is
    // listed without another onEnter call.
    scene->addChild(subtree);
    EXPECT_EQ(scene->getLights(), (std::vector<BaseLight*>{light}));
    scene->onExit();
}

} // namespace
} // namespace engine
