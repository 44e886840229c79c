/*
 * Renders a node tree once for each visible registered camera and holds what those passes need: a
 * default camera, a listener for projection changes and optional physics and navigation objects. A
 * render walks a retained copy of the sorted camera list. For each camera it sets the visiting
 * camera, loads the matrices of each view, visits the tree and flushes the renderer, then undoes
 * the camera and matrix state. Stepping physics and navigation is a separate call that render does
 * not make.
 */
#include "engine/scene/Scene.h"
#include "engine/scene/SceneSimulation.h"

#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scene/DirectorEvents.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/StringUtils.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <new>

namespace engine {

Scene::Scene() {
    // The anchor is added to the position and taken off again in the local matrix, so it causes no
    // shift. With an anchor of (400, 300) points at position 0, x becomes 400 and then 400 - 400 =
    // 0.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;

    // The default camera registers itself in _cameras when the scene enters.
    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        addChild(_defaultCamera);
    }

    if (_eventDispatcher) {
        _event = _eventDispatcher->addCustomEventListener(
            kDirectorEventProjectionChanged, [this](EventCustom* event) { onProjectionChanged(event); });
        if (_event) {
            // The scene holds its own reference, so the pointer stays valid until the destructor
            // has unregistered the listener and released it.
            _event->retain();
        }
    }

    Camera::setVisitingCamera(nullptr);
}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

Scene::~Scene() {
    // The listener's callback points at this scene: it must not outlive it.
    if (_event) {
        if (_eventDispatcher) {
            _eventDispatcher->removeEventListener(_event);
        }
        _event->release();
        _event = nullptr;
    }
    setPhysics3DWorld(nullptr);
    setNavMesh(nullptr);
}

void Scene::setPhysics3DWorld(ScenePhysics3DWorld* world) {
    replaceRetained(_physics3DWorld, world);
}

void Scene::setNavMesh(SceneNavMesh* navMesh) {
    replaceRetained(_navMesh, navMesh);
}

void Scene::stepPhysicsAndNavigation(float deltaTime) {
    if (_physics3DWorld) {
        _physics3DWorld->stepSimulate(deltaTime);
    }
    if (_navMesh) {
        _navMesh->update(deltaTime);
    }
}

void Scene::drawPhysics3DDebug(Renderer* renderer, unsigned int viewCount) {
    Camera* camera = _physics3DDebugCamera ? _physics3DDebugCamera : _defaultCamera;
    if (!renderer || !camera) {
        return;
    }
    Camera::setVisitingCamera(camera);
    for (unsigned int i = 0; i < viewCount; ++i) {
        services().matrixStack->pushProjection(i);
        services().matrixStack->loadProjection(camera->getViewProjectionMatrix(), i);
    }
    camera->apply();
    // The world is not tested here: render calls this only when one is set and its debug drawing
    // is on.
    _physics3DWorld->debugDraw(renderer);
    renderer->render();
    camera->restore();
    for (unsigned int i = 0; i < viewCount; ++i) {
        services().matrixStack->popProjection(i);
    }
    Camera::setVisitingCamera(nullptr);
}

bool Scene::init() {
    setContentSize(hasEngineServices() ? services().winSize : Size::ZERO);
    return true;
}

std::string Scene::getDescription() const {
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::removeAllChildren() {
    // This extra reference keeps the camera alive while the child list lets go of it; the release
    // below balances it once the list holds it again.
    if (_defaultCamera) {
        _defaultCamera->retain();
    }
    Node::removeAllChildren();
    if (_defaultCamera) {
        addChild(_defaultCamera);
        _defaultCamera->release();
    }
}

const std::vector<Camera*>& Scene::getCameras() {
    if (_cameraOrderDirty) {
        // The stable sort keeps registration order among equals: A, B, C with render orders 1, 0,
        // 1 become B, A, C.
        std::stable_sort(_cameras.begin(), _cameras.end(), [](const Camera* a, const Camera* b) {
            return a->getRenderOrder() < b->getRenderOrder();
        });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::onProjectionChanged(EventCustom* event) {
    (void)event;
    if (_defaultCamera) {
        _defaultCamera->initDefault();
    }
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) {
    render(renderer, &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   unsigned int viewCount) {
    // Copied because the getter returns a reference to the cached matrix, which a visit that moves
    // the scene could rewrite; every camera gets the same transform.
    const Mat4 transform = getNodeToParentTransform();

    // Walk a copy: a camera entering or leaving during a visit edits the list,
    // and one removed from the scene must live until the walk is over. The
    // copy borrows the scene's spare buffer, so frames do not allocate; a
    // nested render finds the buffer taken and makes its own.
    std::vector<Camera*> cameras;
    cameras.swap(_camerasToRender);
    const std::vector<Camera*>& registered = getCameras();
    cameras.assign(registered.begin(), registered.end());
    for (Camera* camera : cameras) {
        camera->retain();
    }
    for (Camera* camera : cameras) {
        // Tested at the camera's turn, so one hidden during an earlier pass is skipped.
        if (!camera->isVisible()) {
            continue;
        }
        Camera::setVisitingCamera(camera);
        for (unsigned int i = 0; i < viewCount; ++i) {
            if (eyeProjections) {
                // Multiplied by the camera's own projection on the right, this product gives back
                // eyeProjections[i], as the inverse cancels that projection.
                camera->setAdditionalProjection(eyeProjections[i] *
                                                camera->getProjectionMatrix().getInversed());
            }
            if (eyeTransforms) {
                camera->setAdditionalTransform(eyeTransforms[i].getInversed());
            }
            services().matrixStack->pushProjection(i);
            // Read only after the eye matrices are set, so that each view loads its own product.
            services().matrixStack->loadProjection(camera->getViewProjectionMatrix(), i);
        }

        camera->apply();
        camera->clearBackground();

        visit(renderer, transform, 0);
        // Comes before the flush below, so the mesh picture belongs to this camera's pass.
        if (_navMesh && camera == _navMeshDebugCamera) {
            _navMesh->debugDraw(renderer);
        }
        if (renderer) {
            renderer->render();
        }

        camera->restore();

        for (unsigned int i = 0; i < viewCount; ++i) {
            // Each push above needs its pop here, or the projection stacks would grow with each
            // camera.
            services().matrixStack->popProjection(i);
        }
    }
    Camera::setVisitingCamera(nullptr);
    if (_physics3DWorld && _physics3DWorld->isDebugDrawEnabled()) {
        drawPhysics3DDebug(renderer, viewCount);
    }
    for (Camera* camera : cameras) {
        camera->release();
    }
    // Emptied first so that no released camera stays in the spare buffer; clearing keeps the
    // capacity for the next frame.
    cameras.clear();
    _camerasToRender.swap(cameras);
}

} // namespace engine
