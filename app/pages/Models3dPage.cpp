/*
 * Builds a small 3-D world and then steers it by keys and clicks. initWithAssets loads the models
 * first, hangs them under one world node, connects physics and navigation, and only then registers
 * the listeners. A key runs through switchClip to playClip, which starts the new clip and parks
 * the old one in _fadingClips until a timer drops it. A click runs through clickAt, which turns
 * the window point into a ray, the ray into a floor point and that into a target for the agent.
 * Because create deletes a page whose setup fails, these methods use the camera, character and
 * mesh without testing them.
 */
#include "app/pages/Models3dPage.h"

#include "app/DemoPages.h"
#include "engine/actions/ActionComposite.h"
#include "engine/director/Director.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Camera.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "engine/three-d/Animate3D.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/NavMesh.h"
#include "engine/three-d/Physics3D.h"
#include "engine/three-d/Sprite3D.h"

#include <new>
#include <string>

namespace demo {

using namespace engine;

namespace {

// The floor: 10 x 10 units about the origin at height 0.
constexpr float kFloorHalf = 5.0f;

Mat4 translation(const Vec3& at) {
    Mat4 m;
    Mat4::createTranslation(at, &m);
    return m;
}

// Returns null when the file cannot be loaded; initWithAssets tests all its models together. Depth
// is set by a call of its own, so the three axes get the same factor.
Sprite3D* model(const std::string& folder, const char* name, const Vec3& at, float scale) {
    Sprite3D* sprite = Sprite3D::create(folder + name);
    if (sprite) {
        sprite->setPosition3D(at);
        sprite->setScale(scale);
        sprite->setScaleZ(scale);
    }
    return sprite;
}

} // namespace

Models3dPage* Models3dPage::create(const std::string& assetDir) {
    auto* page = new (std::nothrow) Models3dPage();
    // The order matters: init comes first because initWithAssets reads the content size for the
    // camera's aspect ratio.
    if (page && page->init() && page->initWithAssets(assetDir)) {
        page->autorelease();
        return page;
    }
    delete page;
    return nullptr;
}

bool Models3dPage::initWithAssets(const std::string& assetDir) {
    _modelFolder = assetDir;
    // Accepts the folder with or without a closing slash: "assets" and "assets/" both end as
    // "assets/models/". The test for empty must come first, since back() on an empty string is
    // undefined.
    if (!_modelFolder.empty() && _modelFolder.back() != '/') {
        _modelFolder += '/';
    }
    _modelFolder += "models/";

    const Size size = getContentSize();
    _camera = Camera::createPerspective(50.0f, size.width / size.height, 0.5f, 100.0f);
    if (!_camera) {
        return false;
    }
    _camera->setCameraFlag(kCameraFlag);
    _camera->setPosition3D(Vec3(0.0f, 7.0f, 13.0f));
    _camera->lookAt(Vec3(0.0f, 0.5f, 0.0f));
    addChild(_camera);

    addChild(DirectionLight::create(Vec3(-1.0f, -1.5f, -1.0f), Color3B(160, 160, 160)));
    addChild(PointLight::create(Vec3(0.0f, 3.0f, 4.0f), Color3B(255, 170, 90), 9.0f));
    addChild(AmbientLight::create(Color3B(70, 70, 80)));

    Node* world = Node::create();
    addChild(world);

    // The character walks, a sword in its right hand.
    _character = model(_modelFolder, "character.m3b", Vec3(-2.0f, 0.0f, 0.0f), 1.6f);
    _sword = model(_modelFolder, "sword.m3b", Vec3(0.0f, -0.55f, 0.1f), 0.8f);
    _glass = model(_modelFolder, "cube.m3b", Vec3(2.5f, 0.6f, 2.0f), 1.2f);
    _fallingBox = model(_modelFolder, "cube.m3b", Vec3(2.0f, 6.0f, -1.5f), 0.8f);
    Sprite3D* walker = model(_modelFolder, "cube.m3b", Vec3(0.0f, 0.2f, 0.0f), 0.4f);
    if (!_character || !_sword || !_glass || !_fallingBox || !walker) {
        return false;
    }
    world->addChild(_character);
    // The sword becomes a child of the bone's node and follows the arm, so the position given to
    // it above is an offset from the hand, not a place in the world.
    AttachNode* hand = _character->getAttachNode("arm_r");
    if (!hand) {
        return false;
    }
    _sword->setRotation3D(Vec3(90.0f, 0.0f, 0.0f));
    hand->addChild(_sword);
    playClip("walk");

    _glass->setOpacity(128);
    _glass->setRotation3D(Vec3(0.0f, 30.0f, 0.0f));
    world->addChild(_glass);

    // A box falls onto the floor through the physics world.
    Physics3DWorld* physics = Physics3DWorld::create(Vec3(0.0f, -9.8f, 0.0f));
    // A mass of 0 makes the body immovable. The sizes are half extents: a box reaching 0.5 up from
    // a centre at -0.5 has its top at height 0, level with the floor.
    physics->addBody(Physics3DRigidBody::createBox(Vec3(kFloorHalf, 0.5f, kFloorHalf), 0.0f,
                                                   translation(Vec3(0.0f, -0.5f, 0.0f))));
    // The half extent of 0.4 is half the sprite's scale of 0.8, which fits a cube model one unit
    // wide; change both together. The body starts where the sprite stands.
    Physics3DRigidBody* box =
        Physics3DRigidBody::createBox(Vec3(0.4f, 0.4f, 0.4f), 1.0f, translation(_fallingBox->getPosition3D()));
    physics->addBody(box);
    // The body leads and the sprite follows.
    Physics3DNodeLink* link = Physics3DNodeLink::create(box, Physics3DNodeLink::kBodyToNode);
    _fallingBox->addComponent(link);
    physics->addLink(link);
    physics->setDebugDrawEnable(true);
    world->addChild(_fallingBox);
    setPhysics3DWorld(physics);
    setPhysics3DDebugCamera(_camera);

    // An agent walks over the floor's navigation mesh.
    _navMesh = NavMesh::create({Vec3(-kFloorHalf, 0, -kFloorHalf), Vec3(-kFloorHalf, 0, kFloorHalf),
                                Vec3(kFloorHalf, 0, kFloorHalf), Vec3(kFloorHalf, 0, -kFloorHalf)},
                               {0, 1, 2, 0, 2, 3}, 0.3f, 1.0f, 0.4f);
    if (!_navMesh) {
        return false;
    }
    // The agent moves this bare node at floor level, while the walker cube hangs 0.2 above it and
    // keeps that offset.
    Node* agentNode = Node::create();
    agentNode->setPosition3D(Vec3(-3.0f, 0.0f, 3.0f));
    agentNode->addChild(walker);
    world->addChild(agentNode);
    NavAgentParams params;
    params.radius = 0.3f;
    params.height = 1.0f;
    _agent = NavAgent::create(params);
    agentNode->addComponent(_agent);
    _navMesh->addNavAgent(_agent);
    _navMesh->setDebugDrawEnable(true);
    setNavMesh(_navMesh);
    setNavMeshDebugCamera(_camera);

    // Handed down to the nodes already under world, so it comes after they are added; a node added
    // later needs the mask set on it to be seen by this camera.
    world->setCameraMask(kCameraFlag, true);

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event*) {
        if (code != EventKeyboard::KeyCode::KEY_BACK) {
            switchClip();
        }
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        clickAt(touch->getLocation());
        return true;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    return true;
}

// Leaves the running clip and its name untouched when the new one cannot be made, as the members
// change only after that test.
void Models3dPage::playClip(const std::string& name) {
    Animation3D* clip = Animation3D::create(_modelFolder + "character.m3b", name);
    Animate3D* animate = clip ? Animate3D::create(clip) : nullptr;
    if (!animate) {
        return;
    }
    animate->setQuality(Animate3DQuality::QualityHigh);
    RepeatForever* repeat = RepeatForever::create(animate);
    ActionInterval* old = _clipAction;
    _clipAction = repeat;
    _clipName = name;
    _character->runAction(repeat);
    if (old) {
        // The old clip fades out inside its repeat; once faded, the repeat goes.
        _fadingClips.pushBack(old);
        // The counter gives each timer its own key. Two quick switches make keys ending in 1 and
        // 2, so the second does not disturb the first one's timer.
        scheduleOnce(
            [this, old](float) {
                _character->stopAction(old);
                _fadingClips.eraseObject(old);
            },
            Animate3D::kTransitionTime * 2.0f, "models3d.dropOldClip." + std::to_string(++_switches));
    }
}

void Models3dPage::switchClip() {
    playClip(_clipName == "walk" ? "wave" : "walk");
}

bool Models3dPage::clickAt(const Vec2& location) {
    const Vec3 nearPoint = _camera->unprojectGL(Vec3(location.x, location.y, -1.0f));
    const Vec3 farPoint = _camera->unprojectGL(Vec3(location.x, location.y, 1.0f));
    const Vec3 ray = farPoint - nearPoint;
    // A ray that rises or runs level never meets the floor ahead of the camera, and the division
    // below would blow up near zero.
    if (ray.y > -1e-6f) {
        return false;
    }
    // Solves for height 0 along the ray: from a height of 7 with a ray falling 14, t is 0.5,
    // halfway along.
    const float t = -nearPoint.y / ray.y;
    const Vec3 onFloor = nearPoint + ray * t;
    Vec3 target;
    if (!_navMesh->findNearestPoint(onFloor, &target)) {
        return false;
    }
    _agent->move(target);
    return true;
}

Scene* createModels3dPage(const PageContext& context) {
    return Models3dPage::create(context.assetDir);
}

} // namespace demo
