#pragma once

namespace engine {

// Something that can be started and stopped as a whole: an effect, a
// timeline, a sound.
class PlayableProtocol {
public:
    virtual ~PlayableProtocol() {}
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace engine
