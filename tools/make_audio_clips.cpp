// Synthesises and encodes the engine demo's sounds into a folder:
//   demo-music.mp3   8 s of looping music (stereo, 44.1 kHz)
//   demo-pop.wav     a tap (mono, 16-bit, 22.05 kHz)
//   demo-chime.aac   a chime (stereo ADTS AAC, 44.1 kHz)
// Usage: make_audio_clips OUTPUT_FOLDER

#include "tools/ToolArguments.h"
#include "tools/audio_clips/AudioClips.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    tools::CommandLine line("make_audio_clips",
                            "usage: make_audio_clips OUTPUT_FOLDER\n"
                            "  writes demo-music.mp3, demo-pop.wav and demo-chime.aac into OUTPUT_FOLDER\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    if (line.operands().size() != 1) return line.refuse("takes one output folder");
    const std::string folder = line.operands()[0] + "/";
    std::vector<uint8_t> bytes;

    if (!clips::encodeMp3(clips::melody(8.0, 44100, 2), 128000, &bytes) ||
        !clips::writeFile(folder + "demo-music.mp3", bytes)) {
        std::fprintf(stderr, "make_audio_clips: cannot write demo-music.mp3\n");
        return 1;
    }
    if (!clips::encodeWav(clips::pop(22050, 1), clips::WavSample::S16, &bytes) ||
        !clips::writeFile(folder + "demo-pop.wav", bytes)) {
        std::fprintf(stderr, "make_audio_clips: cannot write demo-pop.wav\n");
        return 1;
    }
    if (!clips::encodeAdtsAac(clips::chime(44100, 2), 96000, &bytes) ||
        !clips::writeFile(folder + "demo-chime.aac", bytes)) {
        std::fprintf(stderr, "make_audio_clips: cannot write demo-chime.aac\n");
        return 1;
    }
    return 0;
}
