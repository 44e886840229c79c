/*
 * Drives the frame loop and owns what it works with: scheduler, action manager, event dispatcher,
 * renderer, scene stack and matrix stacks. A normal mainLoop call settles the time step, updates
 * the scheduler unless paused, switches to a pending scene, renders and clears the current
 * autorelease pool. The scene methods change the stack and set _nextScene; setNextScene makes the
 * actual switch during drawScene. A purge requested by flag waits for the start of a loop, because
 * it may destroy the director itself.
 */
#include "engine/foundation/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/Scheduler.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"

#include <new>

namespace engine {

namespace {

Director* s_sharedDirector = nullptr;

} // namespace

Director* Director::getInstance() {
    if (!s_sharedDirector) {
        // Stored before init: objects made during init may ask for the director.
        s_sharedDirector = new (std::nothrow) Director();
        if (s_sharedDirector) {
            s_sharedDirector->init();
        }
    }
    return s_sharedDirector;
}

Director::Director() = default;

bool Director::init() {
    _animationInterval = _oldAnimationInterval = static_cast<float>(1.0 / 60.0);
    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(15);
    _totalFrames = 0;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _invalid = false;
    _winSizeInPoints = Size::ZERO;
    _contentScaleFactor = 1.0f;

    _scheduler = new (std::nothrow) Scheduler();
    _actionManager = new (std::nothrow) ActionManager();
    if (_scheduler && _actionManager) {
        // Makes the action manager part of the scheduler's update, so actions advance inside
        // drawScene and stand still while the director is paused.
        _scheduler->scheduleUpdate(_actionManager, PRIORITY_SYSTEM, false);
    }
    _eventDispatcher = new (std::nothrow) EventDispatcher();

    initMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    return true;
}

Director::~Director() {
    // The running scene goes first, while the scheduler, action manager and dispatcher still exist
    // for its teardown to use.
    if (_runningScene) {
        _runningScene->release();
        _runningScene = nullptr;
    }
    if (_scheduler) {
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_actionManager) {
        _actionManager->release();
        _actionManager = nullptr;
    }
    delete _renderer;
    _renderer = nullptr;
    if (_eventDispatcher) {
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Frame

void Director::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        // The flag is cleared first and the method returns straight after the purge, because
        // purgeDirector can delete this object.
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (_invalid) {
        return;
    }
    drawScene();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void Director::mainLoop(float dt) {
    _deltaTime = dt;
    _deltaTimePassedByCaller = true;
    mainLoop();
}

float Director::calculateDeltaTime() {
    // A requested zero step overrides the caller's delta for one frame: after resume,
    // mainLoop(0.5f) still updates with 0, and the following call uses its own value.
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
        return _deltaTime;
    }
    // Without a caller-supplied delta the frame loop is not driven yet.
    if (_deltaTime < 0.0f) {
        _deltaTime = 0.0f;
    }
    return _deltaTime;
}

void Director::drawScene() {
    calculateDeltaTime();

    if (!_paused && _scheduler) {
        _scheduler->update(_deltaTime);
    }

    // The switch sits between update and drawing: a scene chosen by an update callback is shown in
    // the same frame, and the old one is not torn down while the scheduler is still calling into
    // it.
    if (_nextScene) {
        setNextScene();
    }

    // Rendering works on a copy of the top matrix, so changes made to that copy vanish with the
    // popMatrix below.
    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (_runningScene && _renderer) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        _renderer->clearDrawStats();
        _runningScene->render(_renderer, Mat4::IDENTITY, nullptr);
    }
    if (_renderer) {
        _renderer->render();
    }
    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _totalFrames++;
}

void Director::startAnimation() {
    _invalid = false;
    // Time that passed before the start must not reach the scheduler as one large step.
    _nextDeltaTimeZero = true;
}

void Director::pause() {
    // A second pause would save 0.25 as the old interval, and resume could no longer restore the
    // real one.
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    _animationInterval = 0.25f;
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    _animationInterval = _oldAnimationInterval;
    _paused = false;
    _deltaTime = 0.0f;
    _nextDeltaTimeZero = true;
}

void Director::reset() {
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    // Only a pointer is dropped: the director retains a scene when it becomes the running one, not
    // while it is pending.
    _nextScene = nullptr;

    if (_scheduler) {
        _scheduler->unscheduleAll();
    }
    // Entries hold their nodes and nodes hold the manager: drop every action
    // so nothing is kept alive by that loop once the director is gone.
    if (_actionManager) {
        _actionManager->removeAllActions();
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeAllEventListeners();
    }
    _scenesStack.clear();
    stopAnimation();
    initMatrixStack();
}

void Director::purgeDirector() {
    reset();
    // Gives up the singleton's own reference. If it was the last, the destructor runs here and
    // clears s_sharedDirector, so the next getInstance builds a new director.
    release();
}

// ---------------------------------------------------------------------------
// Scenes

void Director::runWithScene(Scene* scene) {
    if (!scene || _runningScene) {
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        return;
    }
    // The covered scene stays on the stack and may run again, so setNextScene must let it exit
    // without cleanup.
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        return;
    }
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    // Another switch was still pending; its scene loses its turn and is cleaned up before its slot
    // on the stack is overwritten.
    if (_nextScene) {
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    const ssize_t index = _scenesStack.size() - 1;
    _sendCleanupToScene = true;
    if (index >= 0) {
        _scenesStack.replace(index, scene);
    } else {
        _scenesStack.pushBack(scene);
    }
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        return;
    }
    _scenesStack.popBack();
    // Popping the last scene leaves nothing to switch to, so the director ends instead.
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToSceneStackLevel(int level) {
    if (level == 0) {
        end();
        return;
    }
    // The level is the number of scenes kept. With A, B, C and D stacked, D running and level 2, D
    // is popped, C is cleaned up and popped, and B becomes the next scene. A level of 4 or more
    // changes nothing.
    if (level < 0 || level >= _scenesStack.size()) {
        return;
    }
    // Popped without exit or cleanup here, since setNextScene does both for the running scene and
    // they would otherwise happen twice.
    if (_scenesStack.back() == _runningScene) {
        _scenesStack.popBack();
    }
    while (_scenesStack.size() > level) {
        Scene* current = _scenesStack.back();
        if (current->isRunning()) {
            current->onExit();
        }
        current->cleanup();
        _scenesStack.popBack();
    }
    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::setNextScene() {
    if (_runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) {
            _runningScene->cleanup();
        }
        _runningScene->release();
    }
    _runningScene = _nextScene;
    if (_runningScene) {
        _runningScene->retain();
    }
    // Cleared before onEnter, so that a scene change requested from onEnter stays pending for the
    // next frame.
    _nextScene = nullptr;
    if (_runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---------------------------------------------------------------------------
// Sizes

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    return Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor) {
    _contentScaleFactor = scaleFactor;
}

float Director::getZEye() const {
    return _winSizeInPoints.height / 1.1547005f;
}

// ---------------------------------------------------------------------------
// Matrix stacks

void Director::initMatrixStack() {
    // Each stack starts with one identity matrix and the pop methods never remove the last entry,
    // which is what lets the other matrix methods call back() without a check.
    _modelViewMatrixStack.clear();
    _projectionMatrixStackList.clear();
    _textureMatrixStack.clear();
    _modelViewMatrixStack.push_back(Mat4::IDENTITY);
    _projectionMatrixStackList.push_back(std::vector<Mat4>{Mat4::IDENTITY});
    _textureMatrixStack.push_back(Mat4::IDENTITY);
}

namespace {

std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type, std::vector<Mat4>& modelView,
                            std::vector<std::vector<Mat4>>& projection, std::vector<Mat4>& texture) {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &modelView;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        // This type reaches only the first projection stack; the methods that take an index can
        // address others.
        return projection.empty() ? nullptr : &projection[0];
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &texture;
    }
    return nullptr;
}

} // namespace

void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    if (auto* stack =
            stackFor(type, _modelViewMatrixStack, _projectionMatrixStackList, _textureMatrixStack)) {
        const Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void Director::popMatrix(MATRIX_STACK_TYPE type) {
    // The bottom matrix stays: every stack always has a top.
    if (auto* stack =
            stackFor(type, _modelViewMatrixStack, _projectionMatrixStackList, _textureMatrixStack)) {
        if (stack->size() > 1) {
            stack->pop_back();
        }
    }
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    if (auto* stack =
            stackFor(type, _modelViewMatrixStack, _projectionMatrixStackList, _textureMatrixStack)) {
        stack->back() = Mat4::IDENTITY;
    }
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (auto* stack =
            stackFor(type, _modelViewMatrixStack, _projectionMatrixStackList, _textureMatrixStack)) {
        stack->back() = mat;
    }
}

// The reference points into the stack, so a later push, pop or load on it can change or invalidate
// it; copy the matrix to keep it.
const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStackList[0].back();
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.back();
    default:
        return _modelViewMatrixStack.back();
    }
}

void Director::pushProjectionMatrix(size_t index) {
    if (index < _projectionMatrixStackList.size()) {
        auto& stack = _projectionMatrixStackList[index];
        const Mat4 top = stack.back();
        stack.push_back(top);
    }
}

void Director::popProjectionMatrix(size_t index) {
    if (index < _projectionMatrixStackList.size() && _projectionMatrixStackList[index].size() > 1) {
        _projectionMatrixStackList[index].pop_back();
    }
}

void Director::loadProjectionMatrix(const Mat4& mat, size_t index) {
    if (index < _projectionMatrixStackList.size()) {
        _projectionMatrixStackList[index].back() = mat;
    }
}

const Mat4& Director::getProjectionMatrix(size_t index) const {
    // An index past the end reads the first stack, whereas push, pop and load ignore such an
    // index.
    return index < _projectionMatrixStackList.size() ? _projectionMatrixStackList[index].back()
                                                     : _projectionMatrixStackList[0].back();
}

} // namespace engine
