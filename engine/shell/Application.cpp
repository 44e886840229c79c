/*
 * Keeps the pointer to the one application object, set by its constructor, and tears down the
 * script engine and autorelease pools when that object goes.
 */
#include "engine/shell/Application.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/ScriptSupport.h"

namespace engine {

namespace {

Application* s_sharedApplication = nullptr;

} // namespace

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

Application::Application() {
    s_sharedApplication = this;
}

Application::~Application() {
    // If a second application was constructed since, the pointer is already its own and must
    // survive this one's end.
    if (s_sharedApplication == this) {
        s_sharedApplication = nullptr;
    }
}

Application* Application::getInstance() {
    return s_sharedApplication;
}

Application* Application::sharedApplication() {
    return s_sharedApplication;
}

void Application::setAnimationInterval(float interval, SetIntervalReason reason) {
    (void)reason;
    setAnimationInterval(interval);
}

void Application::applicationScreenSizeChanged(int newWidth, int newHeight) {
    (void)newWidth;
    (void)newHeight;
}

} // namespace engine
