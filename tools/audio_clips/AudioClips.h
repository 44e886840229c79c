#pragma once

// Sound clips synthesised and encoded at build or test time: the demo's
// music and effects, the test suites' sample files and the fuzzer's seeds.

#include <cstdint>
#include <string>
#include <vector>

namespace clips {

// Interleaved samples in [-1, 1].
struct Pcm {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// A sine tone with short fades at both ends; each channel a little higher
// than the one before, so channels can be told apart.
Pcm tone(double seconds, int rate, int channels, double frequency);

// A short falling blip: what a tap sounds like.
Pcm pop(int rate, int channels);

// A bright two-note chime.
Pcm chime(int rate, int channels);

// A gentle arpeggio that loops without a click: the demo's music.
Pcm melody(double seconds, int rate, int channels);

enum class WavSample { U8, S16, S24, F32 };

// A RIFF WAV file through FFmpeg's PCM encoders and WAV muxer.
bool encodeWav(const Pcm& pcm, WavSample sample, std::vector<uint8_t>* out);

// A 16-bit "RIFX" (big-endian) WAV file, written by hand: no encoder makes one.
std::vector<uint8_t> bigEndianWav16(const Pcm& pcm);

// ADTS AAC through FFmpeg's own encoder; MP3 through the LAME encoder of
// Debian's FFmpeg build. bitRate in bits per second.
bool encodeAdtsAac(const Pcm& pcm, int bitRate, std::vector<uint8_t>* out);
bool encodeMp3(const Pcm& pcm, int bitRate, std::vector<uint8_t>* out);

// Writes bytes to a file; false on any failure.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace clips
