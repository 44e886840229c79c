/*
 * Synthesises sound effects and looping music from line-based text, evens out their volume,
 * encodes clips and measures how long encoded audio plays. renderEffect and renderScore first
 * parse the whole text, then add their tones and noise bursts into a zeroed buffer of interleaved
 * floats through mixInto. Effects are cut off at the end of the buffer, whereas scores wrap round
 * so that late tails sound at the start of the loop. Sums may exceed 1 while mixing, so a gain
 * pass has to follow. encodeAdtsBatch joins many mono clips into one FFmpeg encoding run and deals
 * the packets out again.
 */
#include "tools/sound_kit/SoundKit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace soundkit {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Splits at any run of white space; a blank line gives an empty list, which the parsers test
// before they look at the first word.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The line without its comment: a word starting with '#' and all after it
// (a '#' inside a word is a sharp, as in "F#3").
std::string stripComment(const std::string& line) {
    // "lead: C4 F#3 # hook" keeps "lead: C4 F#3 ", because the first '#' follows a letter and the
    // second a space. The cast is needed as isspace is undefined for negative char values.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
            return line.substr(0, i);
    return line;
}

// The whole text has to be a number: "12x" fails because parsing stops at the x, and "inf" and
// "nan", which strtod accepts, fail the finite test. *value may be overwritten even when the
// result is false.
bool toNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*value);
}

// key=value words after the first one; numbers except for "wave".
struct Settings {
    std::string wave = "sine";
    // Holds only the keys that were given, so callers of get() can apply defaults of their own.
    std::map<std::string, double> numbers;

    double get(const char* key, double fallback) const {
        const auto it = numbers.find(key);
        return it == numbers.end() ? fallback : it->second;
    }
};

// Reads the words from index first on and stops at the first bad one, with a message but no line
// number; callers add that. "wave" is accepted whatever known lists, and its value is checked by
// the callers that use it.
bool parseSettings(const std::vector<std::string>& parts, size_t first, const std::vector<std::string>& known,
                   Settings* settings, std::string* error) {
    for (size_t i = first; i < parts.size(); ++i) {
        const size_t equals = parts[i].find('=');
        if (equals == std::string::npos) {
            *error = "expected key=value, got \"" + parts[i] + "\"";
            return false;
        }
        const std::string key = parts[i].substr(0, equals);
        const std::string value = parts[i].substr(equals + 1);
        if (key == "wave") {
            settings->wave = value;
            continue;
        }
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            *error = "unknown setting \"" + key + "\"";
            return false;
        }
        double number = 0.0;
        if (!toNumber(value, &number)) {
            *error = "\"" + key + "\" needs a number, got \"" + value + "\"";
            return false;
        }
        // A key given twice keeps its last value.
        settings->numbers[key] = number;
    }
    return true;
}

// "drum" is no waveform: it makes a score's track read its steps as drum hits, so effects do not
// accept it.
bool knownWave(const std::string& wave, bool drums) {
    if (drums && wave == "drum") return true;
    return wave == "sine" || wave == "square" || wave == "triangle" || wave == "saw";
}

// One period of a wave at phase p (in cycles).
double waveAt(const std::string& wave, double p) {
    // The fraction of the cycle, from 0 up to but not including 1, for negative phases as well.
    const double f = p - std::floor(p);
    if (wave == "square") return f < 0.5 ? 0.6 : -0.6;
    // Rises from -1 at f = 0 through 0 at 0.25 to 1 at 0.5, then falls back. Square peaks at 0.6
    // and saw at 0.7, so at equal gain their peaks are lower than those of triangle and sine.
    if (wave == "triangle") return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
    if (wave == "saw") return 0.7 * (2.0 * f - 1.0);
    return std::sin(2.0 * kPi * f);
}

// A small, repeatable noise source.
struct Noise {
    // Must not be zero, since the shifts and exclusive-ors would then give zero for ever. The
    // fixed start makes a render repeat exactly.
    uint32_t state = 0x9e3779b9u;
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state to the range from -1 up to but not including 1.
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Adds value at frame (wrapping when wrap is set) with the pan's two gains.
void mixInto(clips::Pcm* pcm, size_t frame, double value, double pan, bool wrap) {
    const size_t frames = pcm->frames();
    if (frames == 0) return;
    if (frame >= frames) {
        if (!wrap) return;
        // In a loop of 1000 frames, frame 1010 is added to frame 10.
        frame %= frames;
    }
    if (pcm->channels == 1) {
        pcm->samples[frame] += static_cast<float>(value);
        return;
    }
    // Equal-power panning: the angle runs from 0 at pan -1 to a quarter turn at pan 1. In the
    // centre both gains are cos(45°) * sqrt(2) = 1, so the value passes unchanged; at either end
    // one side gets about 1.41 and the other 0.
    const double angle = (std::max(-1.0, std::min(1.0, pan)) + 1.0) * kPi / 4.0;
    pcm->samples[frame * 2] += static_cast<float>(value * std::cos(angle) * std::sqrt(2.0));
    pcm->samples[frame * 2 + 1] += static_cast<float>(value * std::sin(angle) * std::sqrt(2.0));
}

// Attack, exponential fall, then a linear release after the held length.
double envelope(double t, double length, double attack, double decay, double release) {
    if (t < 0.0) return 0.0;
    // Rises linearly, so with an attack of 0.01 the level at 0.005 s is 0.5. Testing for attack >
    // 0 first avoids a division by zero.
    double level = attack > 0.0 && t < attack ? t / attack : 1.0;
    // decay is a rate per second, counted from the end of the attack: with 14 the level has
    // dropped to about 37 % after a further 1/14 s.
    if (decay > 0.0 && t > attack) level *= std::exp(-decay * (t - attack));
    if (t > length) {
        if (release <= 0.0 || t > length + release) return 0.0;
        // Multiplies the level that the decay has reached instead of replacing it, so the release
        // starts without a jump.
        level *= 1.0 - (t - length) / release;
    }
    return level;
}

// Times are in seconds and frequencies in Hz. The attack lies within length while the release
// comes after it, so a tone sounds for length + release.
struct Tone {
    std::string wave = "sine";
    double at = 0, length = 0.1, from = 440, to = 440, gain = 0.5;
    // vibrato is the speed of the wobble in Hz, and depth its size as a fraction of the frequency:
    // 0.01 means 1 % up and down.
    double attack = 0.005, decay = 0, release = 0.02, vibrato = 0, depth = 0, pan = 0;
};

// Adds the tone to what the buffer already holds; the buffer's size must be set beforehand.
void renderTone(const Tone& tone, clips::Pcm* pcm, bool wrap) {
    const double rate = pcm->rate;
    const size_t start = static_cast<size_t>(std::llround(tone.at * rate));
    const size_t count = static_cast<size_t>((tone.length + tone.release) * rate);
    // The glide multiplies the frequency by equal factors in equal times, so from 140 to 45 Hz it
    // passes about 79 Hz halfway, not 92.5. If either end is not positive, the ratio of 1 keeps
    // the pitch steady.
    const double ratio = tone.from > 0 && tone.to > 0 ? tone.to / tone.from : 1.0;
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        // Capped at 1, so the pitch stays at its final value throughout the release.
        const double along = tone.length > 0 ? std::min(1.0, t / tone.length) : 1.0;
        double frequency = tone.from * std::pow(ratio, along);
        if (tone.vibrato > 0) frequency *= 1.0 + tone.depth * std::sin(2.0 * kPi * tone.vibrato * t);
        // The phase is summed up in cycles, frame by frame. Computing it as frequency times t
        // would be wrong as soon as the pitch glides or wobbles.
        phase += frequency / rate;
        const double value =
            tone.gain * envelope(t, tone.length, tone.attack, tone.decay, tone.release) * waveAt(tone.wave, phase);
        mixInto(pcm, start + i, value, tone.pan, wrap);
    }
}

// lowpass and highpass are cutoff frequencies in Hz, and 0 switches that filter off.
struct NoiseBurst {
    double at = 0, length = 0.1, gain = 0.3, attack = 0.002, decay = 0, release = 0.02;
    double lowpass = 0, highpass = 0, pan = 0;
};

// The noise source belongs to the caller and runs on from burst to burst, so changing the order of
// bursts changes their samples.
void renderNoise(const NoiseBurst& burst, clips::Pcm* pcm, Noise* noise, bool wrap) {
    const double rate = pcm->rate;
    const size_t start = static_cast<size_t>(std::llround(burst.at * rate));
    const size_t count = static_cast<size_t>((burst.length + burst.release) * rate);
    // The share of the distance to the input that a one-pole filter covers per frame: about 0.57
    // for 6000 Hz at a rate of 44100. A value of 1 follows the input exactly, which is no
    // filtering.
    const double low = burst.lowpass > 0 ? 1.0 - std::exp(-2.0 * kPi * burst.lowpass / rate) : 1.0;
    // With 0 the state below stays at zero, so nothing is subtracted and the high-pass has no
    // effect.
    const double high = burst.highpass > 0 ? 1.0 - std::exp(-2.0 * kPi * burst.highpass / rate) : 0.0;
    double lowState = 0.0, highState = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        lowState += low * (noise->next() - lowState);
        // Follows the slow part of the signal; taking that away on the next line leaves the high
        // frequencies.
        highState += high * (lowState - highState);
        const double filtered = lowState - highState;
        const double value =
            burst.gain * envelope(t, burst.length, burst.attack, burst.decay, burst.release) * filtered;
        mixInto(pcm, start + i, value, burst.pan, wrap);
    }
}

// Ramps both ends to silence so that the clip starts and stops without a click; its very first and
// last frames become 0. At 44100 Hz, 0.002 s is 88 frames.
void fadeEnds(clips::Pcm* pcm, double seconds) {
    const size_t frames = pcm->frames();
    // Limited to half the clip, so the two ramps never overlap.
    const size_t fade = std::min(frames / 2, static_cast<size_t>(seconds * pcm->rate));
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(i) / static_cast<float>(fade);
        for (int c = 0; c < pcm->channels; ++c) {
            pcm->samples[i * static_cast<size_t>(pcm->channels) + static_cast<size_t>(c)] *= g;
            pcm->samples[(frames - 1 - i) * static_cast<size_t>(pcm->channels) + static_cast<size_t>(c)] *= g;
        }
    }
}

std::string lineError(size_t number, const std::string& message) {
    return "line " + std::to_string(number) + ": " + message;
}

// Frequency of a note name such as "C4", "F#3" or "Bb2"; 0 when it is none.
double noteFrequency(const std::string& name) {
    // Semitones above C rather than above A, because octave numbers change at C.
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0.0;
    int semitone = kSemitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // Exactly one character, the octave digit, must remain. The length is compared first, so for
    // "C#" the function returns before reading past the name.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0.0;
    // C4 gives 12 * 5 + 0 = 60 and A4 gives 69, the 440 Hz reference. "Bb2" gives 36 + 10 = 46,
    // about 116.5 Hz. "Cb4" comes out as 59, the same as B3.
    const int midi = 12 * (name[i] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// The steps of all pattern lines of one track, joined in the order they were read; renderScore
// repeats them to fill the bars.
struct Track {
    Settings settings;
    std::vector<std::string> steps;
};

// Builds a hit from the same tones and bursts as the effects: a falling sine for 'k', band-limited
// noise over a short tone for 's', and high-passed noise for 'h'. All of them wrap at the end of
// the loop.
void renderDrum(char hit, double at, double gain, double pan, clips::Pcm* pcm, Noise* noise) {
    if (hit == 'k') {
        Tone kick;
        // The pitch falls over the whole 0.25 s, but with a decay of 14 most of the level is gone
        // well before that.
        kick.at = at, kick.length = 0.25, kick.from = 140, kick.to = 45, kick.gain = gain;
        kick.attack = 0.002, kick.decay = 14, kick.release = 0.02, kick.pan = pan;
        renderTone(kick, pcm, true);
    } else if (hit == 's') {
        NoiseBurst snare;
        snare.at = at, snare.length = 0.18, snare.gain = gain * 0.8, snare.decay = 18;
        snare.lowpass = 6000, snare.highpass = 400, snare.pan = pan;
        renderNoise(snare, pcm, noise, true);
        Tone body;
        body.at = at, body.length = 0.08, body.from = 220, body.to = 160, body.gain = gain * 0.4;
        body.decay = 25, body.pan = pan;
        renderTone(body, pcm, true);
    } else if (hit == 'h') {
        NoiseBurst hat;
        hat.at = at, hat.length = 0.05, hat.gain = gain * 0.35, hat.decay = 60, hat.highpass = 7000;
        hat.pan = pan;
        renderNoise(hat, pcm, noise, true);
    }
}

} // namespace

// Reads one setting or one sound per line. *out is not touched until the complete recipe has been
// accepted, so on failure it keeps its contents and *error says why.
bool renderEffect(const std::string& recipe, clips::Pcm* out, std::string* error) {
    int rate = 44100, channels = 1;
    std::vector<Tone> tones;
    std::vector<NoiseBurst> bursts;
    std::istringstream in(recipe);
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines are skipped, so the numbers in messages match the text.
        ++number;
        const std::vector<std::string> parts = words(stripComment(line));
        if (parts.empty()) continue;
        const std::string& kind = parts[0];
        double value = 0.0;
        if (kind == "rate" || kind == "channels") {
            if (parts.size() != 2 || !toNumber(parts[1], &value)) {
                *error = lineError(number, "\"" + kind + "\" needs one number");
                return false;
            }
            // Only stored here: these lines may stand anywhere in the recipe, and their range is
            // checked after the loop.
            if (kind == "rate") rate = static_cast<int>(value);
            if (kind == "channels") channels = static_cast<int>(value);
            continue;
        }
        Settings s;
        std::string message;
        if (kind == "tone") {
            // The comma expression sets the message and yields true, so an unknown wave leaves
            // through the same exit as a bad setting.
            if (!parseSettings(parts, 1,
                               {"at", "len", "from", "to", "gain", "attack", "decay", "release", "vibrato", "depth",
                                "pan"},
                               &s, &message) ||
                (!knownWave(s.wave, false) && (message = "unknown wave \"" + s.wave + "\"", true))) {
                *error = lineError(number, message);
                return false;
            }
            Tone t;
            t.wave = s.wave;
            t.at = s.get("at", 0), t.length = s.get("len", 0.1), t.from = s.get("from", 440);
            // Without "to" the tone keeps its starting pitch, which is why from has to be set
            // before this line.
            t.to = s.get("to", t.from), t.gain = s.get("gain", 0.5), t.attack = s.get("attack", 0.005);
            t.decay = s.get("decay", 0), t.release = s.get("release", 0.02), t.vibrato = s.get("vibrato", 0);
            t.depth = s.get("depth", 0), t.pan = s.get("pan", 0);
            tones.push_back(t);
        } else if (kind == "noise") {
            if (!parseSettings(parts, 1, {"at", "len", "gain", "attack", "decay", "release", "lowpass", "highpass", "pan"},
                               &s, &message)) {
                *error = lineError(number, message);
                return false;
            }
            NoiseBurst b;
            b.at = s.get("at", 0), b.length = s.get("len", 0.1), b.gain = s.get("gain", 0.3);
            b.attack = s.get("attack", 0.002), b.decay = s.get("decay", 0), b.release = s.get("release", 0.02);
            b.lowpass = s.get("lowpass", 0), b.highpass = s.get("highpass", 0), b.pan = s.get("pan", 0);
            bursts.push_back(b);
        } else {
            *error = lineError(number, "unknown sound \"" + kind + "\"");
            return false;
        }
    }
    if (rate < 8000 || rate > 96000 || (channels != 1 && channels != 2)) {
        *error = "rate or channels out of range";
        return false;
    }
    // The latest moment at which something still sounds, releases included: a tone at 0.1 with
    // length 0.2 and release 0.02 ends at 0.32 s.
    double end = 0.0;
    for (const Tone& t : tones) end = std::max(end, t.at + t.length + t.release);
    for (const NoiseBurst& b : bursts) end = std::max(end, b.at + b.length + b.release);
    // The upper limit also bounds the buffer allocated below.
    if (end <= 0.0 || end > 30.0) {
        *error = "an effect lasts more than 0 and at most 30 seconds";
        return false;
    }
    out->rate = rate;
    out->channels = channels;
    out->samples.assign(static_cast<size_t>(end * rate) * static_cast<size_t>(channels), 0.0f);
    Noise noise;
    for (const Tone& t : tones) renderTone(t, out, false);
    for (const NoiseBurst& b : bursts) renderNoise(b, out, &noise, false);
    // The gain comes first because the fade can only lower samples, so the peak limit that level
    // applies still holds afterwards.
    level(out);
    fadeEnds(out, 0.002);
    return true;
}

// Reads the settings, the tracks and their patterns, then renders a stereo loop lasting exactly
// the given bars. As in renderEffect, *out is first changed once the whole score has been
// accepted.
bool renderScore(const std::string& score, int rate, clips::Pcm* out, std::string* error) {
    double tempo = 0;
    int bars = 0, steps = 8;
    std::map<std::string, Track> tracks;
    std::vector<std::string> order;
    std::istringstream in(score);
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = stripComment(line);
        const std::vector<std::string> parts = words(line);
        if (parts.empty()) continue;
        const std::string& first = parts[0];
        double value = 0.0;
        if (first == "tempo" || first == "bars" || first == "steps") {
            // The lower limit of 1 keeps tempo and steps from being zero where the step length is
            // divided by them.
            if (parts.size() != 2 || !toNumber(parts[1], &value) || value < 1 || value > 400) {
                *error = lineError(number, "\"" + first + "\" needs one number from 1 to 400");
                return false;
            }
            if (first == "tempo") tempo = value;
            if (first == "bars") bars = static_cast<int>(value);
            if (first == "steps") steps = static_cast<int>(value);
        } else if (first == "track") {
            if (parts.size() < 2 || tracks.count(parts[1])) {
                *error = lineError(number, "a track needs a new name");
                return false;
            }
            Track track;
            std::string message;
            if (!parseSettings(parts, 2, {"gain", "pan", "attack", "decay", "release", "vibrato", "depth"},
                               &track.settings, &message) ||
                (!knownWave(track.settings.wave, true) &&
                 (message = "unknown wave \"" + track.settings.wave + "\"", true))) {
                *error = lineError(number, message);
                return false;
            }
            tracks[parts[1]] = track;
            // The map sorts tracks by name, so their order in the score is kept apart. Drum tracks
            // share one noise source, which makes the rendering order matter.
            order.push_back(parts[1]);
        } else if (first.back() == ':') {
            // A track has to be declared before its patterns. Further lines for the same track
            // append to its steps.
            const auto it = tracks.find(first.substr(0, first.size() - 1));
            if (it == tracks.end()) {
                *error = lineError(number, "pattern of an unknown track \"" + first + "\"");
                return false;
            }
            const bool drums = it->second.settings.wave == "drum";
            for (size_t i = 1; i < parts.size(); ++i) {
                const std::string& token = parts[i];
                // Bar lines are for the reader of the score only: they take no time and are not
                // checked against the number of steps.
                if (token == "|") continue;
                const bool ok = token == "." || token == "-" ||
                                (drums ? token == "k" || token == "s" || token == "h" : noteFrequency(token) > 0);
                if (!ok) {
                    *error = lineError(number, "bad step \"" + token + "\"");
                    return false;
                }
                it->second.steps.push_back(token);
            }
        } else {
            *error = lineError(number, "unknown word \"" + first + "\"");
            return false;
        }
    }
    if (tempo <= 0 || bars <= 0 || tracks.empty()) {
        *error = "a score needs a tempo, a number of bars and at least one track";
        return false;
    }
    // A bar is four beats long: at tempo 120 with 8 steps, a step lasts 60 / 120 * 4 / 8 = 0.25 s,
    // so 2 bars make 16 steps and 4 s.
    const double stepSeconds = 60.0 / tempo * 4.0 / steps;
    const int totalSteps = bars * steps;
    out->rate = rate;
    out->channels = 2;
    // No room is added for the last release, since the tones are rendered with wrapping and that
    // tail goes to the start of the loop.
    out->samples.assign(static_cast<size_t>(std::llround(totalSteps * stepSeconds * rate)) * 2, 0.0f);
    Noise noise;
    for (const std::string& name : order) {
        const Track& track = tracks[name];
        // Also protects the modulo below from an empty pattern.
        if (track.steps.empty()) continue;
        const Settings& s = track.settings;
        // Repeats each pattern at its own length, so a pattern of 8 steps plays twice in 16, and
        // short and long patterns can run side by side.
        const auto at = [&](int step) { return track.steps[static_cast<size_t>(step) % track.steps.size()]; };
        for (int step = 0; step < totalSteps; ++step) {
            const std::string token = at(step);
            // A "-" makes no sound of its own: the note before it has already counted it as held
            // time. On a drum track it is simply a rest.
            if (token == "." || token == "-") continue;
            const double start = step * stepSeconds;
            if (s.wave == "drum") {
                renderDrum(token[0], start, s.get("gain", 0.3), s.get("pan", 0), out, &noise);
                continue;
            }
            // "C4 - - ." gives 3 held steps, or 0.75 s at 0.25 s a step. The search may run past
            // the last step, as the sound wraps as well, but stops at one full loop.
            int held = 1;
            while (held < totalSteps && at(step + held) == "-") ++held;
            Tone tone;
            tone.wave = s.wave;
            tone.at = start;
            tone.length = held * stepSeconds;
            tone.from = tone.to = noteFrequency(token);
            tone.gain = s.get("gain", 0.2), tone.pan = s.get("pan", 0), tone.attack = s.get("attack", 0.01);
            tone.decay = s.get("decay", 2), tone.release = s.get("release", 0.08);
            tone.vibrato = s.get("vibrato", 0), tone.depth = s.get("depth", 0);
            renderTone(tone, out, true);
        }
    }
    // Scales by peak rather than loudness. No fade follows, because it would leave a dip where the
    // loop's end meets its start.
    normalise(out, 0.8f);
    return true;
}

// Brings the loudest sample to peak, raising quiet clips as well as lowering loud ones. Silence is
// left alone, which also avoids dividing by zero.
void normalise(clips::Pcm* pcm, float peak) {
    float loudest = 0.0f;
    for (float v : pcm->samples) loudest = std::max(loudest, std::fabs(v));
    if (loudest <= 0.0f) return;
    const float gain = peak / loudest;
    for (float& v : pcm->samples) v *= gain;
}

// The RMS of the loudest tenth of a second, not of the whole clip, so that silence around a short
// sound does not make it count as quiet. A shorter clip is measured as a single window.
double loudness(const clips::Pcm& pcm) {
    const size_t channels = static_cast<size_t>(std::max(pcm.channels, 1));
    const size_t frames = pcm.frames();
    if (frames == 0) return 0.0;
    const size_t window = std::min(frames, static_cast<size_t>(pcm.rate / 10));
    // A running sum of squares over the window, one frame at a time.
    double sum = 0.0, loudest = 0.0;
    const auto power = [&](size_t frame) {
        double p = 0.0;
        for (size_t c = 0; c < channels; ++c) {
            const double v = pcm.samples[frame * channels + c];
            p += v * v;
        }
        return p;
    };
    for (size_t i = 0; i < frames; ++i) {
        sum += power(i);
        // Drops the frame that has just left the window, so each step costs the same however long
        // the window is.
        if (i >= window) sum -= power(i - window);
        // Counts full windows only: with 4410 frames the first comparison is at i = 4409.
        if (i + 1 >= window) loudest = std::max(loudest, sum);
    }
    return std::sqrt(std::max(loudest, 0.0) / static_cast<double>(window * channels));
}

// Aims for kLoudness but takes the smaller gain if that would push the peak over kCeiling, so a
// clip with sharp peaks may end up quieter than the target. Silence is left unchanged.
void level(clips::Pcm* pcm) {
    float peak = 0.0f;
    for (float v : pcm->samples) peak = std::max(peak, std::fabs(v));
    const double rms = loudness(*pcm);
    if (peak <= 0.0f || rms <= 0.0) return;
    const double gain = std::min(kLoudness / rms, static_cast<double>(kCeiling) / peak);
    for (float& v : pcm->samples) v = static_cast<float>(v * gain);
}

// Cuts both ends back to the first and last frame in which some channel exceeds the threshold,
// keeping margin seconds around them, and then levels and fades what remains.
void trimAndLevel(clips::Pcm* pcm, float threshold, double margin) {
    const size_t channels = static_cast<size_t>(pcm->channels);
    const size_t frames = pcm->frames();
    size_t first = frames, last = 0;
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            if (std::fabs(pcm->samples[i * channels + c]) > threshold) {
                first = std::min(first, i);
                last = i;
            }
        }
    }
    if (first >= frames) return; // silence stays as it is
    const size_t keep = static_cast<size_t>(margin * pcm->rate);
    // The comparison keeps the unsigned subtraction from wrapping: with first = 500 and keep = 882
    // the clip starts at 0.
    first = first > keep ? first - keep : 0;
    last = std::min(frames - 1, last + keep);
    // last is inclusive, hence the + 1. The copy is complete before it replaces the samples that
    // the iterators point into.
    pcm->samples = std::vector<float>(pcm->samples.begin() + static_cast<std::ptrdiff_t>(first * channels),
                                      pcm->samples.begin() + static_cast<std::ptrdiff_t>((last + 1) * channels));
    level(pcm);
    fadeEnds(pcm, 0.005);
}

// Chooses the format by the end of the path, which must be in lower case. The path is not opened,
// as the encoded bytes go to *out; any other ending returns false.
bool encodeFor(const std::string& path, const clips::Pcm& pcm, std::vector<uint8_t>* out) {
    const auto endsWith = [&](const char* suffix) {
        const size_t n = std::strlen(suffix);
        return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
    };
    if (endsWith(".aac")) return clips::encodeAdtsAac(pcm, pcm.channels == 1 ? 48000 : 128000, out);
    if (endsWith(".mp3")) return clips::encodeMp3(pcm, pcm.channels == 1 ? 64000 : 128000, out);
    if (endsWith(".wav")) return clips::encodeWav(pcm, clips::WavSample::S16, out);
    return false;
}

namespace {

constexpr int kAacFrame = 1024;
// The position in this table is the rate index stored in ADTS headers, so the order must not
// change. Both the writer and adtsSeconds use it.
const int kAdtsRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// Appends one raw AAC frame with its ADTS header (AAC LC, mono, no CRC).
void appendAdts(int rateIndex, const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    // The length field counts the 7 header bytes too and is split over three of them as 2, 8 and 3
    // bits. For 200 bytes of data, 207 gives 0x40, 0x19 and 0xFF, including the other bits those
    // bytes carry.
    const size_t length = size + 7;
    const uint8_t header[7] = {0xFF,
                               0xF1,
                               static_cast<uint8_t>((1 << 6) | (rateIndex << 2)),
                               static_cast<uint8_t>((1 << 6) | ((length >> 11) & 0x03)),
                               static_cast<uint8_t>((length >> 3) & 0xFF),
                               static_cast<uint8_t>(((length & 0x07) << 5) | 0x1F),
                               0xFC};
    out->insert(out->end(), header, header + 7);
    out->insert(out->end(), data, data + size);
}

} // namespace

// Encodes all clips in one run of a single encoder, as one long stream with silence between them.
// The clips must be mono and share one rate from the ADTS table. When it returns false, *files may
// hold partial results.
bool encodeAdtsBatch(const std::vector<clips::Pcm>& pcms, int bitRate, std::vector<std::vector<uint8_t>>* files) {
    files->assign(pcms.size(), {});
    if (pcms.empty()) return true;
    const int rate = pcms[0].rate;
    const int* found = std::find(std::begin(kAdtsRates), std::end(kAdtsRates), rate);
    if (found == std::end(kAdtsRates)) return false;
    const int rateIndex = static_cast<int>(found - std::begin(kAdtsRates));
    // Where each clip's frames start in the joined stream, and how many.
    std::vector<size_t> first, count;
    size_t frames = 2; // silence before the first clip
    for (const clips::Pcm& pcm : pcms) {
        if (pcm.rate != rate || pcm.channels != 1) return false;
        first.push_back(frames);
        // Rounded up, so a clip's last frame may end in silence. Clips of 3000 and 1000 samples
        // take 3 frames from frame 2 and 1 frame from frame 7, in a stream of 10.
        count.push_back((pcm.samples.size() + kAacFrame - 1) / kAacFrame);
        frames += count.back() + 2;
    }

    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    // Frees the encoder on every way out, including the early returns below.
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> encoderGuard(
        encoder, [](AVCodecContext* context) { avcodec_free_context(&context); });
    if (!encoder) return false;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = rate;
    av_channel_layout_default(&encoder->ch_layout, 1);
    encoder->bit_rate = bitRate;
    encoder->time_base = AVRational{1, rate};
    // The coder option has to be set before the encoder is opened, while frame_size is known only
    // afterwards. All the frame arithmetic here depends on its being 1024.
    if (av_opt_set(encoder->priv_data, "aac_coder", "fast", 0) < 0 || avcodec_open2(encoder, codec, nullptr) < 0 ||
        encoder->frame_size != kAacFrame)
        return false;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = packet && frame;
    size_t clip = 0;
    // Takes every packet that is ready. EAGAIN means the encoder wants more input, and EOF comes
    // once it has been flushed; neither is a failure.
    const auto drain = [&]() {
        while (ok) {
            const int received = avcodec_receive_packet(encoder, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            if (received < 0) {
                ok = false;
                return;
            }
            // A packet stamped p decodes to the samples p to p + 1024 of
            // the joined stream; it goes to the clip whose frames, widened by
            // one on either side, take in that frame.
            const int64_t index = packet->pts / kAacFrame;
            while (clip < pcms.size() && index > static_cast<int64_t>(first[clip] + count[clip])) ++clip;
            // With clips at frames 2 to 4 and 7, packets 1 to 5 go to the first and 6 to 8 to the
            // second; packets 0 and 9 are dropped. The extra packets matter because AAC frames
            // overlap, so a decoder needs the neighbours to rebuild a clip's edges.
            if (clip < pcms.size() && index + 1 >= static_cast<int64_t>(first[clip]))
                appendAdts(rateIndex, packet->data, static_cast<size_t>(packet->size), &(*files)[clip]);
            av_packet_unref(packet);
        }
    };
    // Kept apart from clip, because the encoder delivers packets later than it takes samples in.
    size_t next = 0; // clip whose samples come next
    for (size_t f = 0; ok && f < frames; ++f) {
        // The encoder may still hold a reference to the previous buffer, so each frame lets go of
        // it and gets a new one instead of overwriting it.
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = rate;
        frame->nb_samples = kAacFrame;
        av_channel_layout_default(&frame->ch_layout, 1);
        if (av_frame_get_buffer(frame, 0) < 0) {
            ok = false;
            break;
        }
        auto* samples = reinterpret_cast<float*>(frame->extended_data[0]);
        // Silence for the gaps between clips and for the unfilled end of a clip's last frame.
        std::fill(samples, samples + kAacFrame, 0.0f);
        while (next < pcms.size() && f >= first[next] + count[next]) ++next;
        if (next < pcms.size() && f >= first[next]) {
            const std::vector<float>& source = pcms[next].samples;
            const size_t from = (f - first[next]) * kAacFrame;
            // For 3000 samples the third frame starts at 2048 and copies 952. An empty clip has no
            // frames and is passed over above, so from stays within the source.
            const size_t n = std::min<size_t>(kAacFrame, source.size() - from);
            for (size_t i = 0; i < n; ++i) samples[i] = std::max(-1.0f, std::min(1.0f, source[from + i]));
        }
        // Counted in samples, matching the time base of 1 / rate; drain finds a packet's frame by
        // dividing this by 1024.
        frame->pts = static_cast<int64_t>(f * kAacFrame);
        if (avcodec_send_frame(encoder, frame) < 0) ok = false;
        drain();
    }
    if (ok) {
        // A null frame tells the encoder that the input has ended, so it hands over the packets it
        // was still holding back.
        avcodec_send_frame(encoder, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // A clip that received no packets makes the whole batch fail, as an empty clip at the start of
    // the list could.
    for (size_t i = 0; ok && i < files->size(); ++i) ok = (*files)[i].size() > 0;
    return ok;
}

namespace {

// Does not own the bytes, so they must outlive the reader that uses it.
struct Source {
    const std::vector<uint8_t>* bytes;
    size_t position = 0;
};

// FFmpeg's read callback: it copies what is left, up to size, and reports the end with AVERROR_EOF
// instead of a count of 0.
int readSource(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<Source*>(opaque);
    const size_t left = source->bytes->size() - source->position;
    const size_t n = std::min(left, static_cast<size_t>(size));
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buffer, source->bytes->data() + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

// Seconds of an ADTS stream from its frame headers; negative when bytes are
// not ADTS from start to end.
double adtsSeconds(const std::vector<uint8_t>& bytes) {
    // Hops from header to header by the stored frame length and decodes nothing.
    const int* kRates = kAdtsRates;
    size_t at = 0;
    int64_t samples = 0;
    int rate = 0;
    while (at + 7 <= bytes.size()) {
        const uint8_t* h = bytes.data() + at;
        // The mask leaves out the MPEG version bit and the CRC bit, so 0xF1 and 0xF9 both pass.
        // The layer bits must be zero, which turns away an MP3 header such as 0xFB.
        if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) return -1.0;
        const int index = (h[2] >> 2) & 0x0F;
        const size_t length = (static_cast<size_t>(h[3] & 0x03) << 11) | (static_cast<size_t>(h[4]) << 3) | (h[5] >> 5);
        // A length below the header's own 7 bytes cannot be right, and 0 would keep the loop in
        // place for ever. A change of rate is refused because the total is divided by a single
        // rate.
        if (index >= 13 || length < 7 || (rate && kRates[index] != rate)) return -1.0;
        rate = kRates[index];
        // The field stores the number of 1024-sample blocks in the frame less one.
        samples += 1024 * ((h[6] & 0x03) + 1);
        at += length;
    }
    // A cut-off last frame carries the position past the end, and stray bytes leave it short; both
    // give -1. For 44 frames at 44100 Hz the result is 45056 / 44100, about 1.02 s.
    return at == bytes.size() && rate ? static_cast<double>(samples) / rate : -1.0;
}

} // namespace

// Counts headers for a plain ADTS stream and otherwise lets FFmpeg decode the data to count the
// samples. A failure gives a negative value.
double decodedSeconds(const std::vector<uint8_t>& bytes) {
    const double adts = adtsSeconds(bytes);
    if (adts > 0.0) return adts;
    av_log_set_level(AV_LOG_ERROR);
    // Declared before the guards, so it is destroyed after the contexts that read through it.
    Source source{&bytes};
    constexpr int kIoSize = 4096;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoSize));
    AVIOContext* io = avio_alloc_context(ioBuffer, kIoSize, 0, &source, readSource, nullptr, nullptr);
    if (!io) {
        // Until the context exists, the buffer is still ours to free.
        av_free(ioBuffer);
        return -1.0;
    }
    std::unique_ptr<AVIOContext, void (*)(AVIOContext*)> ioGuard(io, [](AVIOContext* context) {
        // avio_context_free does not free the buffer. It is taken from the context because FFmpeg
        // may have replaced the one passed in.
        av_freep(&context->buffer);
        avio_context_free(&context);
    });
    AVFormatContext* input = avformat_alloc_context();
    if (!input) return -1.0;
    input->pb = io;
    // On failure avformat_open_input frees the context itself, so the guard that closes it is
    // created only after success.
    if (avformat_open_input(&input, nullptr, nullptr, nullptr) < 0) return -1.0;
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> inputGuard(
        &input, [](AVFormatContext** context) { avformat_close_input(context); });
    if (avformat_find_stream_info(input, nullptr) < 0) return -1.0;
    // Picks the audio stream, since a container may hold others, such as a cover picture.
    const int stream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) return -1.0;
    const AVCodec* codec = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoderGuard(
        decoder, [](AVCodecContext* context) { avcodec_free_context(&context); });
    if (!decoder || avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
        return -1.0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t samples = 0;
    int rate = 0;
    bool ok = packet && frame;
    const auto drain = [&]() {
        while (ok) {
            const int received = avcodec_receive_frame(decoder, frame);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            if (received < 0) {
                ok = false;
                return;
            }
            // nb_samples counts per channel, so stereo does not double the duration.
            samples += frame->nb_samples;
            rate = frame->sample_rate;
        }
    };
    while (ok && av_read_frame(input, packet) >= 0) {
        // Packets of other streams are only released. Draining after each one keeps the decoder
        // ready to accept the next.
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) < 0) ok = false;
        av_packet_unref(packet);
        drain();
    }
    if (ok) {
        // A null packet ends the input, and the decoder gives out the frames it has delayed;
        // without it the duration could come out short.
        avcodec_send_packet(decoder, nullptr);
        drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // The rate is still 0 when not a single frame was decoded.
    if (!ok || rate <= 0) return -1.0;
    return static_cast<double>(samples) / rate;
}

// Reads in binary mode, so line endings arrive unchanged. An empty file gives an empty text and
// still counts as success.
bool readText(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *text = buffer.str();
    return !in.bad();
}

} // namespace soundkit
