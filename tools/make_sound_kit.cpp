// Makes the game's sounds (see assets/sound/CMakeLists.txt):
//   make_sound_kit effect RECIPE OUTPUT          an effect from its recipe
//   make_sound_kit music SCORE OUTPUT            a looping tune from its score
//   make_sound_kit speak PHRASES FOLDER LIST     every "KEY | words" line of
//                                                PHRASES as FOLDER/KEY.aac
//   make_sound_kit numbers FIRST LAST FOLDER LIST
//                                                the numbers FIRST..LAST as
//                                                FOLDER/N-2.aac
//   make_sound_kit durations OUTPUT LIST...      the duration table from lists
// speak and numbers write LIST last: one "MEMBER<tab>SECONDS" line per clip,
// measured by decoding the encoded file, with the member named as the
// duration table names it ("./voiceOver/KEY.aac", "./numbers/N-2.aac"). The
// phrase "[silence S]" is S seconds of quiet. Every clip is spoken in one
// process, through espeak-ng's library.

#include "tools/ToolArguments.h"
#include "tools/sound_kit/SoundKit.h"

#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns 1 so that a caller can report and leave in one statement, "return fail(...)"; main
// passes that value on as the exit status.
int fail(const std::string& message) {
    std::fprintf(stderr, "make_sound_kit: %s\n", message.c_str());
    return 1;
}

bool writeText(const std::string& path, const std::string& text) {
    return clips::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Rendering finishes before OUTPUT is touched, so a recipe that cannot be read or rendered leaves
// an earlier file as it was. Errors in the recipe itself are reported under its path.
int makeEffect(const std::string& recipePath, const std::string& output) {
    std::string recipe, error;
    clips::Pcm pcm;
    std::vector<uint8_t> bytes;
    if (!soundkit::readText(recipePath, &recipe)) return fail("cannot read " + recipePath);
    if (!soundkit::renderEffect(recipe, &pcm, &error)) return fail(recipePath + ": " + error);
    if (!soundkit::encodeFor(output, pcm, &bytes) || !clips::writeFile(output, bytes))
        return fail("cannot write " + output);
    return 0;
}

// Takes the same path as makeEffect, with the score renderer in place of the effect one.
int makeMusic(const std::string& scorePath, const std::string& output) {
    std::string score, error;
    clips::Pcm pcm;
    std::vector<uint8_t> bytes;
    if (!soundkit::readText(scorePath, &score)) return fail("cannot read " + scorePath);
    if (!soundkit::renderScore(score, 44100, &pcm, &error)) return fail(scorePath + ": " + error);
    if (!soundkit::encodeFor(output, pcm, &bytes) || !clips::writeFile(output, bytes))
        return fail("cannot write " + output);
    return 0;
}

// espeak-ng hands its samples to a callback; they gather here.
std::vector<short>* gSpoken = nullptr;

// espeak-ng may deliver one utterance in several blocks, so each is appended, and it signals the
// end with a null block, which is skipped. Returning 0 tells it to carry on; 1 would stop the
// synthesis.
int collect(short* wav, int count, espeak_EVENT*) {
    if (wav && count > 0 && gSpoken) gSpoken->insert(gSpoken->end(), wav, wav + count);
    return 0;
}

// Holds espeak-ng open for a run: start once, say as often as needed, and the destructor closes
// it. The library's state and gSpoken are both global to the process, so two Speakers must not be
// in use together.
class Speaker {
public:
    bool start() {
        // The result is the sample rate in Hz, or negative on failure. Synchronous output makes
        // espeak_Synth return only after the last callback, which say relies on, and the DONT_EXIT
        // option lets a missing voice folder come back as an error instead of ending the process.
        _rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (_rate <= 0) return false;
        espeak_SetSynthCallback(collect);
        // One friendly voice for every clip: a bright female variant, a
        // little slower and higher than the default.
        if (espeak_SetVoiceByName("en-us+f3") != EE_OK) return false;
        espeak_SetParameter(espeakRATE, 140, 0);
        espeak_SetParameter(espeakPITCH, 62, 0);
        espeak_SetParameter(espeakRANGE, 70, 0);
        return true;
    }
    ~Speaker() {
        // _rate is positive as soon as the library has opened, so it is also closed when start
        // failed later, at the voice.
        if (_rate > 0) espeak_Terminate();
    }

    // Points the callback at a local vector for the length of one synthesis, then turns what
    // gathered there into mono floats at the library's rate.
    bool say(const std::string& words, clips::Pcm* pcm) {
        std::vector<short> samples;
        gSpoken = &samples;
        // The size counts the terminating zero, hence the + 1.
        const espeak_ERROR result =
            espeak_Synth(words.c_str(), words.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        // Must be cleared before any return, since samples dies with this call and a stale pointer
        // would have collect write into freed memory.
        gSpoken = nullptr;
        // Words that yield no sound count as a failure even when the library reports success, so
        // no empty clip goes on to the encoder.
        if (result != EE_OK || samples.empty()) return false;
        pcm->rate = _rate;
        pcm->channels = 1;
        pcm->samples.resize(samples.size());
        // Scales 16-bit samples into -1 to just under 1: -32768 becomes -1.0 and 16384 becomes
        // 0.5.
        for (size_t i = 0; i < samples.size(); ++i) pcm->samples[i] = static_cast<float>(samples[i]) / 32768.0f;
        soundkit::trimAndLevel(pcm, 0.01f, 0.03);
        return true;
    }

    int rate() const { return _rate; }

private:
    // Stays 0 until start has run, which the destructor reads as nothing to close.
    int _rate = 0;
};

struct Clip {
    std::string file;   // written as FOLDER/file
    std::string member; // its duration table member
    std::string words;
};

// Speaks every clip, encodes them together, measures each file; the list is
// written last.
int speakAll(const std::vector<Clip>& clipsToSpeak, const std::string& folder, const std::string& listPath) {
    // Needed even for a list of pure silences, because they take their sample rate from it.
    Speaker speaker;
    if (!speaker.start()) return fail("espeak-ng cannot start with its English voice");
    // Sized once up front, so entry i belongs to clip i here, in files and in the list alike.
    std::vector<clips::Pcm> spoken(clipsToSpeak.size());
    for (size_t i = 0; i < clipsToSpeak.size(); ++i) {
        const Clip& clip = clipsToSpeak[i];
        clips::Pcm& pcm = spoken[i];
        double quiet = 0.0;
        // sscanf returns 1 once the number is read; ordinary words fail to match the opening
        // literal and go to the voice instead. At a rate of 22050, "[silence 0.5]" becomes 11025
        // zero samples.
        if (std::sscanf(clip.words.c_str(), "[silence %lf]", &quiet) == 1) {
            // Zero is refused and 10 is still allowed, which also bounds the buffer allocated
            // below.
            if (quiet <= 0.0 || quiet > 10.0) return fail("silence of 0 to 10 seconds only: " + clip.file);
            pcm.rate = speaker.rate();
            pcm.channels = 1;
            pcm.samples.assign(static_cast<size_t>(quiet * pcm.rate), 0.0f);
        } else if (!speaker.say(clip.words, &pcm)) {
            return fail("espeak-ng could not say \"" + clip.words + "\"");
        }
    }
    std::vector<std::vector<uint8_t>> files;
    // Encoding the whole batch before the first write means that a phrase that cannot be spoken or
    // encoded leaves the folder untouched.
    if (!soundkit::encodeAdtsBatch(spoken, 48000, &files)) return fail("cannot encode the clips of " + listPath);
    std::ostringstream list;
    list.precision(6);
    // Six digits after the point, as in 1.500000; writeDurations later copies this text unchanged
    // as a JSON number.
    list << std::fixed;
    for (size_t i = 0; i < clipsToSpeak.size(); ++i) {
        const std::string path = folder + "/" + clipsToSpeak[i].file;
        if (!clips::writeFile(path, files[i])) return fail("cannot write " + path);
        // Measured from the encoded bytes, since AAC works in whole frames and the length can
        // differ from that of the samples that went in.
        const double seconds = soundkit::decodedSeconds(files[i]);
        if (seconds <= 0.0) return fail("cannot measure what was written to " + path);
        list << clipsToSpeak[i].member << '\t' << seconds << '\n';
    }
    // Reached only after every clip was written and measured, so a run that fails earlier leaves
    // the former list in place.
    return writeText(listPath, list.str()) ? 0 : fail("cannot write " + listPath);
}

// Strips the carriage return too, so files with Windows line ends read the same. Blank text
// returns early, before the missing position could be used in the arithmetic.
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

int speakPhrases(const std::string& phrasesPath, const std::string& folder, const std::string& listPath) {
    std::string text;
    if (!soundkit::readText(phrasesPath, &text)) return fail("cannot read " + phrasesPath);
    std::vector<Clip> phrases;
    std::map<std::string, size_t> seen;
    std::istringstream in(text);
    size_t number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counts skipped lines as well, so the number in a message matches the line in an editor.
        ++number;
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        // Splits at the first bar only: "ok | a | b" gives the key "ok" and the words "a | b".
        // Without a bar both stay empty and the check below refuses the line.
        const size_t bar = line.find('|');
        const std::string key = bar == std::string::npos ? "" : trim(line.substr(0, bar));
        const std::string words = bar == std::string::npos ? "" : trim(line.substr(bar + 1));
        const std::string where = phrasesPath + ":" + std::to_string(number);
        // Keys become file names: nothing that leaves the folder.
        if (words.empty() || !tools::isPlainFileName(key))
            return fail(where + ": expected \"KEY | words\" with a key that is a plain file name");
        // A repeated key would write the same file twice and put its member in the list twice.
        if (!seen.emplace(key, number).second) return fail(where + ": \"" + key + "\" is given twice");
        phrases.push_back({key + ".aac", "./voiceOver/" + key + ".aac", words});
    }
    return speakAll(phrases, folder, listPath);
}

int speakNumbers(const char* firstText, const char* lastText, const std::string& folder,
                 const std::string& listPath) {
    const long first = std::strtol(firstText, nullptr, 10), last = std::strtol(lastText, nullptr, 10);
    // Equal ends are fine and give one clip; the upper limit of 1000000 bounds the batch held in
    // memory.
    if (first < 0 || last < first || last > 1000000) return fail("numbers need 0 <= FIRST <= LAST");
    std::vector<Clip> numbers;
    for (long n = first; n <= last; ++n) {
        const std::string name = std::to_string(n);
        // For 7 the file is "7-2.aac", the member "./numbers/7-2.aac" and the spoken words "7".
        numbers.push_back({name + "-2.aac", "./numbers/" + name + "-2.aac", name});
    }
    return speakAll(numbers, folder, listPath);
}

// Joins the lists into one JSON object, members in name order.
int writeDurations(const std::string& output, const std::vector<std::string>& lists) {
    // The map sorts by member, so the order of the lists on the command line does not change the
    // output.
    std::map<std::string, std::string> members;
    for (const std::string& listPath : lists) {
        std::string text;
        if (!soundkit::readText(listPath, &text)) return fail("cannot read " + listPath);
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos) return fail(listPath + ": a line without a tab");
            const std::string member = line.substr(0, tab);
            // Members go into the JSON without escaping, so a quote or backslash would break the
            // string and is refused.
            if (member.find_first_of("\"\\") != std::string::npos) return fail(listPath + ": bad member " + member);
            // Repeats are refused across all lists together, not just within one.
            if (!members.emplace(member, line.substr(tab + 1)).second)
                return fail("\"" + member + "\" comes twice");
        }
    }
    std::string json = "{\n";
    // JSON allows no comma after the last member, hence the look at the next element. Lists
    // without lines still give a valid, empty object.
    for (auto it = members.begin(); it != members.end(); ++it)
        json += "  \"" + it->first + "\": " + it->second + (std::next(it) == members.end() ? "\n" : ",\n");
    json += "}\n";
    return writeText(output, json) ? 0 : fail("cannot write " + output);
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_sound_kit",
                            "usage: make_sound_kit effect RECIPE OUTPUT | music SCORE OUTPUT |\n"
                            "       speak PHRASES FOLDER LIST | numbers FIRST LAST FOLDER LIST |\n"
                            "       durations OUTPUT LIST...\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    const std::vector<std::string>& a = line.operands();
    // An empty command stands for no operands, so a[0] is not read and the last refusal below
    // applies.
    const std::string command = a.empty() ? "" : a[0];
    if (command == "effect" && a.size() == 3) return makeEffect(a[1], a[2]);
    if (command == "music" && a.size() == 3) return makeMusic(a[1], a[2]);
    if (command == "speak" && a.size() == 4) return speakPhrases(a[1], a[2], a[3]);
    if (command == "numbers" && a.size() == 5) return speakNumbers(a[1].c_str(), a[2].c_str(), a[3], a[4]);
    // At least one list is required; everything after OUTPUT is taken as one.
    if (command == "durations" && a.size() >= 3) return writeDurations(a[1], std::vector<std::string>(a.begin() + 2, a.end()));
    // Tells a wrong argument count for a real command from an unknown command. A command added
    // above must be added here too, or its misuse gets the wrong message.
    const bool known = command == "effect" || command == "music" || command == "speak" || command == "numbers" ||
                       command == "durations";
    return line.refuse(known ? "wrong arguments for " + command : "takes a command: effect, music, speak, numbers or durations");
}
