// The built bundle against the sound kit's tables (assets/manifest/sounds.txt,
// voice.txt, localisation.txt): every sound is found and decodes, every voice
// key has its clip and a duration that matches it, and the localised texts
// have the same keys in every language.

#include "engine/audio/linux/CDAudioFileData.h"
#include "engine/platform/FileUtils.h"
#include "tests/assets/KitTables.h"

#include <AL/al.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {


struct Decoded {
    bool ok = false;
    int channels = 0;
    int rate = 0;
    double seconds = 0.0;
    // Interleaved, as the player is handed them (16-bit files only).
    std::vector<int16_t> samples;
};

// Decodes a bundle file with the reader the sound-effect service uses.
Decoded decode(const std::string& path) {
    uint32_t size = 0;
    int format = 0, rate = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> data(
        engine::CDLoadAudioFileData(kit::kBundle + "/" + path, &size, &format, &rate), &std::free);
    Decoded decoded;
    if (!data || rate <= 0) return decoded;
    const int channels = format == AL_FORMAT_STEREO8 || format == AL_FORMAT_STEREO16 ? 2 : 1;
    const int bytes = format == AL_FORMAT_MONO16 || format == AL_FORMAT_STEREO16 ? 2 : 1;
    decoded.ok = size > 0;
    decoded.channels = channels;
    decoded.rate = rate;
    decoded.seconds = static_cast<double>(size) / (channels * bytes) / rate;
    if (bytes == 2) {
        decoded.samples.resize(size / 2);
        std::memcpy(decoded.samples.data(), data.get(), decoded.samples.size() * 2);
    }
    return decoded;
}

// How loud a clip sounds, in dB of full scale: the RMS of its loudest 100 ms
// (of the whole clip when shorter). Minus infinity for silence.
double loudnessDb(const Decoded& clip) {
    const size_t channels = static_cast<size_t>(clip.channels);
    const size_t frames = clip.samples.size() / channels;
    const size_t window = std::min(frames, static_cast<size_t>(clip.rate / 10));
    std::vector<double> power(frames + 1, 0.0); // power[i]: the sum over the first i frames
    for (size_t i = 0; i < frames; ++i) {
        double p = 0.0;
        for (size_t c = 0; c < channels; ++c) {
            const double v = clip.samples[i * channels + c] / 32768.0;
            p += v * v;
        }
        power[i + 1] = power[i] + p;
    }
    double loudest = 0.0;
    for (size_t end = window; end <= frames && window > 0; ++end)
        loudest = std::max(loudest, power[end] - power[end - window]);
    return loudest > 0.0 ? 10.0 * std::log10(loudest / static_cast<double>(window * channels)) : -INFINITY;
}

rapidjson::Document parseJson(const std::string& path) {
    rapidjson::Document document;
    document.Parse(kit::readFile(kit::kBundle + "/" + path).c_str());
    return document;
}

class SoundKitTest : public kit::BundleFileTest {};

} // namespace

TEST_F(SoundKitTest, EverySoundVoiceClipAndTextFileIsFoundOnEveryDeviceProfile) {
    std::vector<std::string> paths;
    for (const kit::ManifestEntry& entry : kit::readManifest("sounds.txt")) paths.push_back(entry.name());
    for (const std::string& key : kit::voiceKeys()) paths.push_back(kit::clipOf(key).first);
    for (const char* code : kit::kLanguages) paths.push_back(std::string("localizations/") + code + ".lproj/Localizable.json");

    for (const auto& [profile, searchPaths] : kit::searchPathsOfEveryProfile()) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setSearchPaths(searchPaths);
        for (const std::string& path : paths) {
            const std::string found = files->fullPathForFilename(path);
            EXPECT_EQ(found, kit::kBundle + "/" + path) << profile << ": " << path;
        }
    }
}

// Effects and music decode; each file is encoded as its name says, music is
// a stereo tune long enough to loop and effects are short.
TEST_F(SoundKitTest, EveryEffectAndTuneDecodesAsItsNameSays) {
    for (const kit::ManifestEntry& entry : kit::readManifest("sounds.txt")) {
        const std::string& path = entry.name();
        const std::string extension = path.substr(path.rfind('.'));
        if (extension == ".json") continue;
        SCOPED_TRACE(path);
        const std::string bytes = kit::readFile(kit::kBundle + "/" + path);
        ASSERT_GT(bytes.size(), 8u);
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
        bool asNamed = false;
        if (extension == ".wav") asNamed = bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
        if (extension == ".aac") asNamed = byte(0) == 0xFF && (byte(1) & 0xF6) == 0xF0; // ADTS
        if (extension == ".mp3") asNamed = bytes.substr(0, 3) == "ID3" || (byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0);
        EXPECT_TRUE(asNamed) << "not encoded as " << extension;

        const Decoded decoded = decode(path);
        ASSERT_TRUE(decoded.ok);
        if (path.rfind("Game-Assets/audio/music/", 0) == 0) {
            EXPECT_EQ(decoded.channels, 2);
            EXPECT_GE(decoded.seconds, 10.0);
            EXPECT_LE(decoded.seconds, 60.0);
        } else {
            EXPECT_GE(decoded.seconds, 0.05);
            EXPECT_LE(decoded.seconds, 3.0);
        }
    }
}

// Effects and voice clips play side by side, so none may stand out: each is
// within 3 dB of the kit's median loudness, and none reaches full scale (a
// clipped sample decodes to the 16-bit limit).
TEST_F(SoundKitTest, EveryEffectAndVoiceClipIsAsLoudAsTheOthersAndNoneClips) {
    std::vector<std::string> paths;
    for (const kit::ManifestEntry& entry : kit::readManifest("sounds.txt")) {
        const std::string& path = entry.name();
        if (path.rfind("Game-Assets/audio/music/", 0) != 0 && path.substr(path.rfind('.')) != ".json")
            paths.push_back(path);
    }
    for (const std::string& key : kit::voiceKeys()) paths.push_back(kit::clipOf(key).first);

    std::vector<std::pair<double, std::string>> levels;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Decoded clip = decode(path);
        ASSERT_TRUE(clip.ok);
        ASSERT_FALSE(clip.samples.empty()) << "not 16-bit";
        size_t clipped = 0;
        for (int16_t v : clip.samples) clipped += v >= 32767 || v <= -32767;
        EXPECT_EQ(clipped, 0u);
        const double db = loudnessDb(clip);
        if (std::isinf(db)) {
            EXPECT_EQ(path, kit::clipOf("Pause").first) << "only the pause is silent";
            continue;
        }
        levels.emplace_back(db, path);
    }
    ASSERT_GT(levels.size(), 1000u);
    std::vector<std::pair<double, std::string>> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2].first;
    for (const auto& [db, path] : levels) EXPECT_NEAR(db, median, 3.0) << path;
}

TEST_F(SoundKitTest, EveryVoiceKeyHasAClipWhoseDurationMatchesTheTable) {
    const rapidjson::Document durations = parseJson("Assets/audio/sounds/duration.json");
    ASSERT_TRUE(durations.IsObject());
    for (const std::string& key : kit::voiceKeys()) {
        const auto clip = kit::clipOf(key);
        SCOPED_TRACE(clip.first);
        const auto member = durations.FindMember(clip.second.c_str());
        ASSERT_NE(member, durations.MemberEnd()) << "no duration";
        ASSERT_TRUE(member->value.IsNumber());
        const Decoded decoded = decode(clip.first);
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.channels, 1);
        EXPECT_NEAR(member->value.GetDouble(), decoded.seconds, 0.010);
        // Trimmed: a few frames of lead-in, not seconds of silence.
        EXPECT_LT(decoded.seconds, key == "Pause" ? 1.0 : 6.0);
    }
}

// The table names only clips that exist, each with a positive length, so
// the voice-over never waits on a clip that is not there.
TEST_F(SoundKitTest, TheDurationTableNamesOnlyClipsOfTheBundle) {
    const rapidjson::Document durations = parseJson("Assets/audio/sounds/duration.json");
    ASSERT_TRUE(durations.IsObject());
    EXPECT_GT(durations.MemberCount(), 1000u);
    for (auto it = durations.MemberBegin(); it != durations.MemberEnd(); ++it) {
        const std::string member = it->name.GetString();
        SCOPED_TRACE(member);
        ASSERT_TRUE(member.rfind("./voiceOver/", 0) == 0 || member.rfind("./numbers/", 0) == 0);
        ASSERT_TRUE(it->value.IsNumber());
        EXPECT_GT(it->value.GetDouble(), 0.0);
        EXPECT_TRUE(std::ifstream(kit::kBundle + "/Assets/audio/sounds/" + member.substr(2)).good());
    }
}

namespace {

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

} // namespace

TEST_F(SoundKitTest, LocalisedTextsAreFlatObjectsOfStringsWithTheSameKeysInEveryLanguage) {
    const rapidjson::Document english = parseJson("localizations/en-US.lproj/Localizable.json");
    ASSERT_TRUE(english.IsObject());
    for (const kit::ManifestEntry& entry : kit::readManifest("localisation.txt"))
        EXPECT_TRUE(english.HasMember(entry.name().c_str())) << "en-US lacks \"" << entry.name() << "\"";

    // A language's texts are written in its own script.
    struct Case {
        const char* code;
        uint32_t low, high; // a letter of the script lies in [low, high]
        uint32_t low2, high2;
    };
    const Case cases[] = {
        {"en-US", 'A', 'z', '0', '9'},
        {"ru", 0x0400, 0x04FF, 0x0400, 0x04FF},
        {"ja", 0x3040, 0x30FF, 0x4E00, 0x9FFF}, // kana, or kanji
        {"zh-Hans", 0x4E00, 0x9FFF, 0x4E00, 0x9FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const rapidjson::Document texts = parseJson(std::string("localizations/") + c.code + ".lproj/Localizable.json");
        ASSERT_TRUE(texts.IsObject());
        std::set<std::string> keys;
        for (auto it = texts.MemberBegin(); it != texts.MemberEnd(); ++it) {
            const std::string key = it->name.GetString();
            EXPECT_TRUE(keys.insert(key).second) << "\"" << key << "\" twice";
            ASSERT_TRUE(it->value.IsString()) << key;
            const std::string text = it->value.GetString();
            EXPECT_FALSE(text.empty()) << key;
            ASSERT_TRUE(english.HasMember(key.c_str())) << "only here: " << key;
            EXPECT_EQ(countOf(text, "%s"), countOf(english[key.c_str()].GetString(), "%s")) << key;
            bool inScript = false;
            for (uint32_t point : kit::codePoints(text))
                inScript = inScript || (point >= c.low && point <= c.high) || (point >= c.low2 && point <= c.high2);
            EXPECT_TRUE(inScript) << key << " -> " << text;
        }
        EXPECT_EQ(keys.size(), english.MemberCount());
    }
}
