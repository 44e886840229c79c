#include "engine/renderer/ResetHooks.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// The hooks of the modules above the core, kept sorted by order.
struct ResetHook {
    int order;
    void (*hook)();
};

std::vector<ResetHook>& resetHooks() {
    // Never destroyed: hooks are added during static initialisation and a
    // director may reset while the process exits.
    static auto* hooks = new std::vector<ResetHook>();
    return *hooks;
}

} // namespace

bool addDirectorResetHook(int order, void (*hook)()) {
    if (!hook) return true;
    std::vector<ResetHook>& hooks = resetHooks();
    for (const ResetHook& entry : hooks) {
        if (entry.hook == hook) return true;
    }
    const auto at = std::upper_bound(hooks.begin(), hooks.end(), order,
                                     [](int value, const ResetHook& entry) { return value < entry.order; });
    hooks.insert(at, ResetHook{order, hook});
    return true;
}

void runDirectorResetHooks() {
    // A copy, so that a hook adding another one does not disturb the walk.
    const std::vector<ResetHook> hooks = resetHooks();
    for (const ResetHook& entry : hooks)
        entry.hook();
}

} // namespace engine
