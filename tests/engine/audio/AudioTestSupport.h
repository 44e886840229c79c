#pragma once

// Shared pieces of the audio tests: sample clips written to a scratch
// folder, OpenAL Soft's loopback device (rendered on demand, so playback
// advances only when a test says so) and a director whose scheduler the
// tests step by hand. Every test program here runs on OpenAL Soft's null
// output (see AudioTestSupport.cpp) unless it installs the loopback.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Scheduler.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tools/audio_clips/AudioClips.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

// The sample files, made once per scratch folder, by name.
class Clips {
public:
    explicit Clips(const testsupport::ScratchTree& tree) : _tree(tree) {}

    // An absolute path to the named clip, written on first use:
    //   "mono8.wav" 8-bit mono 22.05 kHz, "stereo16.wav" 16-bit stereo 44.1 kHz,
    //   "mono16.wav", "deep24.wav" 24-bit, "three.wav" three channels 16-bit,
    //   "float.wav" 32-bit float, "big.wav" big-endian 16-bit mono 44.1 kHz,
    //   "little.wav" the same tone little-endian,
    //   "mono.aac" / "stereo.aac" ADTS AAC, "mono.mp3" / "stereo.mp3",
    //   "cut.wav" / "cut.mp3" cut off in the middle, "noise.wav" / "noise.mp3"
    //   random bytes, "empty.wav" no bytes, "short.mp3" 0.3 s of stereo,
    //   "tone" (no extension) a 16-bit stereo WAV.
    std::string path(const std::string& name);

    // The clip's bytes.
    std::vector<uint8_t> bytes(const std::string& name);

    // Writes pcm encoded by the format of name's extension under that name.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes);

private:
    std::vector<uint8_t> make(const std::string& name);
    const testsupport::ScratchTree& _tree;
};

// OpenAL Soft's loopback device, installed as the device opener of sound
// engines created while it lives. Rendering advances every source on it.
class Loopback {
public:
    static constexpr int kRate = 44100;

    Loopback();
    ~Loopback();

    // Mixes this many seconds of output (and drops them).
    void render(double seconds);
    ALCdevice* device() const { return _device; }

private:
    ALCdevice* _device = nullptr;
    std::shared_ptr<bool> _opened = std::make_shared<bool>(false);
};

// A director to own the scheduler that music refills and worker notices go
// through. Its frames are stepped by hand.
class EngineThread {
public:
    EngineThread();
    ~EngineThread();

    engine::Director* director() const { return _director; }
    engine::Scheduler* scheduler() const { return _director->getScheduler(); }
    // One scheduler tick of dt seconds.
    void step(float dt = 1.0f / 60.0f);
    // Ticks until done() is true or about ten seconds have passed (for work
    // finishing on another thread); returns done().
    bool stepUntil(const std::function<bool()>& done);

private:
    engine::Director* _director;
};

// The OpenAL state of a source (AL_PLAYING, AL_PAUSED ...).
ALint sourceState(unsigned int source);

// Lets go of every audio singleton and restores the session's answers.
void resetAudio();

// Counts a notification's posts while it lives.
class NoticeCounter : public engine::Ref {
public:
    explicit NoticeCounter(const char* name);
    ~NoticeCounter() override;
    int count() const { return _count; }

private:
    void heard(engine::Ref*) { ++_count; }
    int _count = 0;
};

} // namespace audiotest
