#pragma once

#include "engine/foundation/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class CDAudioStream;
class Scheduler;

// Plays one music file on its own OpenAL source while it decodes it: a few
// buffers are kept queued ahead and refilled on the engine thread every
// frame (by the director's scheduler, from the first play on). Like a
// platform audio player, stopping keeps the position (play continues from
// it), and a file that plays to its end calls the finish callback once and
// goes back to its start. Main thread only.
class AudioStreamPlayer : public Ref {
public:
    static constexpr int kBuffersAhead = 4;
    static constexpr int kFramesPerBuffer = 8192;

    // A new player (one reference, for the caller) over the file, or null
    // with *error set when the file cannot be decoded.
    static AudioStreamPlayer* createWithContentsOfFile(const std::string& path, std::string* error);

    ~AudioStreamPlayer() override;

    // Makes the source and queues the first buffers.
    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const { return _playing; }

    // Seconds from the start of the file.
    double currentTime() const;
    void setCurrentTime(double seconds);

    float volume() const { return _volume; }
    void setVolume(float volume);

    // Plays the file this many more times after the first; -1 for ever.
    int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int64_t loops);

    // Called when the file has played to its end (with true).
    void setFinishCallback(std::function<void(AudioStreamPlayer*, bool)> callback) {
        _finishCallback = std::move(callback);
    }

    // The per-frame step: takes back the buffers played, decodes into them,
    // restarts after a starved queue and notices the end.
    void update();

    int channels() const;
    int sampleRate() const;
    // How many buffers are queued on the source now.
    int queuedBuffers() const { return static_cast<int>(_queue.size()); }

private:
    struct Queued {
        unsigned int buffer;
        uint64_t startFrame;
        size_t frames;
    };

    explicit AudioStreamPlayer(std::unique_ptr<CDAudioStream> stream);
    bool makeSource();
    void reclaimPlayed();
    void fillQueue();
    void flushQueue();
    void scheduleUpdates();
    void finish();
    // Whether the queue or the decoder has gone on into a later pass of the
    // file than the one playing.
    bool decodedIntoLaterPass() const;

    std::unique_ptr<CDAudioStream> _stream;
    unsigned int _source = 0;
    std::vector<unsigned int> _freeBuffers;
    // Oldest first; never longer than kBuffersAhead, reserved when the source
    // is made, so refilling it every frame allocates nothing.
    std::vector<Queued> _queue;
    std::vector<int16_t> _scratch;
    float _volume = 1.0f;
    int64_t _numberOfLoops = 0;
    int64_t _loopsLeft = 0;
    bool _playing = false;
    // The decoder is through the file and no loop is left.
    bool _decodedAll = false;
    Scheduler* _scheduler = nullptr;
    std::function<void(AudioStreamPlayer*, bool)> _finishCallback;
};

} // namespace engine
