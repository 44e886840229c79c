// Writes the seed corpus of the sound-reader fuzzer: short clips of every
// kind the readers meet (WAV of each sample layout, big-endian WAV, a WAV
// whose metadata chunk claims a gigabyte, ADTS AAC and MP3 in mono and
// stereo) and cut-off copies of each.
// Usage: make_audio_corpus OUTPUT_FOLDER
#include "tools/audio_clips/AudioClips.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = true;
    auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        ok = clips::writeFile(folder + name, bytes) && ok;
        // A copy cut off in the middle.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
        ok = clips::writeFile(folder + "cut-" + name, cut) && ok;
    };
    const clips::Pcm mono = clips::tone(0.05, 8000, 1, 440.0);
    const clips::Pcm stereo = clips::tone(0.05, 8000, 2, 440.0);
    const clips::Pcm three = clips::tone(0.02, 8000, 3, 440.0);
    std::vector<uint8_t> bytes;
    struct Wav {
        const char* name;
        const clips::Pcm* pcm;
        clips::WavSample sample;
    } wavs[] = {
        {"u8-mono.wav", &mono, clips::WavSample::U8},     {"s16-stereo.wav", &stereo, clips::WavSample::S16},
        {"s24-mono.wav", &mono, clips::WavSample::S24},   {"f32-mono.wav", &mono, clips::WavSample::F32},
        {"s16-three.wav", &three, clips::WavSample::S16},
    };
    for (const Wav& wav : wavs) {
        ok = clips::encodeWav(*wav.pcm, wav.sample, &bytes) && ok;
        save(wav.name, bytes);
    }
    save("big-endian.wav", clips::bigEndianWav16(mono));
    // A metadata chunk that claims far more than the file holds.
    ok = clips::encodeWav(mono, clips::WavSample::U8, &bytes) && ok;
    for (size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (bytes[i] == 'L' && bytes[i + 1] == 'I' && bytes[i + 2] == 'S' && bytes[i + 3] == 'T') {
            bytes[i + 4] = 0x1a;
            bytes[i + 5] = 0x00;
            bytes[i + 6] = 0x00;
            bytes[i + 7] = 0x5b;
            break;
        }
    }
    save("huge-list.wav", bytes);
    const clips::Pcm music = clips::tone(0.15, 44100, 2, 660.0);
    const clips::Pcm voice = clips::tone(0.15, 22050, 1, 330.0);
    ok = clips::encodeAdtsAac(music, 64000, &bytes) && ok;
    save("stereo.aac", bytes);
    ok = clips::encodeAdtsAac(voice, 32000, &bytes) && ok;
    save("mono.aac", bytes);
    ok = clips::encodeMp3(music, 64000, &bytes) && ok;
    save("stereo.mp3", bytes);
    ok = clips::encodeMp3(voice, 32000, &bytes) && ok;
    save("mono.mp3", bytes);
    if (!ok) {
        std::fprintf(stderr, "make_audio_corpus: cannot write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
