#pragma once

// The game's sounds, made at build time: effects from short recipes, looping
// tunes from text scores, and the clean-up every spoken clip goes through.

#include "tools/audio_clips/AudioClips.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundkit {

// An effect recipe: one sound line per layer, each "KIND key=value ...":
//   tone wave=sine|square|triangle|saw at=0 len=0.1 from=880 to=440
//        gain=0.5 attack=0.005 decay=0 release=0.02 vibrato=0 depth=0 pan=0
//   noise at=0 len=0.2 gain=0.3 decay=10 lowpass=3000 highpass=0 pan=0
// plus "rate N" and "channels 1|2". The finished effect is levelled (see
// level). A word starting with '#' starts a comment. Frequencies glide exponentially from
// "from" to "to"; "decay" is an exponential fall per second after the attack.
// False with a message naming the line on any unknown word or bad number.
bool renderEffect(const std::string& recipe, clips::Pcm* out, std::string* error);

// A looping tune written as a score:
//   tempo BPM        (quarter notes per minute)
//   bars N           (length of the loop; every pattern repeats to fill it)
//   steps N          (steps per bar, default 8)
//   track NAME wave=... gain=... pan=... attack=... decay=... release=...
//   NAME: C4 . E4 - G4 . | A3 ...      (a pattern line for that track)
// A note is a letter A-G, an optional # or b and an octave; "." is a rest,
// "-" holds the note before; "|" only helps the reader. Tracks with
// wave=drum take k (kick), s (snare) and h (hat). Sound that rings past the
// end of the loop is folded back onto its start, so the tune loops without
// a click. Stereo at the given rate.
bool renderScore(const std::string& score, int rate, clips::Pcm* out, std::string* error);

// Every effect and spoken clip is played at one loudness, so that none
// stands out from the others: the RMS of its loudest 100 ms (of the whole
// clip when it is shorter), which follows what the ear hears of a short
// sound better than an RMS over its fading tail.
constexpr double kLoudness = 0.2; // -14 dBFS
// The loudest sample a levelled clip may have: the lossy encoders overshoot
// a little, and a decoded sample past full scale is clipped. A clip whose
// peaks would pass it at kLoudness stays as loud as its peaks allow.
constexpr float kCeiling = 0.84f; // -1.5 dBFS

// The loudness above of interleaved samples; 0 for silence.
double loudness(const clips::Pcm& pcm);

// Scales to kLoudness, or less when its peak would pass kCeiling.
void level(clips::Pcm* pcm);

// Cuts silence (below threshold) off both ends, keeping margin seconds of
// it, levels the clip and fades both ends over a few milliseconds.
void trimAndLevel(clips::Pcm* pcm, float threshold, double margin);

// Scales so the loudest sample has the given magnitude (nothing for silence).
void normalise(clips::Pcm* pcm, float peak);

// Encodes as the file's extension says: ".aac" ADTS AAC, ".mp3" MP3, ".wav"
// 16-bit PCM WAV. False for any other extension or an encoder failure.
bool encodeFor(const std::string& path, const clips::Pcm& pcm, std::vector<uint8_t>* out);

// Encodes many mono clips of one rate as ADTS AAC files through one encoder:
// opening an AAC encoder costs more than a short clip's encoding. The clips
// go through it one after another, each padded to whole frames and kept
// apart by silent frames, and each file takes the frames of its own clip
// with one frame of silence on either side. False on any encoder failure.
bool encodeAdtsBatch(const std::vector<clips::Pcm>& pcms, int bitRate, std::vector<std::vector<uint8_t>>* files);

// Length in seconds of encoded sound as a decoder gives it out; negative
// when it cannot be read. ADTS AAC is measured from its frame headers (every
// frame decodes to 1024 samples per block), anything else by decoding it.
double decodedSeconds(const std::vector<uint8_t>& bytes);

// Whole file as text; false when it cannot be read.
bool readText(const std::string& path, std::string* text);

} // namespace soundkit
