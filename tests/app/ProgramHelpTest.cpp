// Every program built from app/ and tools/ answers --help (or -h) with its
// usage, its own options included, and exits 0 without starting: no device
// line, no frame, no play, no file written. An option it does not know is
// refused by name with status 2, and never taken for a file or folder.

#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// The options each program names in its usage, beyond --help. The programs
// of app/ run off-screen when told; a tool is only asked for its usage.
const std::map<std::string, std::vector<std::string>> kOptionsNamed = {
    {"orrinvale", {"--device NAME", "--headless", "--frames N", "--bundle-id ID", "--language CODE", "--level ID"}},
    {"engine-demo", {"--device NAME", "--headless", "--frames N", "--bundle-id ID", "--page NAME"}},
    // Its levels play until they end or their budget runs out: no --frames.
    {"orrinvale-playthrough",
     {"--device NAME", "--headless", "--bundle-id ID", "--replay CODE", "--list", "--from N", "--count N",
      "--type KIND", "--out DIR", "--budget FRAMES", "--mistake", "--lose CODE=material|water|lock",
      "--store-fault extra-step|wrong-status", "--skip-missing", "--resources DIR"}},
    {"make_armature", {"--dump FILE"}},
    {"make_models", {"--dump FILE"}},
    {"make_particle_list", {"--description", "--texture", "--texture-name", "--embed", "--output"}},
    {"make_skeleton", {"--palette", "--output"}},
    {"pack_sprite_sheet", {"--format N", "--png", "--plist", "--prefix", "--alias", "--mesh", "--max-width"}},
    {"render_art", {"--palette", "--set KEY=VALUE", "--output", "--next"}},
};

// The test process works in a scratch folder of its own while a program
// runs, so that a program that took an option for a path leaves it there.
class WorkingFolder {
public:
    WorkingFolder() {
        char here[4096] = {};
        if (::getcwd(here, sizeof(here))) _back = here;
        EXPECT_EQ(::chdir(_folder.path().c_str()), 0) << _folder.path();
    }
    ~WorkingFolder() {
        if (!_back.empty()) EXPECT_EQ(::chdir(_back.c_str()), 0) << _back;
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(_folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    apptest::TempFolder _folder;
    std::string _back;
};

TEST(ProgramHelpTest, EveryProgramAnswersHelpWithItsUsageAndRefusesAnUnknownOptionStartingNothing) {
    const std::vector<std::string> paths = apptest::builtPrograms();
    for (const auto& named : kOptionsNamed) {
        const std::string& name = named.first;
        EXPECT_TRUE(std::any_of(paths.begin(), paths.end(),
                                [&name](const std::string& path) { return path.substr(path.rfind('/') + 1) == name; }))
            << name << " is not among the programs run: " << HELP_PROGRAMS;
    }
    for (const std::string& path : paths) {
        const std::string name = path.substr(path.rfind('/') + 1);
        const auto named = kOptionsNamed.find(name);
        const std::vector<std::string> options = named == kOptionsNamed.end() ? std::vector<std::string>() : named->second;
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(name + " " + flag);
            apptest::TempFolder home;
            WorkingFolder working;
            std::string output;
            EXPECT_EQ(apptest::runProgram(path, {flag}, home.path(), &output), 0) << output;
            EXPECT_EQ(output.rfind("usage: " + name + " ", 0), 0u) << output;
            for (const std::string& option : options) {
                EXPECT_NE(output.find(option), std::string::npos) << option;
            }
            const bool takesFrames = std::find(options.begin(), options.end(), "--frames N") != options.end();
            EXPECT_EQ(output.find("--frames") != std::string::npos, takesFrames);
            // Each program of app/ names its device once it starts.
            EXPECT_EQ(output.find(name + ": device "), std::string::npos) << output;
            EXPECT_TRUE(working.entries().empty()) << "wrote " << working.entries().front();
        }
        {
            SCOPED_TRACE(name + " --bogus");
            apptest::TempFolder home;
            WorkingFolder working;
            std::string output;
            EXPECT_EQ(apptest::runProgram(path, {"--bogus"}, home.path(), &output), 2) << output;
            EXPECT_NE(output.find("unknown option"), std::string::npos) << output;
            EXPECT_NE(output.find("--bogus"), std::string::npos) << output;
            EXPECT_EQ(output.find(name + ": device "), std::string::npos) << output;
            EXPECT_TRUE(working.entries().empty()) << "wrote " << working.entries().front();
        }
    }
}

} // namespace
