// Every program built from app/, tools/ and assets/ refuses an empty argument
// (an operand, or the value of an option) with status 2 and a line naming
// it, before it reads or writes anything: joined to a file name an empty
// folder names the root ("" + "/" + name), so a build script with an unset
// variable would write there.

#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace emptyoperandtest {

using Arguments = std::vector<std::string>;

// For each program, command lines that would be sound but for the one empty
// argument; every mode and every operand a program writes to is among them.
const std::map<std::string, std::vector<Arguments>> kEmptyArguments = {
    {"orrinvale", {{""}, {"--headless", "--level", ""}, {"--language", ""}, {"--device", ""}, {"--bundle-id", ""}}},
    {"engine-demo", {{""}, {"--headless", "--page", ""}}},
    {"orrinvale-playthrough", {{"--out", ""}, {"--resources", ""}, {"--replay", ""}, {"--count", "1", ""}}},
    {"esd_to_esb", {{"", "scene.esb"}, {"project.esd", ""}}},
    {"json_to_binary_tree", {{"", "tree.bin"}, {"export.json", ""}}},
    {"make_armature", {{""}, {"--dump", ""}}},
    {"make_audio_clips", {{""}}},
    {"make_bitmap_font", {{"font.ttf", "16", "", "page"}, {"", "16", "fonts", "page"}, {"font.ttf", "16", "fonts", ""}}},
    {"make_builtin_pictures", {{""}}},
    {"make_contact_sheet", {{"list.txt", ""}, {"", "sheet.png"}}},
    {"make_editor_files", {{""}}},
    {"make_json_cases", {{""}}},
    {"make_levels", {{"maps", "catalogue.txt", ""}, {"sql", "catalogue.txt", ""}, {"maps", "", "maps"}}},
    {"make_models", {{"drawings", ""}, {"", "models"}, {"--dump", ""}}},
    {"make_particle_list",
     {{"--description", "fx.particle", "--texture", "fx.png", "--texture-name", "fx.png", "--output", ""},
      {"--description", "", "--texture", "fx.png", "--embed", "gzip", "--output", "fx.plist"}}},
    {"make_skeleton",
     {{"--palette", "palette.txt", "--output", "", "quill.character"},
      {"--palette", "palette.txt", "--output", "quill", ""}}},
    {"make_sound_kit",
     {{"effect", "pop.recipe", ""},
      {"music", "", "tune.mp3"},
      {"speak", "phrases.txt", "", "voice.list"},
      {"numbers", "1", "10", "", "numbers.list"},
      {"durations", "", "voice.list"}}},
    {"make_stats_glyphs", {{"font.ttf", "", "glyphs.cpp"}, {"font.ttf", "glyphs.png", ""}}},
    {"make_tile_map", {{"bridge", ""}, {"demo", ""}, {"level", "maps", ""}, {"", "maps"}}},
    {"make_timeline_files", {{""}}},
    {"make_tips", {{"level.tips", ""}, {"", "level.json"}}},
    {"pack_sprite_sheet",
     {{"--format", "0", "--png", "", "--plist", "sheet.plist", "a.png"},
      {"--format", "0", "--png", "sheet.png", "--plist", "", "a.png"},
      {"--format", "0", "--png", "sheet.png", "--plist", "sheet.plist", ""}}},
    {"render_art",
     {{"--palette", "palette.txt", "drawing.svg", "--output", ""},
      {"--palette", "palette.txt", "", "--output", "out.png@1"},
      {"--palette", "", "drawing.svg", "--output", "out.png@1"}}},
};

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The files below the folder, as paths relative to it.
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        if (!entry.is_directory()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    return files;
}

// The test process works in a scratch folder while a program runs: a
// relative path it wrote would land there.
class InFolder {
public:
    explicit InFolder(const std::string& folder) {
        char here[4096] = {};
        if (::getcwd(here, sizeof(here))) _back = here;
        EXPECT_EQ(::chdir(folder.c_str()), 0) << folder;
    }
    ~InFolder() {
        if (!_back.empty()) EXPECT_EQ(::chdir(_back.c_str()), 0) << _back;
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::string _back;
};

TEST(ProgramEmptyOperandTest, EveryProgramRefusesAnEmptyArgumentByPlaceWithStatus2BeforeItWritesAnything) {
    const std::vector<std::string> paths = apptest::builtPrograms();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        const std::string name = path.substr(path.rfind('/') + 1);
        const auto found = kEmptyArguments.find(name);
        // A new program gets its row here.
        ASSERT_NE(found, kEmptyArguments.end()) << name << " has no command lines with an empty argument here";
        for (const Arguments& arguments : found->second) {
            size_t place = 0;
            while (place < arguments.size() && !arguments[place].empty()) ++place;
            ASSERT_LT(place, arguments.size()) << name << ": a case without an empty argument";
            std::string shown = name;
            for (const std::string& argument : arguments) shown += argument.empty() ? " \"\"" : " " + argument;
            SCOPED_TRACE(shown);

            apptest::TempFolder home;
            apptest::TempFolder working;
            std::string output;
            int status = -1;
            {
                InFolder in(working.path());
                status = apptest::runProgram(path, arguments, home.path(), &output);
            }
            EXPECT_EQ(status, 2) << output;
            // "NAME: argument N ... is empty", N counted from 1 as the shell does.
            const std::string named = name + ": argument " + std::to_string(place + 1) + " ";
            const size_t line = output.find(named);
            const std::string said = line == std::string::npos ? output : output.substr(line, output.find('\n', line) - line);
            EXPECT_TRUE(line != std::string::npos && said.find(" is empty") != std::string::npos)
                << "no line \"" << named << "... is empty\" in:\n" << said;
            EXPECT_TRUE(entriesOf(working.path()).empty()) << "wrote " << entriesOf(working.path()).front();
            // The run's own output is the only file in its home: no data or
            // settings were written (the game's file utilities make its empty
            // data folder when the usage names the bundle's languages).
            EXPECT_EQ(filesUnder(home.path()), std::vector<std::string>{"stdout.txt"});
        }
    }
}

// A tool that writes beside its output and renames the file over it leaves
// neither file when the rename fails (here the output is a folder).
TEST(ProgramEmptyOperandTest, AToolWhoseOutputCannotBeWrittenLeavesNoPartialFile) {
    std::string makeTips;
    for (const std::string& path : apptest::builtPrograms()) {
        if (path.substr(path.rfind('/') + 1) == "make_tips") makeTips = path;
    }
    ASSERT_FALSE(makeTips.empty()) << HELP_PROGRAMS;
    apptest::TempFolder home;
    apptest::TempFolder working;
    {
        std::ofstream source(working.path() + "/level.tips");
        source << "SetVisibilityOfPowerUpPanel isVisible=false\n";
    }
    std::filesystem::create_directory(working.path() + "/level.json");
    std::string output;
    {
        InFolder in(working.path());
        EXPECT_EQ(apptest::runProgram(makeTips, {"level.tips", "level.json"}, home.path(), &output), 1) << output;
    }
    EXPECT_NE(output.find("make_tips: cannot write level.json"), std::string::npos) << output;
    EXPECT_EQ(filesUnder(working.path()), std::vector<std::string>{"level.tips"});
    EXPECT_TRUE(std::filesystem::is_directory(working.path() + "/level.json"));
}

} // namespace emptyoperandtest
