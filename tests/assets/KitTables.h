#pragma once

// What the kit's tests share: the manifest's tables (assets/manifest/, format
// in its README), the search paths the launch sets for each screen, and
// reading files and their UTF-8 text.

#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// Where the build put the game's bundle.
inline const std::string kBundle = GAME_BUNDLE_DIR;

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Code points of UTF-8 text; an empty list when it is not valid UTF-8.
inline std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + static_cast<size_t>(length) > text.size()) return {};
        uint32_t point = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
        points.push_back(point);
        i += static_cast<size_t>(length);
    }
    return points;
}

// One line of a manifest table: its entry (one field; three in
// skeletons.txt) and who asks for it.
struct ManifestEntry {
    std::vector<std::string> fields;
    std::string who;
    std::string line;

    const std::string& name() const { return fields.front(); }
};

// Splits one line of a table into `entryFields` fields and who asks. A field
// in double quotes may hold blanks. False with an empty error for a comment
// ('#') or blank line; false with the fault for a malformed line.
inline bool parseManifestLine(const std::string& line, size_t entryFields, ManifestEntry* entry, std::string* error) {
    error->clear();
    *entry = ManifestEntry{{}, "", line};
    const char* const blanks = " \t\r";
    size_t at = line.find_first_not_of(blanks);
    if (at == std::string::npos || line[at] == '#') return false;
    while (entry->fields.size() < entryFields && at != std::string::npos) {
        size_t end;
        if (line[at] == '"') {
            end = line.find('"', at + 1);
            if (end == std::string::npos) {
                *error = "a quote is not closed";
                return false;
            }
            entry->fields.push_back(line.substr(at + 1, end - at - 1));
            ++end;
        } else {
            end = std::min(line.find_first_of(blanks, at), line.size());
            entry->fields.push_back(line.substr(at, end - at));
        }
        at = line.find_first_not_of(blanks, end);
    }
    if (entry->fields.size() < entryFields) {
        *error = "the entry has " + std::to_string(entry->fields.size()) + " of its " +
                 std::to_string(entryFields) + " fields and no one asks for it";
        return false;
    }
    if (at == std::string::npos) {
        *error = "it says not who asks";
        return false;
    }
    entry->who = line.substr(at, line.find_last_not_of(blanks) + 1 - at);
    return true;
}

// The entries of a table in assets/manifest/; each malformed line is a test
// failure, and so is a table with no entries.
inline std::vector<ManifestEntry> readManifest(const std::string& file, size_t entryFields = 1) {
    std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/assets/manifest/" + file);
    EXPECT_TRUE(in) << file;
    std::vector<ManifestEntry> entries;
    for (std::string line; std::getline(in, line);) {
        ManifestEntry entry;
        std::string error;
        if (parseManifestLine(line, entryFields, &entry, &error)) {
            entries.push_back(entry);
        } else if (!error.empty()) {
            ADD_FAILURE() << file << ": " << error << ": " << line;
        }
    }
    EXPECT_FALSE(entries.empty()) << file;
    return entries;
}

// The languages the sound kit writes texts for.
inline const char* const kLanguages[] = {"en-US", "ru", "ja", "zh-Hans"};

inline bool digitsOnly(const std::string& key) {
    return !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
}

// Every voice key of voice.txt, with "0..1000" written out.
inline std::vector<std::string> voiceKeys() {
    std::vector<std::string> keys;
    for (const ManifestEntry& entry : readManifest("voice.txt")) {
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

// The clip a voice key plays (under the bundle root) and its member in the
// duration table.
inline std::pair<std::string, std::string> clipOf(const std::string& key) {
    if (digitsOnly(key)) return {"Assets/audio/sounds/numbers/" + key + "-2.aac", "./numbers/" + key + "-2.aac"};
    return {"Assets/audio/sounds/voiceOver/" + key + ".aac", "./voiceOver/" + key + ".aac"};
}

// The file utilities' search paths the launch sets for a (landscape) frame
// of this many pixels: device tags, the largest screens' first.
inline std::vector<std::string> searchPathsFor(int width, int height) {
    const std::vector<std::string> tags = {"ipadhd", "ipad", "iphone5hd", "iphonehd", "iphone", "hd"};
    size_t skip = 3;
    if (width >= 2048 || height >= 2048) skip = 0;
    else if (width == 1024 || height == 1024) skip = 1;
    else if (width == 1136 || height == 1136 || width == 1704 || height == 1704) skip = 2;
    return std::vector<std::string>(tags.begin() + static_cast<std::ptrdiff_t>(skip), tags.end());
}

// Every device profile with the search paths the launch sets for it.
struct ProfileSearchPaths {
    std::string profile;
    std::vector<std::string> searchPaths;
};

inline std::vector<ProfileSearchPaths> searchPathsOfEveryProfile() {
    size_t count = 0;
    const engine::DeviceProfile* profiles = engine::DeviceProfile::all(&count);
    std::vector<ProfileSearchPaths> all;
    for (size_t i = 0; i < count; ++i)
        all.push_back({profiles[i].name, searchPathsFor(profiles[i].pixelWidth, profiles[i].pixelHeight)});
    return all;
}

// Tests that look files up in the built bundle through the file utilities,
// which start afresh with the bundle as their resource root.
class BundleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath(GAME_BUNDLE_DIR);
    }
    void TearDown() override {
        engine::FileUtils::destroyInstance();
        engine::FileUtils::setResourceRootPath("");
    }
};

} // namespace kit
