// Audio on OpenAL Soft's null output:
// - 32 overlapping effects started in one frame through the facade, on
//   buffers already loaded (goal: under 1 ms a frame), with the allocations
//   a frame makes as a counter;
// - decoding a 3-minute 44.1 kHz stereo track whole, AAC and MP3 (goal:
//   under 1 s each);
// - playBackgroundMusic of that track until its buffers are queued on the
//   music source (goal: under 20 ms).

#include "bench/support/CountingAllocator.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/linux/AudioStreamPlayer.h"
#include "engine/audio/linux/CDAudioFileData.h"
#include "engine/audio/linux/CDAudioManager.h"
#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "tools/audio_clips/AudioClips.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// OpenAL Soft picks its backend when it first starts.
const bool kNullOutput = [] {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// The clips of the benchmarks, made once, in a folder that removes itself.
class ClipFolder {
public:
    static ClipFolder& get() {
        static ClipFolder folder;
        return folder;
    }

    std::string root;
    std::string effect;
    std::string aac;
    std::string mp3;
    std::string mp3Copy;

private:
    ClipFolder() {
        char pattern[] = "/tmp/engine-bench-audio-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = made ? made : "/tmp";
        std::vector<uint8_t> bytes;
        clips::encodeWav(clips::pop(22050, 1), clips::WavSample::S16, &bytes);
        effect = save("pop.wav", bytes);
        const clips::Pcm track = clips::melody(180.0, 44100, 2);
        clips::encodeAdtsAac(track, 128000, &bytes);
        aac = save("track.aac", bytes);
        clips::encodeMp3(track, 128000, &bytes);
        mp3 = save("track.mp3", bytes);
        mp3Copy = save("track-copy.mp3", bytes);
        engine::FileUtils::setResourceRootPath(root);
    }
    ~ClipFolder() {
        for (const std::string& path : {effect, aac, mp3, mp3Copy}) std::remove(path.c_str());
        ::rmdir(root.c_str());
    }

    std::string save(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = root + "/" + name;
        if (!clips::writeFile(path, bytes)) std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
        return path;
    }
};

void BM_ThirtyTwoEffectsInOneFrame(benchmark::State& state) {
    ClipFolder::get();
    sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance();
    audio->preloadEffect("pop.wav");
    unsigned long long allocations = 0;
    for (auto _ : state) {
        const unsigned long long before = gNewCalls.load();
        for (int i = 0; i < 32; ++i) {
            const unsigned int id = audio->playEffect("pop.wav", false, 1.0f, (i % 3) - 1.0f, 0.8f);
            benchmark::DoNotOptimize(id);
        }
        allocations = gNewCalls.load() - before;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(allocations);
    audio->stopAllEffects();
}
BENCHMARK(BM_ThirtyTwoEffectsInOneFrame)->Unit(benchmark::kMicrosecond);

void decodeWhole(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        uint32_t size = 0;
        int format = 0;
        int rate = 0;
        unsigned char* data = engine::CDLoadAudioFileData(path, &size, &format, &rate);
        if (!data) {
            state.SkipWithError("the track did not decode");
            return;
        }
        state.counters["seconds_of_sound"] = static_cast<double>(size) / 4.0 / rate;
        std::free(data);
    }
}

void BM_DecodeThreeMinuteAacTrack(benchmark::State& state) {
    decodeWhole(state, ClipFolder::get().aac);
}
BENCHMARK(BM_DecodeThreeMinuteAacTrack)->Unit(benchmark::kMillisecond);

void BM_DecodeThreeMinuteMp3Track(benchmark::State& state) {
    decodeWhole(state, ClipFolder::get().mp3);
}
BENCHMARK(BM_DecodeThreeMinuteMp3Track)->Unit(benchmark::kMillisecond);

// Each iteration loads the other of two copies, so every call opens a file.
void BM_PlayBackgroundMusicUntilQueued(benchmark::State& state) {
    const ClipFolder& clips = ClipFolder::get();
    sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance();
    engine::CDAudioManager* manager = engine::CDAudioManager::sharedManager();
    bool other = false;
    for (auto _ : state) {
        audio->playBackgroundMusic(other ? "track-copy.mp3" : "track.mp3", true);
        state.PauseTiming();
        engine::AudioStreamPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
        if (!player || player->queuedBuffers() == 0 || !audio->isBackgroundMusicPlaying()) {
            state.SkipWithError("the music did not start");
            return;
        }
        other = !other;
        state.ResumeTiming();
    }
    (void)clips;
    audio->stopBackgroundMusic();
}
BENCHMARK(BM_PlayBackgroundMusicUntilQueued)->Unit(benchmark::kMillisecond);

} // namespace
