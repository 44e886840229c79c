// Every program of app/ answers --help (or -h) with its usage, its own
// options included, and exits 0 without starting: no device line, no frame,
// no play.

#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct HelpCase {
    const char* path;
    const char* name;
    std::vector<std::string> options;
};

TEST(ProgramHelpTest, EveryProgramAnswersHelpWithItsUsageAndStartsNothing) {
    const HelpCase cases[] = {
        {ORRINVALE_PROGRAM,
         "orrinvale",
         {"--device NAME", "--headless", "--frames N", "--bundle-id ID", "--language CODE", "--level ID"}},
        {ENGINE_DEMO_PROGRAM, "engine-demo", {"--device NAME", "--headless", "--frames N", "--bundle-id ID", "--page NAME"}},
        // Its levels play until they end or their budget runs out: no --frames.
        {ORRINVALE_PLAYTHROUGH_PROGRAM,
         "orrinvale-playthrough",
         {"--device NAME", "--headless", "--bundle-id ID", "--replay CODE", "--list", "--from N", "--count N",
          "--type KIND", "--out DIR", "--budget FRAMES", "--lose CODE=material|water|lock",
          "--store-fault extra-step|wrong-status", "--skip-missing", "--resources DIR"}},
    };
    for (const HelpCase& c : cases) {
        for (const char* flag : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(c.name) + " " + flag);
            apptest::TempFolder home;
            std::string output;
            EXPECT_EQ(apptest::runProgram(c.path, {flag}, home.path(), &output), 0) << output;
            EXPECT_EQ(output.rfind(std::string("usage: ") + c.name + " ", 0), 0u) << output;
            for (const std::string& option : c.options) {
                EXPECT_NE(output.find(option), std::string::npos) << option;
            }
            const bool takesFrames =
                std::find(c.options.begin(), c.options.end(), "--frames N") != c.options.end();
            EXPECT_EQ(output.find("--frames") != std::string::npos, takesFrames);
            // Each program names its device once it starts.
            EXPECT_EQ(output.find(std::string(c.name) + ": device "), std::string::npos) << output;
        }
    }
}

} // namespace
