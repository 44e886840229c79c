#include "engine/director/Director.h"

#include "engine/platform/Image.h"

#include "engine/actions/ActionManager.h"
#include "engine/director/Console.h"
#include "engine/director/DirectorStatsImage.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/renderer/ResetHooks.h"
#include "engine/events/EventCustom.h"
#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Value.h"
#include "engine/math/Vec4.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/DirectorEvents.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TransitionScene.h"
#include "engine/shell/Application.h"
#include "engine/shell/Device.h"
#include "engine/shell/GLView.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace engine {

const char* Director::EVENT_BEFORE_SET_NEXT_SCENE = kDirectorEventBeforeSetNextScene;
const char* Director::EVENT_AFTER_SET_NEXT_SCENE = kDirectorEventAfterSetNextScene;
const char* Director::EVENT_PROJECTION_CHANGED = kDirectorEventProjectionChanged;
const char* Director::EVENT_BEFORE_UPDATE = kDirectorEventBeforeUpdate;
const char* Director::EVENT_AFTER_UPDATE = kDirectorEventAfterUpdate;
const char* Director::EVENT_BEFORE_DRAW = kDirectorEventBeforeDraw;
const char* Director::EVENT_AFTER_VISIT = kDirectorEventAfterVisit;
const char* Director::EVENT_AFTER_DRAW = kDirectorEventAfterDraw;
const char* Director::EVENT_RESET = kDirectorEventReset;

const char* Director::STATS_TEXTURE_KEY = "/eng_fps_images";

namespace {

// Texture pixel-format codes the director sets as the default for images
// with alpha.
constexpr int kPixelFormatRGBA8888 = 2;
constexpr int kPixelFormatRGBA4444 = 8;
constexpr int kPixelFormatRGB5A1 = 9;

// Interval of the frame driver while the director is paused: 4 frames a second.
constexpr float kPausedAnimationInterval = 0.25f;

// The statistics labels cut their texture into cells of this size, the first
// showing a full stop and each next one the next character code.
constexpr int kStatsCellWidth = 12;
constexpr int kStatsCellHeight = 32;
constexpr int kStatsFirstChar = '.';

// The frames-per-second text changes once more than this many seconds of
// frames have accumulated.
constexpr float kStatsFpsInterval = 0.5f;

// 2 × tan 30°: from height / this, a 60° vertical field of view spans the window height.
constexpr float kZEyeDivisor = 1.1547005f;

// Main thread: the director that getInstance hands out (set before init runs,
// since objects made during init ask for it).
Director* s_sharedDirector = nullptr;
// Any thread: the same director once init has finished, until its destructor starts.
std::atomic<Director*> s_publishedDirector{nullptr};

// Code below the director that made it on first use (a node made before any
// director) now starts it through the services.
[[maybe_unused]] const bool s_starterRegistered = (setEngineStarter([] { Director::getInstance(); }), true);

// Draw counts last written into the statistics labels.
unsigned long s_prevDrawnBatches = 0;
unsigned long s_prevDrawnVertices = 0;
// Seconds per frame carried from one smoothing step to the next.
float s_prevSecondsPerFrame = 0.0f;

// ---------------------------------------------------------------------------
// Contact points with the texture and application classes.
//
// Each of these small functions is the director's only contact with a class
// that the engine does not contain yet. Until it does, they do nothing (and
// the statistics glyph texture cannot be made, so the statistics labels stay
// null and are not drawn, exactly as when the image fails to decode).

// Wiring point: Texture2D::setDefaultAlphaPixelFormat (static) with the code
// as a Texture2D::PixelFormat.
void setTextureDefaultAlphaPixelFormat(int pixelFormat) {
    Texture2D::setDefaultAlphaPixelFormat(static_cast<Texture2D::PixelFormat>(pixelFormat));
}

// Wiring point: Texture2D::getDefaultAlphaPixelFormat (static) as its code.
int getTextureDefaultAlphaPixelFormat() {
    return static_cast<int>(Texture2D::getDefaultAlphaPixelFormat());
}

void setPVRv2ImagesHavePremultipliedAlpha(bool premultiplied) {
    Image::setPVRImagesHavePremultipliedAlpha(premultiplied);
}

// The statistics glyph texture, decoded from the PNG built into the engine.
// Null when it cannot be decoded or the cache cannot make a texture of it.
Texture2D* createStatsTexture(TextureCache* textureCache) {
    if (!textureCache) return nullptr;
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    if (!image->initWithImageData(kDirectorStatsPng, static_cast<ssize_t>(kDirectorStatsPngSize))) {
        image->release();
        return nullptr;
    }
    Texture2D* texture = textureCache->addImage(image, Director::STATS_TEXTURE_KEY);
    image->release();
    return texture;
}

// The application object's setAnimationInterval (interval, reason), which
// rebuilds the frame driver with the new interval. Nothing while no
// application object exists.
void setApplicationAnimationInterval(float interval, SetIntervalReason reason) {
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(interval, reason);
    }
}

// ---------------------------------------------------------------------------

EventCustom* makeEvent(const char* name, void* userData) {
    auto* event = new (std::nothrow) EventCustom(name);
    if (event) {
        event->setUserData(userData);
    }
    return event;
}

template <class T> void releaseAndNull(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

// The director whose services are published. The services are plain function
// pointers, so they reach it through the one shared director rather than a
// capture; they are withdrawn before it goes (see the destructor), so a
// service called while they stand always finds it.
Director& publisher() {
    assert(s_sharedDirector && "engine services used with no director");
    return *s_sharedDirector;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

Director* Director::getInstance() {
    if (!s_sharedDirector) {
        s_sharedDirector = new (std::nothrow) Director();
        if (s_sharedDirector) {
            s_sharedDirector->init();
            s_publishedDirector.store(s_sharedDirector, std::memory_order_release);
            publishEngineScheduler(s_sharedDirector->getScheduler());
        }
    }
    return s_sharedDirector;
}

Director* Director::getInstanceIfExists() {
    return s_publishedDirector.load(std::memory_order_acquire);
}

Director::Director() = default;

bool Director::init() {
    Configuration* conf = Configuration::getInstance();
    if (conf) {
        int fps = conf->getValue("engine.fps", Value(60)).asInt();
        // A rate of 0 or less has no interval: keep the usual 60.
        if (fps <= 0) {
            fps = 60;
        }
        _animationInterval = _oldAnimationInterval = static_cast<float>(1.0 / fps);

        _displayStats = conf->getValue("engine.display_fps", Value(false)).asBool();

        const std::string projection = conf->getValue("engine.gl.projection", Value("3d")).asString();
        if (projection == "3d") {
            _projection = Projection::_3D;
        } else if (projection == "2d") {
            _projection = Projection::_2D;
        } else if (projection == "custom") {
            _projection = Projection::CUSTOM;
        }

        const std::string pixelFormat =
            conf->getValue("engine.texture.pixel_format_for_png", Value("rgba8888")).asString();
        if (pixelFormat == "rgba8888") {
            setTextureDefaultAlphaPixelFormat(kPixelFormatRGBA8888);
        } else if (pixelFormat == "rgba4444") {
            setTextureDefaultAlphaPixelFormat(kPixelFormatRGBA4444);
        } else if (pixelFormat == "rgba5551") {
            setTextureDefaultAlphaPixelFormat(kPixelFormatRGB5A1);
        }

        setPVRv2ImagesHavePremultipliedAlpha(
            conf->getValue("engine.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
    } else {
        _animationInterval = _oldAnimationInterval = static_cast<float>(1.0 / 60);
    }

    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(15);
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _totalFrames = 0;
    _frames = 0;
    _secondsPerFrame = 1.0f;
    _FPSLabel = nullptr;
    _drawnBatchesLabel = nullptr;
    _drawnVerticesLabel = nullptr;
    _lastUpdate = std::chrono::steady_clock::now();
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _invalid = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _defaultFBO = nullptr;
    _contentScaleFactor = 1.0f;

    _console = new (std::nothrow) Console();
    setLogConsole(_console);
    _scheduler = new (std::nothrow) Scheduler();
    _actionManager = new (std::nothrow) ActionManager();
    if (_scheduler && _actionManager) {
        _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    }

    _eventDispatcher = new (std::nothrow) EventDispatcher();
    _beforeSetNextScene = makeEvent(EVENT_BEFORE_SET_NEXT_SCENE, this);
    _afterSetNextScene = makeEvent(EVENT_AFTER_SET_NEXT_SCENE, this);
    _eventAfterDraw = makeEvent(EVENT_AFTER_DRAW, this);
    _eventBeforeDraw = makeEvent(EVENT_BEFORE_DRAW, this);
    _eventAfterVisit = makeEvent(EVENT_AFTER_VISIT, this);
    _eventBeforeUpdate = makeEvent(EVENT_BEFORE_UPDATE, this);
    _eventAfterUpdate = makeEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = makeEvent(EVENT_PROJECTION_CHANGED, this);
    _eventResetDirector = makeEvent(EVENT_RESET, nullptr);

    _textureCache = new (std::nothrow) TextureCache();
    initMatrixStack();
    _renderer = new (std::nothrow) Renderer();
    RenderState::initialize();
    publishServices();
    return true;
}

void Director::publishServices() {
    EngineServices published;
    published.renderer = _renderer;
    published.textureCache = _textureCache;
    published.eventDispatcher = _eventDispatcher;
    published.glView = _openGLView;
    published.scheduler = _scheduler;
    published.actionManager = _actionManager;
    published.contentScale = _contentScaleFactor;
    published.matrixStack = &_matrixStack;
    published.runningScene = _runningScene;
    published.winSize = _winSizeInPoints;
    published.frameTime = static_cast<float>(_totalFrames) * _animationInterval;
    published.animationInterval = _animationInterval;
    published.projection = _projection;
    published.zEye = getZEye();
    published.convertToGL = [](const Vec2& point) { return publisher().convertToGL(point); };
    published.visibleRect = [] {
        Director& director = publisher();
        return Rect(director.getVisibleOrigin(), director.getVisibleSize());
    };
    published.addEventListenerWithFixedPriority = [](EventListener* listener, int fixedPriority) {
        publisher().getEventDispatcher()->addEventListenerWithFixedPriority(listener, fixedPriority);
    };
    published.removeEventListener = [](EventListener* listener) {
        publisher().getEventDispatcher()->removeEventListener(listener);
    };
    published.setAccelerometerEnabled = &Device::setAccelerometerEnabled;
    published.setAccelerometerInterval = &Device::setAccelerometerInterval;
    published.pushScene = [](Scene* scene) { publisher().pushScene(scene); };
    published.replaceScene = [](Scene* scene) { publisher().replaceScene(scene); };
    published.popScene = [] { publisher().popScene(); };
    published.popToSceneStackLevel = [](int level) { publisher().popToSceneStackLevel(level); };
    published.sceneCount = [] { return publisher().getSceneCount(); };
    published.pause = [] { publisher().pause(); };
    published.resume = [] { publisher().resume(); };
    published.isPaused = [] { return publisher().isPaused(); };
    published.drawScene = [] { publisher().drawScene(); };
    publishEngineServices(&published);
}

Director::~Director() {
    // From here on no other thread may pick this director or its scheduler up.
    s_publishedDirector.store(nullptr, std::memory_order_release);
    if (s_sharedDirector == this) publishEngineScheduler(nullptr);

    releaseAndNull(_FPSLabel);
    releaseAndNull(_drawnVerticesLabel);
    releaseAndNull(_drawnBatchesLabel);
    releaseAndNull(_runningScene);
    publishServices();
    releaseAndNull(_scheduler);
    releaseAndNull(_actionManager);
    publishServices();
    // Released rather than deleted: the frame buffer is shared through its own
    // default pointer, which its destructor clears.
    releaseAndNull(_defaultFBO);

    releaseAndNull(_beforeSetNextScene);
    releaseAndNull(_afterSetNextScene);
    releaseAndNull(_eventBeforeUpdate);
    releaseAndNull(_eventAfterUpdate);
    releaseAndNull(_eventAfterDraw);
    releaseAndNull(_eventBeforeDraw);
    releaseAndNull(_eventAfterVisit);
    releaseAndNull(_eventProjectionChanged);
    releaseAndNull(_eventResetDirector);

    delete _renderer;
    _renderer = nullptr;
    publishServices();

    // No log line may reach the console once it is being deleted.
    clearLogConsole(_console);
    delete _console;
    _console = nullptr;

    releaseAndNull(_eventDispatcher);
    publishServices();
    // Only left when the director is destroyed without a reset.
    if (_textureCache) {
        _textureCache->waitForQuit();
        releaseAndNull(_textureCache);
    }
    publishEngineServices(nullptr);

    Configuration::destroyInstance();
    ObjectFactory::destroyInstance();

    if (s_sharedDirector == this) {
        s_sharedDirector = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Frame

void Director::mainLoop() {
    if (_purgeDirectorInNextLoop) {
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

void Director::calculateDeltaTime() {
    if (_nextDeltaTimeZero) {
        _deltaTime = 0.0f;
        _nextDeltaTimeZero = false;
        return;
    }
    if (!_deltaTimePassedByCaller) {
        const auto now = std::chrono::steady_clock::now();
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - _lastUpdate).count();
        // Whole microseconds only.
        _deltaTime = static_cast<float>(nanoseconds / 1000) / 1000000.0f;
        _lastUpdate = now;
    }
    // NaN also becomes 0 here.
    if (!(_deltaTime > 0.0f)) {
        _deltaTime = 0.0f;
    }
}

void Director::drawScene() {
    calculateDeltaTime();

    if (_openGLView) {
        _openGLView->pollEvents();
    }

    if (!_paused) {
        if (_eventDispatcher) {
            _eventDispatcher->dispatchEvent(_eventBeforeUpdate);
        }
        if (_scheduler) {
            _scheduler->update(_deltaTime);
        }
        if (_eventDispatcher) {
            _eventDispatcher->dispatchEvent(_eventAfterUpdate);
        }
    }

    // A hidden running scene draws nothing: the frame's updates, events,
    // physics and scene switches run as in any other, but no pass is drawn,
    // nothing is drawn after the visit, the buffers are not cleared and
    // nothing is presented, so the view keeps the last frame drawn. A scene
    // that takes over in this frame is drawn.
    const bool drawn = !_runningScene || _runningScene->isVisible() || _nextScene;
    if (_renderer && drawn) {
        _renderer->clear();
    }
    experimental::FrameBuffer::clearAllFBOs();

    if (_eventDispatcher) {
        _eventDispatcher->dispatchEvent(_eventBeforeDraw);
    }

    if (_nextScene) {
        setNextScene();
    }

    pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    if (_runningScene) {
        _runningScene->stepPhysicsAndNavigation(_deltaTime);
        if (_renderer) {
            _renderer->clearDrawStats();
        }
        if (_openGLView && drawn) {
            _openGLView->renderScene(_runningScene, _renderer);
        }
        // Its listeners add drawing to the frame's queue: in a frame that
        // renders nothing, that drawing would wait past the lives of what it
        // draws, into the next frame that renders.
        if (_eventDispatcher && drawn) {
            _eventDispatcher->dispatchEvent(_eventAfterVisit);
        }
    }

    // A frame of no time (the first after a start or a resume) has no rate:
    // the last one stands.
    if (_deltaTime > 0.0f) {
        _frameRate = 1.0f / _deltaTime;
    }

    if (_displayStats && drawn) {
        showStats();
    }

    if (_renderer && drawn) {
        _renderer->render();
    }

    if (_eventDispatcher) {
        _eventDispatcher->dispatchEvent(_eventAfterDraw);
    }

    popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);

    _totalFrames++;
    publishServices();

    if (_openGLView && drawn) {
        _openGLView->swapBuffers();
    }

    if (_displayStats) {
        calculateMPF();
    }
}

void Director::startAnimation(SetIntervalReason reason) {
    _lastUpdate = std::chrono::steady_clock::now();
    _invalid = false;
    _engineThreadId = std::this_thread::get_id();
    setApplicationAnimationInterval(_animationInterval, reason);
    _nextDeltaTimeZero = true;
}

void Director::setAnimationInterval(float interval, SetIntervalReason reason) {
    _animationInterval = interval;
    publishServices();
    if (!_invalid) {
        stopAnimation();
        startAnimation(reason);
    }
}

void Director::pause() {
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval, SetIntervalReason::BY_DIRECTOR_PAUSE);
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval, SetIntervalReason::BY_ENGINE);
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
    _nextScene = nullptr;
    publishServices();

    if (_eventDispatcher) {
        _eventDispatcher->dispatchEvent(_eventResetDirector);
    }

    if (_scheduler) {
        _scheduler->unscheduleAll();
        // Work queued for the next frame that will not come: a function that
        // holds a node keeps it, and through the node this scheduler, alive.
        _scheduler->removeAllFunctionsToBePerformed();
    }
    // An action entry holds its node and the node holds the manager: drop
    // every action so that scenes left on the stack are not kept alive.
    if (_actionManager) {
        _actionManager->removeAllActions();
    }

    if (_eventDispatcher) {
        _eventDispatcher->removeAllEventListeners();
    }

    _scenesStack.clear();

    stopAnimation();

    releaseAndNull(_FPSLabel);
    releaseAndNull(_drawnBatchesLabel);
    releaseAndNull(_drawnVerticesLabel);

    runDirectorResetHooks();
    DrawPrimitives::free();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    GLProgramStateCache::destroyInstance();
    FileUtils::destroyInstance();
    TaskPool::destroyInstance();
    UserDefault::destroyInstance();
    // Also rebuilds this director's matrix stacks.
    GLStateCache::invalidateStateCache();
    RenderState::finalize();

    if (_textureCache) {
        _textureCache->waitForQuit();
        releaseAndNull(_textureCache);
    }
    // Withdraws the texture cache; the rest lives until the destructor.
    publishServices();
}

void Director::purgeDirector() {
    reset();
    if (_openGLView) {
        // end releases the view: that is the director's reference.
        GLView* view = _openGLView;
        _openGLView = nullptr;
        publishServices();
        view->end();
    }
    release();
}

void Director::setOpenGLView(GLView* openGLView) {
    if (openGLView == _openGLView) {
        return;
    }

    if (Configuration* conf = Configuration::getInstance()) {
        conf->gatherGPUInfo();
    }

    if (openGLView) {
        openGLView->retain();
    }
    if (_openGLView) {
        _openGLView->release();
    }
    _openGLView = openGLView;
    if (!_openGLView) {
        publishServices();
        return;
    }

    _winSizeInPoints = _openGLView->getDesignResolutionSize();
    publishServices();
    _isStatusLabelUpdated = true;

    setGLDefaultValues();

    if (_renderer) {
        _renderer->initGLView();
    }
    if (_eventDispatcher) {
        _eventDispatcher->setEnabled(true);
    }

    // One reference however many views come and go.
    experimental::FrameBuffer* fbo = experimental::FrameBuffer::getOrCreateDefaultFBO(_openGLView);
    if (fbo != _defaultFBO) {
        if (fbo) {
            fbo->retain();
        }
        if (_defaultFBO) {
            _defaultFBO->release();
        }
        _defaultFBO = fbo;
    }
}

// ---------------------------------------------------------------------------
// Scenes

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        return;
    }
    pushScene(scene);
    startAnimation(SetIntervalReason::BY_ENGINE);
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        return;
    }
    _sendCleanupToScene = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        return;
    }
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    if (_nextScene) {
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }

    _sendCleanupToScene = true;
    if (_scenesStack.empty()) {
        _scenesStack.pushBack(scene);
    } else {
        _scenesStack.replace(_scenesStack.size() - 1, scene);
    }
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        return;
    }
    _scenesStack.popBack();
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
    if (level < 0 || level >= _scenesStack.size()) {
        return;
    }

    // The running scene gets its exit calls at the switch.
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
    if (_eventDispatcher) {
        _eventDispatcher->dispatchEvent(_beforeSetNextScene);
    }

    const bool runningIsTransition = dynamic_cast<TransitionScene*>(_runningScene) != nullptr;
    const bool newIsTransition = dynamic_cast<TransitionScene*>(_nextScene) != nullptr;

    // A transition drives the exit and enter calls of the scenes it joins.
    if (!newIsTransition && _runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) {
            _runningScene->cleanup();
        }
    }

    if (_runningScene) {
        _runningScene->release();
    }
    _runningScene = _nextScene;
    publishServices();
    if (_runningScene) {
        _runningScene->retain();
    }
    _nextScene = nullptr;

    if (!runningIsTransition && _runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }

    if (_eventDispatcher) {
        _eventDispatcher->dispatchEvent(_afterSetNextScene);
    }
}

// ---------------------------------------------------------------------------
// Projection and GL state

void Director::setProjection(Projection projection) {
    const Size size = _winSizeInPoints;
    if (size.width == 0.0f || size.height == 0.0f) {
        return;
    }

    if (_openGLView) {
        _openGLView->setViewPortInPoints(0.0f, 0.0f, size.width, size.height);
    }

    switch (projection) {
    case Projection::_3D: {
        const float zeye = getZEye();
        Mat4 perspective;
        Mat4::createPerspective(60.0f, size.width / size.height, 10.0f, zeye + size.height / 2.0f,
                                &perspective);
        Mat4 lookAt;
        const Vec3 eye(size.width / 2.0f, size.height / 2.0f, zeye);
        const Vec3 center(size.width / 2.0f, size.height / 2.0f, 0.0f);
        const Vec3 up(0.0f, 1.0f, 0.0f);
        Mat4::createLookAt(eye, center, up, &lookAt);
        loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, perspective * lookAt);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    case Projection::_2D: {
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1024.0f, 1024.0f,
                                          &orthographic);
        loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthographic);
        loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        break;
    }
    default:
        // Custom: whoever chose it loads the matrices.
        break;
    }

    _projection = projection;
    publishServices();

    if (_eventDispatcher) {
        _eventDispatcher->dispatchEvent(_eventProjectionChanged);
    }
}

void Director::setGLDefaultValues() {
    GLStateCache::setBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (_renderer) {
        _renderer->setDepthTest(false);
    }
    setProjection(_projection);
}

float Director::getZEye() const {
    return _winSizeInPoints.height / kZEyeDivisor;
}

// ---------------------------------------------------------------------------
// Sizes and coordinates

Size Director::getWinSizeInPixels() const {
    return Size(_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const {
    return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO;
}

Vec2 Director::getVisibleOrigin() const {
    return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
}

void Director::setContentScaleFactor(float scaleFactor) {
    // Pixels per point must be a positive number: the labels divide by it.
    if (!(scaleFactor > 0.0f) || std::isinf(scaleFactor)) {
        return;
    }
    if (scaleFactor != _contentScaleFactor) {
        _contentScaleFactor = scaleFactor;
        _isStatusLabelUpdated = true;
        publishServices();
    }
}

Vec2 Director::convertToGL(const Vec2& point) {
    // Without a view there is no design size to map from.
    if (!_openGLView) {
        return point;
    }
    const Size& glSize = _openGLView->getDesignResolutionSize();
    if (glSize.width == 0.0f || glSize.height == 0.0f) {
        return point;
    }

    const Mat4 transform = getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) *
                           getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Clip depth of the plane z = 0.
    const float zClip = transform.m[14] / transform.m[15];

    const Vec4 clipCoord(2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip,
                         1.0f);
    Vec4 glCoord;
    transform.getInversed().transformVector(clipCoord, &glCoord);
    const float factor = 1.0f / glCoord.w;
    return Vec2(glCoord.x * factor, glCoord.y * factor);
}

// ---------------------------------------------------------------------------
// Statistics

void Director::showStats() {
    if (_isStatusLabelUpdated) {
        createStatsLabel();
        _isStatusLabelUpdated = false;
    }

    ++_frames;
    _accumDt += _deltaTime;

    if (!(_FPSLabel && _drawnBatchesLabel && _drawnVerticesLabel)) {
        return;
    }

    char buffer[30];
    if (_accumDt > kStatsFpsInterval) {
        std::snprintf(buffer, sizeof(buffer), "%.1f / %.3f", _frames / _accumDt, _secondsPerFrame);
        _FPSLabel->setString(buffer);
        _accumDt = 0.0f;
        _frames = 0;
    }

    const unsigned long currentCalls =
        _renderer ? static_cast<unsigned long>(_renderer->getDrawnBatches()) : 0;
    const unsigned long currentVerts =
        _renderer ? static_cast<unsigned long>(_renderer->getDrawnVertices()) : 0;
    if (currentCalls != s_prevDrawnBatches) {
        std::snprintf(buffer, sizeof(buffer), "GL calls:%6lu", currentCalls);
        _drawnBatchesLabel->setString(buffer);
        s_prevDrawnBatches = currentCalls;
    }
    if (currentVerts != s_prevDrawnVertices) {
        std::snprintf(buffer, sizeof(buffer), "GL verts:%6lu", currentVerts);
        _drawnVerticesLabel->setString(buffer);
        s_prevDrawnVertices = currentVerts;
    }

    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::calculateMPF() {
    _secondsPerFrame = _deltaTime * 0.1f + s_prevSecondsPerFrame * 0.9f;
    s_prevSecondsPerFrame = _secondsPerFrame;
}

void Director::createStatsLabel() {
    std::string fpsString = "00.0";
    std::string drawBatchString = "000";
    std::string drawVerticesString = "00000";

    if (_FPSLabel || _drawnBatchesLabel || _drawnVerticesLabel) {
        if (_FPSLabel) {
            fpsString = _FPSLabel->getString();
        }
        if (_drawnBatchesLabel) {
            drawBatchString = _drawnBatchesLabel->getString();
        }
        if (_drawnVerticesLabel) {
            drawVerticesString = _drawnVerticesLabel->getString();
        }
        releaseAndNull(_FPSLabel);
        releaseAndNull(_drawnBatchesLabel);
        releaseAndNull(_drawnVerticesLabel);
        if (_textureCache) {
            _textureCache->removeTextureForKey(STATS_TEXTURE_KEY);
        }
        FileUtils::getInstance()->purgeCachedEntries();
    } else {
        // New labels show the initial texts: the counts they show are 0.
        s_prevDrawnBatches = 0;
        s_prevDrawnVertices = 0;
    }

    const int savedPixelFormat = getTextureDefaultAlphaPixelFormat();
    setTextureDefaultAlphaPixelFormat(kPixelFormatRGBA4444);

    Texture2D* texture = createStatsTexture(_textureCache);
    if (!texture) {
        setTextureDefaultAlphaPixelFormat(savedPixelFormat);
        return;
    }

    const float scale = 1.0f / _contentScaleFactor;
    LabelAtlas** labels[] = {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel};
    const std::string* texts[] = {&fpsString, &drawBatchString, &drawVerticesString};
    for (int i = 0; i < 3; ++i) {
        LabelAtlas* label = LabelAtlas::create();
        if (!label) {
            continue;
        }
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(*texts[i], texture, kStatsCellWidth, kStatsCellHeight, kStatsFirstChar);
        label->setScale(scale);
        *labels[i] = label;
    }

    setTextureDefaultAlphaPixelFormat(savedPixelFormat);

    const int spacing = static_cast<int>(22.0f / _contentScaleFactor);
    const Vec2 origin = getVisibleOrigin();
    if (_drawnVerticesLabel) {
        _drawnVerticesLabel->setPosition(Vec2(0.0f, static_cast<float>(spacing * 2)) + origin);
    }
    if (_drawnBatchesLabel) {
        _drawnBatchesLabel->setPosition(Vec2(0.0f, static_cast<float>(spacing)) + origin);
    }
    if (_FPSLabel) {
        _FPSLabel->setPosition(Vec2(0.0f, 0.0f) + origin);
    }
}

// ---------------------------------------------------------------------------
// Matrix stacks

void Director::initMatrixStack() {
    _matrixStack.init();
}

void Director::pushMatrix(MATRIX_STACK_TYPE type) {
    _matrixStack.push(type);
}

void Director::pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    _matrixStack.push(type, mat);
}

void Director::popMatrix(MATRIX_STACK_TYPE type) {
    _matrixStack.pop(type);
}

void Director::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    _matrixStack.loadIdentity(type);
}

void Director::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    _matrixStack.load(type, mat);
}

const Mat4& Director::getMatrix(MATRIX_STACK_TYPE type) const {
    return _matrixStack.get(type);
}

void Director::pushProjectionMatrix(size_t index) {
    _matrixStack.pushProjection(index);
}

void Director::popProjectionMatrix(size_t index) {
    _matrixStack.popProjection(index);
}

void Director::loadProjectionMatrix(const Mat4& mat, size_t index) {
    _matrixStack.loadProjection(mat, index);
}

const Mat4& Director::getProjectionMatrix(size_t index) const {
    return _matrixStack.getProjection(index);
}

} // namespace engine
