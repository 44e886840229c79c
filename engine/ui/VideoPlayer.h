#pragma once

#include "engine/ui/Widget.h"

#include <cstdint>
#include <functional>

namespace engine {
namespace experimental {
namespace ui {

// The least of a video player widget: what its platform wrapper reports to.
// Nothing in the system creates one.
class VideoPlayer : public engine::ui::Widget {
public:
    enum class EventType : int32_t { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
    using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

    static VideoPlayer* create();

    void addEventListener(const ccVideoPlayerCallback& callback) { _videoPlayerCallback = callback; }
    // A play event from the platform player, one of EventType's values.
    virtual void onPlayEvent(int event);

    std::string getDescription() const override { return "VideoPlayer"; }

protected:
    VideoPlayer() = default;

    ccVideoPlayerCallback _videoPlayerCallback;
};

} // namespace ui
} // namespace experimental
} // namespace engine
