#pragma once

// The director and shell's row, the top of the core: it owns the renderer's
// and the scene graph's services, publishes them (EngineServices.h) and
// registers what those rows call above them.
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace engine {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

namespace experimental {
class FrameBuffer;
}

// Who changed the animation interval; passed on to the application object,
// which rebuilds its frame driver with the new interval.
enum class SetIntervalReason : uint8_t {
    BY_GAME = 0,
    BY_ENGINE = 1,
    BY_DIRECTOR_PAUSE = 4,
};

// The process-wide conductor. It owns the scheduler, the action manager, the
// event dispatcher, the renderer, the texture cache and the debug console;
// keeps the running scene and the scene stack, the projection and the matrix
// stacks; and runs one frame per mainLoop call: time step, scheduler tick,
// scene switch, scene rendering, statistics, buffer swap, pool clear.
//
// Main thread only, except getInstanceIfExists and getConsole, which any
// thread may call (see there).
class Director : public Ref {
public:
    // Projection kinds; the services' type, so that the scene graph's
    // cameras read the projection without this header.
    using Projection = ProjectionKind;

    // Names of the engine events dispatched through the director's event dispatcher.
    static const char* EVENT_BEFORE_SET_NEXT_SCENE;
    static const char* EVENT_AFTER_SET_NEXT_SCENE;
    static const char* EVENT_PROJECTION_CHANGED;
    static const char* EVENT_BEFORE_UPDATE;
    static const char* EVENT_AFTER_UPDATE;
    static const char* EVENT_BEFORE_DRAW;
    static const char* EVENT_AFTER_VISIT;
    static const char* EVENT_AFTER_DRAW;
    static const char* EVENT_RESET;

    // The texture-cache key of the statistics glyph image.
    static const char* STATS_TEXTURE_KEY;

    // The director, created and initialised on first use. Main thread only.
    static Director* getInstance();

    // The director when one exists and has finished its initialisation, or
    // null; never creates one. Any thread may call it: this is how code off
    // the main thread (the log function) reaches the console without
    // creating a director there.
    static Director* getInstanceIfExists();

    ~Director() override;

    bool init();

    // --- frame ----------------------------------------------------------
    // One frame, then the current autorelease pool is cleared. A pending end
    // purges the director instead; a stopped animation draws nothing.
    void mainLoop();
    // The same with the seconds since the previous frame; from then on every
    // delta time comes from the caller.
    void mainLoop(float dt);
    // One frame without the pool clear.
    void drawScene();
    void calculateDeltaTime();

    virtual void startAnimation(SetIntervalReason reason);
    void startAnimation() { startAnimation(SetIntervalReason::BY_ENGINE); }
    void stopAnimation() { _invalid = true; }
    virtual void setAnimationInterval(float interval, SetIntervalReason reason);
    void setAnimationInterval(float interval) { setAnimationInterval(interval, SetIntervalReason::BY_GAME); }

    // Pausing stops updates (the scene is still drawn, 4 times a second).
    void pause();
    void resume();

    // Requests the purge at the start of the next mainLoop.
    void end() { _purgeDirectorInNextLoop = true; }
    // Tears down scenes, callbacks, listeners, caches and singletons.
    void reset();
    // reset, ends the GL view and destroys the director; the next
    // getInstance makes a new one.
    void purgeDirector();

    void setOpenGLView(GLView* openGLView);
    GLView* getOpenGLView() const { return _openGLView; }

    // --- scenes ---------------------------------------------------------
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToSceneStackLevel(int level);
    // The scene switch, run by the frame when a next scene is pending.
    void setNextScene();
    Scene* getRunningScene() const { return _runningScene; }
    // The number of scenes on the stack.
    size_t getSceneCount() const { return _scenesStack.size(); }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    // --- services -------------------------------------------------------
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    // Set before the director is published and kept until its destruction,
    // so any thread holding a director from getInstanceIfExists may read it.
    Console* getConsole() const { return _console; }

    // --- timing and statistics -----------------------------------------
    float getDeltaTime() const { return _deltaTime; }
    float getAnimationInterval() const { return _animationInterval; }
    bool isPaused() const { return _paused; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }

    // --- projection and GL state ---------------------------------------
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    void setGLDefaultValues();
    float getZEye() const;

    // --- sizes and coordinates -----------------------------------------
    const Size& getWinSize() const { return _winSizeInPoints; }
    // The window size in points; the GL view reports its design resolution here.
    void setWinSizeInPoints(const Size& size) {
        _winSizeInPoints = size;
        publishServices();
    }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    // A point of the view (design units, origin top-left) in GL coordinates
    // (origin bottom-left), through the current projection and model-view.
    Vec2 convertToGL(const Vec2& point);

    // --- matrix stacks --------------------------------------------------
    void pushMatrix(MATRIX_STACK_TYPE type);
    // Pushes mat as the new top: a push and a load in one.
    void pushMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    // The top of the stack; any unknown type reads the model-view stack.
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    void pushProjectionMatrix(size_t index);
    void popProjectionMatrix(size_t index);
    void loadProjectionMatrix(const Mat4& mat, size_t index);
    const Mat4& getProjectionMatrix(size_t index) const;
    size_t getProjectionMatrixStackSize() const { return _matrixStack.getProjectionStackSize(); }
    void initMatrixStack();
    void resetMatrixStack() { initMatrixStack(); }

protected:
    Director();

    // The on-screen statistics: frames per second, draw calls, vertices.
    void showStats();
    void calculateMPF();
    void createStatsLabel();

private:
    // The GL view writes the window size, the label flag and the projection
    // directly when its design resolution changes.
    friend class GLView;

    bool _purgeDirectorInNextLoop = false;

    // Publishes the services as they are now (engine/shell/EngineServices.h).
    void publishServices();

    MatrixStack _matrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventBeforeDraw = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventResetDirector = nullptr;
    EventCustom* _beforeSetNextScene = nullptr;
    EventCustom* _afterSetNextScene = nullptr;

    float _deltaTime = 0.0f;
    bool _deltaTimePassedByCaller = false;

    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 0.0f;
    float _oldAnimationInterval = 0.0f;

    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;

    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;

    bool _paused = false;
    unsigned int _totalFrames = 0;
    unsigned int _frames = 0;
    float _secondsPerFrame = 1.0f;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;

    std::chrono::steady_clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::_3D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;

    Renderer* _renderer = nullptr;
    experimental::FrameBuffer* _defaultFBO = nullptr;
    Console* _console = nullptr;

    bool _isStatusLabelUpdated = true;
    std::thread::id _engineThreadId;
    bool _invalid = true;
};

} // namespace engine
