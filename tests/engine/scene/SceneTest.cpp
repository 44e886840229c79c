/*
 * Tests how a scene keeps its list of cameras and runs one drawing pass for each visible camera.
 * Small nodes placed in the tree act from inside their own draw, recording the visiting camera,
 * removing a camera or rendering the scene again, and the tests check the outcome once render
 * returns. Cameras are listed only between onEnter and onExit, so a test enters its scene before
 * it renders. New objects go to the autorelease pool, so a test that clears the pool retains what
 * it still needs.
 */
#include "NodeTestSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"

#include <string>
#include <vector>

namespace engine {
namespace testing_nodes {
namespace {

// Records, for every draw, the camera whose pass is running and the top of
// the director's projection stack at that moment.
class CameraProbe : public Node {
public:
    static CameraProbe* create() {
        auto* node = new (std::nothrow) CameraProbe();
        node->autorelease();
        return node;
    }
    using Node::draw;
    // Both vectors grow by one entry per draw, so equal indices describe the same pass until one
    // of the vectors is cleared.
    void draw(Renderer*, const Mat4&, uint32_t) override {
        cameras.push_back(Camera::getVisitingCamera());
        projections.push_back(Director::getInstance()->getProjectionMatrix(0));
    }
    std::vector<Camera*> cameras;
    std::vector<Mat4> projections;
};

class SceneTest : public NodeFixture {
protected:
    void SetUp() override {
        // The base set-up runs first because the director pointer is used right after it.
        NodeFixture::SetUp();
        // The size is set before a test creates its scene; NewSceneHasItsDefaultCamera expects
        // 1024 x 768 as the scene's content size.
        director->setWinSizeInPoints(Size(1024, 768));
        // The scene hears of projection changes through a listener, so the projection tests need
        // events to be dispatched.
        director->getEventDispatcher()->setEnabled(true);
    }

    // A camera with the given depth added to the scene (so registered once it enters).
    static Camera* addCamera(Scene* scene, int8_t depth, unsigned short flag = 1) {
        Camera* camera = Camera::create();
        camera->setDepth(depth);
        // The flag is a bit matched against a node's camera mask: a camera with flag 2 draws nodes
        // of mask 2 or 1 | 2, but not nodes of mask 1.
        camera->setCameraFlag(flag);
        scene->addChild(camera);
        return camera;
    }
};

TEST_F(SceneTest, NewSceneHasItsDefaultCamera) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getDefaultCamera(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    // The default camera is a child from the start, yet it is registered only when the scene
    // enters, so the list is still empty here.
    EXPECT_TRUE(scene->getCameras().empty());
    EXPECT_TRUE(scene->getLights().empty());
    EXPECT_EQ(scene->getContentSize(), Size(1024, 768));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));

    scene->onEnter();
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getCameras()[0], scene->getDefaultCamera());
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCamera) {
    Scene* scene = Scene::create();
    scene->addChild(Node::create());
    scene->addChild(Node::create());
    // Three children are present at this point, the default camera and two plain nodes; only the
    // plain ones may go.
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    EXPECT_EQ(scene->getDefaultCamera()->getParent(), scene);
}

TEST_F(SceneTest, CamerasAreOrderedByRenderOrderStably) {
    Scene* scene = Scene::create();
    Camera* deep = addCamera(scene, 5);
    Camera* firstOne = addCamera(scene, 1);
    Camera* secondOne = addCamera(scene, 1);
    scene->onEnter();

    // The two cameras of depth 1 must stay in the order they were added, which a sort that is not
    // stable could swap.
    const std::vector<Camera*> expected = {scene->getDefaultCamera(), firstOne, secondOne, deep};
    EXPECT_EQ(scene->getCameras(), expected);

    // A depth change marks the order dirty.
    deep->setDepth(-1);
    // No frame runs between the depth change and this call, so getCameras itself has to deliver
    // the new order, with -1 ahead of the default camera.
    const std::vector<Camera*> resorted = {deep, scene->getDefaultCamera(), firstOne, secondOne};
    EXPECT_EQ(scene->getCameras(), resorted);
    scene->onExit();
}

TEST_F(SceneTest, RenderMakesOnePassPerVisibleCamera) {
    Scene* scene = Scene::create();
    Camera* second = addCamera(scene, 2, 2);
    // This camera shares bit 1 with seenByAll, so a pass run for it in spite of being invisible
    // would show up there as a third entry.
    Camera* hidden = addCamera(scene, 1, 1);
    hidden->setVisible(false);
    Camera* defaultCamera = scene->getDefaultCamera();

    CameraProbe* seenByAll = CameraProbe::create();
    seenByAll->setCameraMask(1 | 2);
    scene->addChild(seenByAll);
    CameraProbe* seenBySecond = CameraProbe::create();
    seenBySecond->setCameraMask(2);
    scene->addChild(seenBySecond);
    scene->onEnter();

    // Taken before the walk, so that the checks after it can show that each projection pushed by a
    // pass was popped again.
    const size_t stackSize = director->getProjectionMatrixStackSize();
    const Mat4 projectionBefore = director->getProjectionMatrix(0);
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);

    EXPECT_EQ(seenByAll->cameras, (std::vector<Camera*>{defaultCamera, second}));
    EXPECT_EQ(seenBySecond->cameras, (std::vector<Camera*>{second}));
    // Each pass draws with its camera's view-projection.
    ASSERT_EQ(seenByAll->projections.size(), 2u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(seenByAll->projections[0].m[i], defaultCamera->getViewProjectionMatrix().m[i]);
        EXPECT_FLOAT_EQ(seenByAll->projections[1].m[i], second->getViewProjectionMatrix().m[i]);
    }
    // The walk leaves no camera visiting and the projection stack as it was.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), stackSize);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(director->getProjectionMatrix(0).m[i], projectionBefore.m[i]);
    }
    scene->onExit();
}

// Removes a camera from the scene the first time it is drawn.
class CameraRemover : public Node {
public:
    static CameraRemover* create(Camera* victim) {
        auto* node = new (std::nothrow) CameraRemover();
        // The pointer is not retained, so the camera has to be alive when this node is first
        // drawn.
        node->_victim = victim;
        node->autorelease();
        return node;
    }
    using Node::draw;
    void draw(Renderer*, const Mat4&, uint32_t) override {
        if (_victim) {
            _victim->removeFromParent();
            // Cleared because the removal may have destroyed the camera, and later draws must not
            // touch it.
            _victim = nullptr;
        }
    }

private:
    Camera* _victim = nullptr;
};

TEST_F(SceneTest, CameraRemovedDuringTheWalkIsSafe) {
    Scene* scene = Scene::create();
    Camera* second = addCamera(scene, 2, 2);
    // The remover keeps its default mask and is drawn in the default camera's pass. The camera of
    // depth 2 comes later in the order, so it is removed before its own pass begins.
    scene->addChild(CameraRemover::create(second));
    CameraProbe* probe = CameraProbe::create();
    probe->setCameraMask(2);
    scene->addChild(probe);
    // The scene hangs under no parent, so without this reference the pool clear below would
    // destroy it.
    scene->retain();
    scene->onEnter();
    // Only the scene holds the camera: removal would destroy it mid-walk.
    PoolManager::getInstance()->getCurrentPool()->clear();

    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    // It was registered when the walk began, so its pass still ran.
    EXPECT_EQ(probe->cameras.size(), 1u);
    EXPECT_EQ(scene->getCameras().size(), 1u);

    // The removed camera was the one that matched mask 2, so a second render must not reach the
    // probe at all.
    probe->cameras.clear();
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    EXPECT_TRUE(probe->cameras.empty());
    scene->onExit();
    scene->release();
}

TEST_F(SceneTest, NestedRenderOfTheSameScene) {
    Scene* scene = Scene::create();
    CameraProbe* probe = CameraProbe::create();
    scene->addChild(probe);
    scene->onEnter();
    // A node that renders its scene again from inside the first walk.
    class Nester : public Node {
    public:
        using Node::draw;
        void draw(Renderer* renderer, const Mat4&, uint32_t) override {
            // The counter goes up before the nested render, so the inner draw sees 1 and stops;
            // otherwise the recursion would not end.
            if (depth++ == 0) {
                getScene()->render(renderer, Mat4::IDENTITY, nullptr);
            }
        }
        int depth = 0;
    };
    auto* nester = new Nester();
    nester->autorelease();
    // At z -1 the nester is drawn before the probe, so the inner walk is finished when the outer
    // one reaches the probe. One draw in each walk gives two entries.
    scene->addChild(nester, -1);

    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    EXPECT_EQ(probe->cameras.size(), 2u);
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    scene->onExit();
}

TEST_F(SceneTest, SceneWithoutVisibleCamerasDrawsNothing) {
    Scene* scene = Scene::create();
    CameraProbe* probe = CameraProbe::create();
    scene->addChild(probe);
    // With its only camera invisible the scene has no pass to run, although the probe itself is
    // visible.
    scene->getDefaultCamera()->setVisible(false);
    scene->onEnter();
    scene->render(director->getRenderer(), Mat4::IDENTITY, nullptr);
    EXPECT_TRUE(probe->cameras.empty());
    scene->onExit();
}

TEST_F(SceneTest, DescriptionCarriesTheTag) {
    Scene* scene = Scene::create();
    scene->setTag(3);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 3>");
}

TEST_F(SceneTest, ProjectionChangeRefitsTheDefaultCamera) {
    Scene* scene = Scene::create();
    // Both projections are set in turn, so at least one call is a real change whichever projection
    // was active before.
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(scene->getDefaultCamera()->getType(), Camera::Type::ORTHOGRAPHIC);
    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(scene->getDefaultCamera()->getType(), Camera::Type::PERSPECTIVE);
}

TEST_F(SceneTest, DestroyedSceneStopsListening) {
    Scene* scene = Scene::create();
    // The retain and release cancel out and leave the pool as the only owner, so clearing it
    // destroys the scene before the projection changes.
    scene->retain();
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The scene is gone; its listener must not be called.
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
}

TEST_F(SceneTest, SceneIsTheSceneOfItsChildrenButHasNone) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    Node* grandChild = Node::create();
    scene->addChild(child);
    child->addChild(grandChild);
    // A scene gives null for itself and not its own pointer, so code starting from an arbitrary
    // node has to allow for that.
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), scene);
    EXPECT_EQ(grandChild->getScene(), scene);
}

} // namespace
} // namespace testing_nodes
} // namespace engine
