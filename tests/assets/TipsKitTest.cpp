// The levels' tips files: the built ones against assets/manifest/tips.txt,
// read with the game's JSON reader, and the tool that writes them.

#include "engine/platform/FileUtils.h"
#include "game/base/Json.h"
#include "tests/assets/KitTables.h"
#include "tools/tips/TipsSource.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks the built tips files in the bundle, and the tool code that turns tips sources into JSON.
// The bundle tests read each listed file through the file utilities and pass its tips to faultOf,
// which judges them by the tool's own type and key rules. The source tests need no bundle: they
// give text to tips::parseTips and, where it is accepted, read the output of tips::tipsJson back
// with the same JSON reader. The folder name keeps its closing slash because paths are built and
// cut by its length.
const std::string kTipsFolder = "Game-Assets/json/gameSceneTips/";

json::value readJson(const std::string& text) {
    return json::parse(text.data(), text.data() + text.size());
}

// Gives the names without their extension, so that lists of ".json" and ".tips" files can be
// compared. A folder that can't be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // The name must be longer than the extension, which keeps the subtraction below from
            // wrapping and skips a file called just ".json".
            if (name.size() > extension.size() &&
                name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
                names.push_back(name.substr(0, name.size() - extension.size()));
        }
        closedir(dir);
    }
    // readdir promises no order, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// What is wrong with one tip as a level reads it; empty when nothing is.
std::string faultOf(const json::value& tip, const std::set<std::string>& voiceKeys) {
    // The kind is checked first because members is only followed for an object.
    if (tip.type != json::kind::object) return "a tip that is no object";
    const auto type = tip.members->find("type");
    if (type == tip.members->end() || type->second.type != json::kind::string) return "no type";
    const auto rule = std::find_if(tips::typeRules().begin(), tips::typeRules().end(),
                                   [&](const tips::TypeRule& r) { return type->second.text == r.type; });
    if (rule == tips::typeRules().end()) return "the unknown type " + type->second.text;
    // Missing keys are reported before unknown ones, and only the first fault found is returned.
    for (const char* key : rule->required) {
        if (!tip.members->count(key)) return type->second.text + " without " + key;
    }
    for (const auto& [key, value] : *tip.members) {
        if (key == "type") continue;
        // repeatAfter is accepted for every type, so no type rule has to name it.
        const bool takes = key == "repeatAfter" || std::count(rule->required.begin(), rule->required.end(), key) ||
                           std::count(rule->optional.begin(), rule->optional.end(), key);
        if (!takes) return type->second.text + " with the key " + key + " it never reads";
        // The result is used without a check for the end, so each key the type rules name, and
        // repeatAfter too, must have a key rule. The capture makes a new name because C++17
        // lambdas can't capture a structured binding directly.
        const auto kind = std::find_if(tips::keyRules().begin(), tips::keyRules().end(),
                                       [&name = key](const tips::KeyRule& r) { return name == r.name; })->kind;
        // Whatever is neither BOOLEAN nor TEXT must be a JSON number; WHOLE is narrowed further
        // below.
        const json::kind wanted = kind == tips::KeyRule::BOOLEAN ? json::kind::boolean
                                  : kind == tips::KeyRule::TEXT  ? json::kind::string
                                                                 : json::kind::number;
        if (value.type != wanted) return key + " of the wrong kind";
        // The number's text is examined, not its value, so "2.0" and "1e3" are refused although
        // both are whole.
        if (kind == tips::KeyRule::WHOLE && value.text.find_first_of(".eE") != std::string::npos)
            return key + " is not a whole number: " + value.text;
        if (key == "power_up_tag" && !tips::isPowerUpTag(std::stol(value.text))) return "power_up_tag " + value.text;
        // Zero is allowed.
        if (key == "repeatAfter" && std::stod(value.text) < 0) return "a negative repeatAfter";
        if (key == "voice") {
            // The added comma ends the last key like the others: "Tap here_1,Pause" becomes "Tap
            // here_1,Pause," and gives "Tap here_1", then "Pause". Blanks aren't trimmed, and an
            // empty text is looked up as one empty key.
            std::string rest = value.text + ",";
            for (size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1)) {
                if (!voiceKeys.count(rest.substr(0, comma))) return "the voice key \"" + rest.substr(0, comma) + "\" has no clip";
            }
        }
    }
    return "";
}

class TipsFiles : public kit::BundleFileTest {};

TEST_F(TipsFiles, EveryTipsFileIsFoundAndReadsAsAChainOfKnownTips) {
    std::set<std::string> voiceKeys;
    // Names are taken as they stand in voice.txt. Unlike kit::voiceKeys(), this doesn't write out
    // a range such as "0..1000", which counts here as a single name.
    for (const kit::ManifestEntry& entry : kit::readManifest("voice.txt")) voiceKeys.insert(entry.name());
    const std::vector<kit::ManifestEntry> files = kit::readManifest("tips.txt");
    for (const auto& [profile, searchPaths] : kit::searchPathsOfEveryProfile()) {
        engine::FileUtils::getInstance()->setSearchPaths(searchPaths);
        for (const kit::ManifestEntry& file : files) {
            // The path must be the plain one under the bundle root, so a copy found in a device
            // tag's folder would fail.
            EXPECT_EQ(engine::FileUtils::getInstance()->fullPathForFilename(file.name()), kit::kBundle + "/" + file.name())
                << profile;
        }
    }
    for (const kit::ManifestEntry& file : files) {
        SCOPED_TRACE(file.name());
        // rfind from position 0 can only match at the start, which makes this a prefix test.
        ASSERT_EQ(file.name().rfind(kTipsFolder, 0), 0u);
        const std::string text = engine::FileUtils::getInstance()->getStringFromFile(file.name());
        json::value root;
        // A parse error thrown here ends the test, so the files after it aren't examined.
        ASSERT_NO_THROW(root = readJson(text));
        ASSERT_EQ(root.type, json::kind::object);
        const auto afterStart = root.members->find("AfterStart");
        ASSERT_NE(afterStart, root.members->end());
        ASSERT_EQ(afterStart->second.type, json::kind::array);
        EXPECT_FALSE(afterStart->second.items->empty());
        // Expecting rather than asserting lets one run report every faulty tip in the chain.
        for (const json::value& tip : *afterStart->second.items) EXPECT_EQ(faultOf(tip, voiceKeys), "");
    }
}

TEST_F(TipsFiles, TheManifestListsEveryTipsFileAndEverySourceIsBuilt) {
    std::vector<std::string> listed;
    for (const kit::ManifestEntry& file : kit::readManifest("tips.txt")) {
        const std::string& path = file.name();
        // Cuts the folder from the front and the 5 characters of ".json" from the end, leaving the
        // bare name that filesIn gives.
        listed.push_back(path.substr(kTipsFolder.size(), path.size() - kTipsFolder.size() - 5));
    }
    std::sort(listed.begin(), listed.end());
    // Whole lists are compared, so a missing file, an unlisted one and a name listed twice all
    // fail.
    EXPECT_EQ(filesIn(kit::kBundle + "/" + kTipsFolder, ".json"), listed);
    EXPECT_EQ(filesIn(std::string(PROJECT_SOURCE_DIR) + "/assets/tips", ".tips"), listed);
}

TEST(TipsSource, EveryKindOfValueReachesTheLevelAsWritten) {
    // The lines mix a comment, a blank line, indentation, quoted blanks and commas, escaped quotes
    // and backslashes, and a Windows line end.
    const std::string source = "# a comment\n"
                               "\n"
                               "  PlayVoice voice=\"Tap here_1,Pause\" startNotification=level_loaded repeatAfter=2.5\n"
                               "DragDropWeight stopNotification=a dragNodeTag=1 dropNodeTag=24 weight=-3 isInverse=true\n"
                               "PlayVoice voice=\"say \\\"hi\\\" \\\\ twice\"\n"
                               "SetVisibilityOfBlockFactory isVisible=false\r\n";
    std::vector<tips::Tip> list;
    std::string error;
    ASSERT_TRUE(tips::parseTips(source, &list, &error)) << error;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1].line, 4);

    const json::value root = readJson(tips::tipsJson(list));
    ASSERT_EQ(root.type, json::kind::object);
    // The chain is a reference into root, which must outlive it.
    const json::array& chain = *root.members->at("AfterStart").items;
    ASSERT_EQ(chain.size(), 4u);
    struct Case {
        size_t tip;
        const char* key;
        json::kind kind;
        const char* text;
    };
    // Numbers and booleans are compared by their text, so "2.5" and "-3" must come through as they
    // were written.
    const Case cases[] = {
        {0, "type", json::kind::string, "PlayVoice"},
        {0, "voice", json::kind::string, "Tap here_1,Pause"},
        {0, "startNotification", json::kind::string, "level_loaded"},
        {0, "repeatAfter", json::kind::number, "2.5"},
        {1, "dropNodeTag", json::kind::number, "24"},
        {1, "weight", json::kind::number, "-3"},
        {1, "isInverse", json::kind::boolean, "true"},
        {2, "voice", json::kind::string, "say \"hi\" \\ twice"},
        {3, "isVisible", json::kind::boolean, "false"},
    };
    for (const Case& c : cases) {
        const json::object& tip = *chain[c.tip].members;
        ASSERT_TRUE(tip.count(c.key)) << c.key;
        EXPECT_EQ(tip.at(c.key).type, c.kind) << c.key;
        EXPECT_EQ(tip.at(c.key).text, c.text) << c.key;
    }
    // Only type and isVisible: the line end added no key, and neither did the writer.
    EXPECT_EQ(chain[3].members->size(), 2u);
}

TEST(TipsSource, MalformedSourcesAreRefusedWithTheirLine) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each reason is a part of the message, some with the line number. The first type differs from
    // a known one only in its capital, and 1e400 is too large for a double.
    const Case cases[] = {
        {"", "no tips"},
        {"# only a comment\n", "no tips"},
        {"tapBlockFactory\n", "line 1: no tip has the type tapBlockFactory"},
        {"TapBlockFactory\nSliceBlock weight=2\n", "line 2: SliceBlock takes no key weight"},
        {"DragDropBlock dragNodeTag=1 dropNodeTag=2\n", "line 1: DragDropBlock needs stopNotification"},
        {"CollectPowerUp startNotification=x\n", "needs power_up_tag"},
        {"CollectPowerUp startNotification=x power_up_tag=18\n", "no power-up's icon"},
        {"HighlightPowerUpPanel power_up_tag=16.5\n", "whole number"},
        {"DragDropBlock stopNotification=a dragNodeTag=one dropNodeTag=2\n", "dragNodeTag is a number"},
        {"TapBlockFactory repeatAfter=1e400\n", "repeatAfter is a number"},
        {"TapBlockFactory repeatAfter=-1\n", "repeatAfter is negative"},
        {"EnableTouchesOnBlockFactory isTouchEnabled=yes\n", "true or false"},
        {"PlayVoice voice=\"Pause\n", "no closing quote"},
        {"PlayVoice voice=\"Pause\"x\n", "goes on after its closing quote"},
        {"PlayVoice voice=a voice=b\n", "voice is given twice"},
        {"TapBlockFactory repeatAfter\n", "is not key=value"},
    };
    for (const Case& c : cases) {
        std::vector<tips::Tip> list;
        std::string error;
        EXPECT_FALSE(tips::parseTips(c.text, &list, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\n-> " << error;
    }
    // As many tips as the game opens a level with, and one more.
    std::string most;
    // Exactly 64 tips must pass; the 65th is refused, and the error names its line.
    for (int i = 0; i < 64; ++i)
        most += "SliceBlock\n";
    std::vector<tips::Tip> list;
    std::string error;
    EXPECT_TRUE(tips::parseTips(most, &list, &error)) << error;
    EXPECT_FALSE(tips::parseTips(most + "SliceBlock\n", &list, &error));
    EXPECT_EQ(error, "line 65: more than 64 tips: the game opens no level with more");
}

} // namespace
