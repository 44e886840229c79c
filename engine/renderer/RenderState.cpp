#include "engine/renderer/RenderState.h"

namespace engine {

namespace {

// The default block has no contents yet; only its existence is tracked.
bool s_defaultStateCreated = false;

} // namespace

void RenderState::initialize() {
    s_defaultStateCreated = true;
}

void RenderState::finalize() {
    s_defaultStateCreated = false;
}

} // namespace engine
