#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Mat4.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <cstdint>
#include <vector>

namespace engine {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

// The matrix stacks the director keeps for drawing.
enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// The process-wide conductor: owns the scheduler, the action manager, the
// event dispatcher and the renderer, keeps the scene stack and the matrix
// stacks, and runs one frame per mainLoop call.
class Director : public Ref {
public:
    // Projection kinds.
    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
    };

    // The director, created and initialised on first use.
    static Director* getInstance();

    ~Director() override;

    bool init();

    // One frame: scheduler tick, pending scene switch, running scene render.
    void mainLoop();
    void mainLoop(float dt);
    void drawScene();

    // Tears everything down (running scene exit and cleanup, timers, scenes)
    // and destroys the director; the next getInstance makes a new one.
    void purgeDirector();
    void reset();
    // Requests a purge at the start of the next mainLoop.
    void end() { _purgeDirectorInNextLoop = true; }

    // --- scenes ---------------------------------------------------------
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToSceneStackLevel(int level);
    // Applies a pending scene switch.
    void setNextScene();
    Scene* getRunningScene() const { return _runningScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }

    void startAnimation();
    void stopAnimation() { _invalid = true; }
    void pause();
    void resume();
    bool isPaused() const { return _paused; }

    // --- services -------------------------------------------------------
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }

    // --- timing ---------------------------------------------------------
    float getDeltaTime() const { return _deltaTime; }
    float getAnimationInterval() const { return _animationInterval; }
    unsigned int getTotalFrames() const { return _totalFrames; }

    // --- sizes ----------------------------------------------------------
    const Size& getWinSize() const { return _winSizeInPoints; }
    // The GL view reports its design resolution size here.
    void setWinSizeInPoints(const Size& size) { _winSizeInPoints = size; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    float getZEye() const;
    Projection getProjection() const { return _projection; }

    // --- matrix stacks --------------------------------------------------
    void pushMatrix(MATRIX_STACK_TYPE type);
    void popMatrix(MATRIX_STACK_TYPE type);
    void loadIdentityMatrix(MATRIX_STACK_TYPE type);
    void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat);
    // The top of the stack; any unknown type reads the model-view stack.
    const Mat4& getMatrix(MATRIX_STACK_TYPE type) const;
    void pushProjectionMatrix(size_t index);
    void popProjectionMatrix(size_t index);
    void loadProjectionMatrix(const Mat4& mat, size_t index);
    const Mat4& getProjectionMatrix(size_t index) const;
    size_t getProjectionMatrixStackSize() const { return _projectionMatrixStackList.size(); }
    void initMatrixStack();
    void resetMatrixStack() { initMatrixStack(); }

protected:
    Director();

private:
    float calculateDeltaTime();

    bool _purgeDirectorInNextLoop = false;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<std::vector<Mat4>> _projectionMatrixStackList;
    std::vector<Mat4> _textureMatrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    float _deltaTime = 0.0f;
    bool _deltaTimePassedByCaller = false;
    float _animationInterval = 1.0f / 60.0f;
    float _oldAnimationInterval = 1.0f / 60.0f;
    bool _paused = false;
    unsigned int _totalFrames = 0;
    bool _nextDeltaTimeZero = false;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _scenesStack;

    Projection _projection = Projection::_3D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Renderer* _renderer = nullptr;
    bool _invalid = false;
};

} // namespace engine
