/*
 * Makes autoreleased video player widgets and passes play events to the listener.
 */
#include "engine/ui/VideoPlayer.h"

#include "engine/foundation/CreateAutoreleased.h"

#include <new>

namespace engine {
namespace experimental {
namespace ui {

VideoPlayer* VideoPlayer::create() {
    return autoreleasedIfInitialised(new (std::nothrow) VideoPlayer(), [](VideoPlayer* player) { return player->init(); });
}

void VideoPlayer::onPlayEvent(int event) {
    if (_videoPlayerCallback) {
        // Held through the callback, since the listener may drop the last reference to this
        // widget.
        retain();
        _videoPlayerCallback(this, static_cast<EventType>(event));
        release();
    }
}

} // namespace ui
} // namespace experimental
} // namespace engine
