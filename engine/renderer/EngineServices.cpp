/*
 * Holds one process-wide copy of the director's services, which publishing replaces or resets and
 * services() reads; startedEngineServices first runs the registered starter when nothing is
 * published.
 */
#include "engine/renderer/EngineServices.h"

#include <cassert>

namespace engine {

namespace {

// Engine thread only, like the services themselves.
EngineServices s_services;
bool s_published = false;
void (*s_starter)() = nullptr;

} // namespace

void publishEngineServices(const EngineServices* services) {
    // A copy by value: a later change to the caller's set shows only after another publish.
    s_services = services ? *services : EngineServices();
    s_published = services != nullptr;
}

bool hasEngineServices() {
    return s_published;
}

const EngineServices& services() {
    assert(s_published && "engine services read while no director has published them");
    return s_services;
}

void setEngineStarter(void (*start)()) {
    s_starter = start;
}

const EngineServices& startedEngineServices() {
    if (!s_published && s_starter) {
        s_starter();
    }
    return services();
}

} // namespace engine
