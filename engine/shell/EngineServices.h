#pragma once

// Depends on the foundation row only (math): the services are named by forward
// declaration, so any row above the director and shell may include this.
#include "engine/math/Geometry.h"

namespace engine {

class ActionManager;
class EventDispatcher;
class GLView;
class MatrixStack;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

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
};

// Director only: publishes a copy of services; null withdraws them.
void publishEngineServices(const EngineServices* services);

// Engine thread: whether a director has published its services. Only code
// that is documented to work without a director asks this.
bool hasEngineServices();

// Engine thread: the published services. Reading them while none are
// published (before the director's init, after its destructor) is a
// programming error: debug builds assert.
const EngineServices& services();

} // namespace engine
