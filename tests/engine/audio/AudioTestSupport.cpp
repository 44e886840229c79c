/*
 * Supplies what the audio tests share: clips made from computed tones or seeded noise, a loopback
 * device that mixes on request, a director stepped by hand, and a reset of the audio singletons. A
 * clip travels from path() to make() to write() the first time it is asked for and is then read
 * back from disk. Loopback lends its device to the first engine that opens it and learns through a
 * shared flag that it no longer has to close it.
 */
#include "tests/engine/audio/AudioTestSupport.h"

#include "engine/audio/linux/AudioSession.h"
#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/foundation/NotificationCenter.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace audiotest {

namespace {

// OpenAL Soft picks its backend when it first starts: before any test runs,
// ask for its null output (unless the caller chose a backend to listen).
const bool kNullOutput = [] {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    // The constant is there for its initialiser, which runs setenv while the program starts. The
    // last argument, 0, leaves a value already in the environment alone.
    return true;
}();

using Encoder = bool (*)(const clips::Pcm&, int, std::vector<uint8_t>*);

std::vector<uint8_t> compressed(Encoder encoder, const clips::Pcm& pcm, int bitRate) {
    std::vector<uint8_t> bytes;
    // A failed encoding marks the test as failed but does not stop it; the caller goes on with
    // whatever bytes there are.
    EXPECT_TRUE(encoder(pcm, bitRate, &bytes)) << "a clip could not be encoded";
    return bytes;
}

std::vector<uint8_t> wav(const clips::Pcm& pcm, clips::WavSample sample) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(clips::encodeWav(pcm, sample, &bytes)) << "a clip could not be encoded";
    return bytes;
}

std::vector<uint8_t> noise(size_t size, unsigned seed) {
    // The standard fixes this generator's sequence for a given seed, so the noise is the same on
    // every run.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

} // namespace

// Builds a clip in memory without touching the disk; the cut clips call it again for the whole
// clip they shorten. An unknown name fails the test and gives no bytes.
std::vector<uint8_t> Clips::make(const std::string& name) {
    using clips::WavSample;
    if (name == "mono8.wav") return wav(clips::tone(0.5, 22050, 1, 440.0), WavSample::U8);
    if (name == "mono16.wav") return wav(clips::tone(0.5, 22050, 1, 440.0), WavSample::S16);
    if (name == "stereo16.wav" || name == "tone") return wav(clips::tone(0.5, 44100, 2, 440.0), WavSample::S16);
    if (name == "deep24.wav") return wav(clips::tone(0.5, 44100, 2, 440.0), WavSample::S24);
    if (name == "three.wav") return wav(clips::tone(0.5, 44100, 3, 440.0), WavSample::S16);
    if (name == "float.wav") return wav(clips::tone(0.5, 44100, 1, 440.0), WavSample::F32);
    if (name == "big.wav") return clips::bigEndianWav16(clips::tone(0.5, 44100, 1, 440.0));
    if (name == "little.wav") return wav(clips::tone(0.5, 44100, 1, 440.0), WavSample::S16);
    if (name == "mono.aac") return compressed(clips::encodeAdtsAac, clips::tone(0.5, 44100, 1, 440.0), 64000);
    if (name == "stereo.aac") return compressed(clips::encodeAdtsAac, clips::tone(0.5, 44100, 2, 440.0), 96000);
    if (name == "mono.mp3") return compressed(clips::encodeMp3, clips::tone(0.5, 44100, 1, 440.0), 64000);
    if (name == "stereo.mp3") return compressed(clips::encodeMp3, clips::tone(0.5, 44100, 2, 440.0), 128000);
    if (name == "short.mp3") return compressed(clips::encodeMp3, clips::tone(0.3, 44100, 2, 660.0), 128000);
    if (name == "cut.wav") {
        std::vector<uint8_t> bytes = make("stereo16.wav");
        // The extra byte makes the cut likely to land inside a sample frame.
        bytes.resize(bytes.size() / 2 + 1);
        return bytes;
    }
    if (name == "cut.mp3") {
        std::vector<uint8_t> bytes = make("stereo.mp3");
        bytes.resize(bytes.size() / 2);
        return bytes;
    }
    if (name == "noise.wav") return noise(4096, 1);
    if (name == "noise.mp3") return noise(4096, 2);
    if (name == "empty.wav") return {};
    ADD_FAILURE() << "no clip named " << name;
    return {};
}

std::string Clips::write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string full = _tree.path("clips/" + name);
    // Creates this one folder; a name with a deeper folder in it needs that folder made
    // beforehand.
    _tree.makeDir("clips");
    EXPECT_TRUE(clips::writeFile(full, bytes)) << full;
    return full;
}

std::string Clips::path(const std::string& name) {
    const std::string full = _tree.path("clips/" + name);
    // The file's existence is the cache: a file already written under a clip's name is used as it
    // is.
    if (!testsupport::ScratchTree::exists(full)) write(name, make(name));
    return full;
}

std::vector<uint8_t> Clips::bytes(const std::string& name) {
    const std::string text = testsupport::ScratchTree::readFile(path(name));
    return std::vector<uint8_t>(text.begin(), text.end());
}

// ---------------------------------------------------------------------------

Loopback::Loopback() {
    _device = alcLoopbackOpenDeviceSOFT(nullptr);
    EXPECT_NE(_device, nullptr) << "OpenAL Soft's loopback device";
    ALCdevice* device = _device;
    std::shared_ptr<bool> taken = _opened;
    // Captures the device and the flag by value and not this object, so the opener stays usable on
    // its own. Setting the flag hands the duty of closing to the engine.
    engine::CDSoundEngine::setDeviceOpener([device, taken](int) {
        *taken = true;
        engine::CDOpenedDevice opened;
        opened.device = device;
        // Must agree with render(), whose buffer holds two shorts for each frame and which counts
        // kRate frames to a second.
        opened.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                    ALC_SHORT_SOFT,           ALC_FREQUENCY,   kRate};
        return opened;
    });
}

Loopback::~Loopback() {
    // The engine that opened the device closes it.
    engine::CDSoundEngine::setDeviceOpener(nullptr);
    // If no engine took the device, closing it is still up to this object; otherwise it would be
    // closed twice.
    if (!*_opened && _device) alcCloseDevice(_device);
}

void Loopback::render(double seconds) {
    // Only a device with a context knows what to render.
    if (!*_opened) {
        ADD_FAILURE() << "no sound engine opened the loopback device";
        return;
    }
    std::vector<ALshort> samples;
    size_t frames = static_cast<size_t>(seconds * kRate);
    constexpr size_t kChunk = 4096;
    // Two samples a frame for stereo; each chunk overwrites the one before.
    samples.resize(kChunk * 2);
    while (frames > 0) {
        // Half a second, 22050 frames, is rendered as five chunks of 4096 and a last one of 1570.
        const size_t count = std::min(frames, kChunk);
        alcRenderSamplesSOFT(_device, samples.data(), static_cast<ALCsizei>(count));
        frames -= count;
    }
}

// ---------------------------------------------------------------------------

EngineThread::EngineThread() : _director(engine::Director::getInstance()) {}

EngineThread::~EngineThread() {
    // Autoreleased objects go while the director still exists, and the second clear takes whatever
    // the purge leaves in the pool. Asking for the director only if it exists avoids making a new
    // one just to purge it.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    if (engine::Director* current = engine::Director::getInstanceIfExists()) current->purgeDirector();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

void EngineThread::step(float dt) {
    scheduler()->update(dt);
}

bool EngineThread::stepUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // A tick of zero seconds lets queued work run without moving scheduled time forward.
        step(0.0f);
        std::this_thread::yield();
    }
    // Asks once more, so work that finishes right at the deadline still counts; done() therefore
    // has to bear repeated calls.
    return done();
}

// ---------------------------------------------------------------------------

ALint sourceState(unsigned int source) {
    // Stays 0 if the source is not valid, and 0 is none of OpenAL's source states.
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

void resetAudio() {
    engine::SimpleAudioEngine::end();
    engine::CDAudioManager::end();
    engine::CDAudioManager::configure(engine::CDAudioManager::CDAudioModeMusicIfNoOtherAudio);
    // Hooks and the device opener can point into a test's own objects, so they must be dropped
    // before those objects go.
    engine::AudioSession::getInstance()->resetHooks();
    engine::CDSoundEngine::setDeviceOpener(nullptr);
    // Comes last to release anything the calls above autoreleased.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

NoticeCounter::NoticeCounter(const char* name) {
    engine::__NotificationCenter::getInstance()->addObserver(
        this, ENG_CALLFUNCO_SELECTOR(NoticeCounter::heard), name, nullptr);
}

NoticeCounter::~NoticeCounter() {
    // Without this, a later post would call into a destroyed counter.
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
}

} // namespace audiotest
