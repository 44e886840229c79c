#pragma once

// Depends on the foundation row only (math): the services are named by forward
// declaration. It lives in the renderer's row, the lowest that reads it, so
// the renderer, the scene graph and everything above may include it; the
// director, three rows up, publishes it.
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <cstddef>

namespace engine {

class ActionManager;
class EventDispatcher;
class EventListener;
class GLView;
class MatrixStack;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

// The director's projection kinds; Director::Projection names the same type.
enum class ProjectionKind {
    _2D = 0,
    _3D = 1,
    CUSTOM = 2,
};

// The services the director owns, as plain non-owning pointers, so that code
// is handed what it needs instead of asking the director for it. The director
// publishes them from its init and keeps them current while they change (the
// view, the content scale, the running scene, the window size); its reset
// withdraws the texture cache it releases, and its destructor withdraws each
// service as it goes and then the whole set, on the pattern of the engine
// thread's scheduler (engine/foundation/EngineThread.h).
//
// While the set is published, the renderer, texture cache, dispatcher,
// scheduler, action manager and matrix stack are not null; the view is null
// until one is set (drawing off-screen needs none) and the running scene until
// the first scene runs.
struct EngineServices {
    Renderer* renderer = nullptr;
    TextureCache* textureCache = nullptr;
    EventDispatcher* eventDispatcher = nullptr;
    GLView* glView = nullptr;
    Scheduler* scheduler = nullptr;
    ActionManager* actionManager = nullptr;
    float contentScale = 1.0f;
    // The frame loop's state that drawing reads.
    MatrixStack* matrixStack = nullptr;
    Scene* runningScene = nullptr;
    Size winSize;
    // The frames drawn times the animation interval: the programs' time.
    float frameTime = 0.0f;
    float animationInterval = 0.0f;
    // What the default camera fits itself to.
    ProjectionKind projection = ProjectionKind::_3D;
    float zEye = 0.0f;

    // What the renderer's and the scene graph's rows reach above them, as
    // functions the director publishes with the rest (never null while the
    // set is published): the view's point in GL coordinates, the visible part
    // of the design resolution, listeners on the director's dispatcher for
    // the renderer's row below the dispatcher, and the device's accelerometer.
    Vec2 (*convertToGL)(const Vec2& viewPoint) = nullptr;
    Rect (*visibleRect)() = nullptr;
    void (*addEventListenerWithFixedPriority)(EventListener* listener, int fixedPriority) = nullptr;
    void (*removeEventListener)(EventListener* listener) = nullptr;
    void (*setAccelerometerEnabled)(bool enabled) = nullptr;
    void (*setAccelerometerInterval)(float interval) = nullptr;

    // The director's scene stack and frame loop, for code above the director
    // that changes scenes (the game's screens and levels): each does what the
    // director's call of the same name does, on the director that published
    // the set. Never null while the set is published.
    void (*pushScene)(Scene* scene) = nullptr;
    void (*replaceScene)(Scene* scene) = nullptr;
    void (*popScene)() = nullptr;
    void (*popToSceneStackLevel)(int level) = nullptr;
    size_t (*sceneCount)() = nullptr;
    void (*pause)() = nullptr;
    void (*resume)() = nullptr;
    bool (*isPaused)() = nullptr;
    void (*drawScene)() = nullptr;
};

// Director only: publishes a copy of services; null withdraws them.
void publishEngineServices(const EngineServices* services);

// Engine thread: whether a director has published its services. Only code
// that is documented to work without a director asks this.
bool hasEngineServices();

// Director only: how to bring the engine up for code that made its director
// on first use (a node made before any director, as the director's lazy
// getInstance did). Registered once by the director's code.
void setEngineStarter(void (*start)());

// Engine thread: the published services, after starting the engine through
// the registered starter when none are published yet. Debug builds assert
// that a starter was registered and published them.
const EngineServices& startedEngineServices();

// Engine thread: the published services. Reading them while none are
// published (before the director's init, after its destructor) is a
// programming error: debug builds assert.
const EngineServices& services();

} // namespace engine
