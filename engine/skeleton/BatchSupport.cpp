/*
 * Ties a skeleton batch to the director's frames with two custom event listeners, one for the end
 * of each draw and one for the director's reset. The caller's two listener pointers are the only
 * state, and a non-null *afterDraw means registered.
 */
#include "engine/skeleton/BatchSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scene/DirectorEvents.h"

namespace skeleton {

void attachFrameListeners(engine::EventListenerCustom** afterDraw, engine::EventListenerCustom** directorReset,
                          const std::function<void()>& endOfFrame, const std::function<void()>& directorGone) {
    // Makes repeated calls harmless: nothing is registered twice.
    if (*afterDraw) {
        return;
    }
    engine::EventDispatcher* dispatcher = engine::services().eventDispatcher;
    *afterDraw = dispatcher->addCustomEventListener(engine::kDirectorEventAfterDraw,
                                                    [endOfFrame](engine::EventCustom*) { endOfFrame(); });
    *directorReset = dispatcher->addCustomEventListener(
        engine::kDirectorEventReset, [directorGone, afterDraw, directorReset](engine::EventCustom*) {
            // The listener writes through the caller's two pointers, so these must stay valid
            // until the reset or detachFrameListeners.
            directorGone();
            *afterDraw = nullptr;
            *directorReset = nullptr;
        });
}

void detachFrameListeners(engine::EventListenerCustom** afterDraw, engine::EventListenerCustom** directorReset) {
    // The listeners went with the dispatcher when the director is gone.
    engine::EventDispatcher* dispatcher =
        engine::hasEngineServices() ? engine::services().eventDispatcher : nullptr;
    // With no dispatcher there is nothing to remove; the pointers are still cleared, so a later
    // attach registers anew.
    if (dispatcher) {
        dispatcher->removeEventListener(*afterDraw);
        dispatcher->removeEventListener(*directorReset);
    }
    *afterDraw = nullptr;
    *directorReset = nullptr;
}

} // namespace skeleton
