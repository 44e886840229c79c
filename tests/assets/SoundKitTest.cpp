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

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kBundle = GAME_BUNDLE_DIR;
const char* const kLanguages[] = {"en-US", "ru", "ja", "zh-Hans"};

bool digitsOnly(const std::string& key) {
    return !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
}

// Every voice key of voice.txt, with "0..1000" written out.
std::vector<std::string> voiceKeys() {
    std::vector<std::string> keys;
    for (const kit::ManifestEntry& entry : kit::readManifest("voice.txt")) {
        const size_t dots = entry.name().find("..");
        if (dots != std::string::npos && digitsOnly(entry.name().substr(0, dots))) {
            const int first = std::atoi(entry.name().c_str()), last = std::atoi(entry.name().c_str() + dots + 2);
            for (int n = first; n <= last; ++n) keys.push_back(std::to_string(n));
        } else {
            keys.push_back(entry.name());
        }
    }
    return keys;
}

// The clip a key plays and its member in the duration table.
std::pair<std::string, std::string> clipOf(const std::string& key) {
    if (digitsOnly(key)) return {"Assets/audio/sounds/numbers/" + key + "-2.aac", "./numbers/" + key + "-2.aac"};
    return {"Assets/audio/sounds/voiceOver/" + key + ".aac", "./voiceOver/" + key + ".aac"};
}

struct Decoded {
    bool ok = false;
    int channels = 0;
    double seconds = 0.0;
};

// Decodes a bundle file with the reader the sound-effect service uses.
Decoded decode(const std::string& path) {
    uint32_t size = 0;
    int format = 0, rate = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> data(
        engine::CDLoadAudioFileData(kBundle + "/" + path, &size, &format, &rate), &std::free);
    Decoded decoded;
    if (!data || rate <= 0) return decoded;
    const int channels = format == AL_FORMAT_STEREO8 || format == AL_FORMAT_STEREO16 ? 2 : 1;
    const int bytes = format == AL_FORMAT_MONO16 || format == AL_FORMAT_STEREO16 ? 2 : 1;
    decoded.ok = size > 0;
    decoded.channels = channels;
    decoded.seconds = static_cast<double>(size) / (channels * bytes) / rate;
    return decoded;
}

rapidjson::Document parseJson(const std::string& path) {
    rapidjson::Document document;
    document.Parse(kit::readFile(kBundle + "/" + path).c_str());
    return document;
}

class SoundKitTest : public kit::BundleFileTest {};

} // namespace

TEST_F(SoundKitTest, EverySoundVoiceClipAndTextFileIsFoundOnEveryDeviceProfile) {
    std::vector<std::string> paths;
    for (const kit::ManifestEntry& entry : kit::readManifest("sounds.txt")) paths.push_back(entry.name());
    for (const std::string& key : voiceKeys()) paths.push_back(clipOf(key).first);
    for (const char* code : kLanguages) paths.push_back(std::string("localizations/") + code + ".lproj/Localizable.json");

    for (const auto& [profile, searchPaths] : kit::searchPathsOfEveryProfile()) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setSearchPaths(searchPaths);
        for (const std::string& path : paths) {
            const std::string found = files->fullPathForFilename(path);
            EXPECT_EQ(found, kBundle + "/" + path) << profile << ": " << path;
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
        const std::string bytes = kit::readFile(kBundle + "/" + path);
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

TEST_F(SoundKitTest, EveryVoiceKeyHasAClipWhoseDurationMatchesTheTable) {
    const rapidjson::Document durations = parseJson("Assets/audio/sounds/duration.json");
    ASSERT_TRUE(durations.IsObject());
    for (const std::string& key : voiceKeys()) {
        const auto clip = clipOf(key);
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
        EXPECT_TRUE(std::ifstream(kBundle + "/Assets/audio/sounds/" + member.substr(2)).good());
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
