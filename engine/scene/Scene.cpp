#include "engine/scene/Scene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/Camera.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <new>

namespace engine {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;

    _defaultCamera = Camera::create();
    if (_defaultCamera) {
        addChild(_defaultCamera);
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

Scene::~Scene() = default;

bool Scene::init() {
    setContentSize(_director->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::removeAllChildren() {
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
        std::stable_sort(_cameras.begin(), _cameras.end(), [](const Camera* a, const Camera* b) {
            return a->getRenderOrder() < b->getRenderOrder();
        });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection) {
    render(renderer, &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   unsigned int viewCount) {
    const Mat4 transform = getNodeToParentTransform();

    // A copy: a camera entering or leaving during the visit changes the list.
    const std::vector<Camera*> cameras = getCameras();
    for (Camera* camera : cameras) {
        if (!camera->isVisible()) {
            continue;
        }
        Camera::setVisitingCamera(camera);
        for (unsigned int i = 0; i < viewCount; ++i) {
            if (eyeProjections) {
                camera->setAdditionalProjection(eyeProjections[i] *
                                                camera->getProjectionMatrix().getInversed());
            }
            if (eyeTransforms) {
                camera->setAdditionalTransform(eyeTransforms[i].getInversed());
            }
            _director->pushProjectionMatrix(i);
            _director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
        }

        visit(renderer, transform, 0);
        if (renderer) {
            renderer->render();
        }

        for (unsigned int i = 0; i < viewCount; ++i) {
            _director->popProjectionMatrix(i);
        }
    }
    Camera::setVisitingCamera(nullptr);
}

} // namespace engine
