// The game's program with the analytics file turned on, as scripts/play
// runs it: each device profile in fresh folders announces its launch and,
// on the first run only, the first launch.

#include "tests/app/ProgramRun.h"
#include "tests/support/GLContext.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names of the events the product-analytics client logged, in order.
std::vector<std::string> loggedEvents(const std::string& path) {
    std::vector<std::string> names;
    std::ifstream in(path);
    const std::string marker = "\"client\":\"product\",\"call\":\"logEvent\",\"name\":\"";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        const size_t start = at + marker.size();
        names.push_back(line.substr(start, line.find('"', start) - start));
    }
    return names;
}

TEST(OrrinvaleAnalyticsTest, EachProfileLogsItsLaunchAndOnlyTheFirstRunItsFirstLaunch) {
    testsupport::GLContext probe(1, 1);
    ENGINE_REQUIRE_GL_CONTEXT(probe);
    for (const char* device : {"phone", "phone-hd", "pad", "pad-hd"}) {
        SCOPED_TRACE(device);
        apptest::TempFolder temp;
        const std::string config = temp.path() + "/config/orrinvale";
        std::filesystem::create_directories(config);
        std::ofstream(config + "/UserDefault.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>analyticsLogToFile</key>\n\t<true/>\n</dict>\n</plist>\n";
        // The program inherits these (the run's own entries come after them and would not count).
        testsupport::ScopedEnv configFolder("XDG_CONFIG_HOME", (temp.path() + "/config").c_str());
        testsupport::ScopedEnv cacheFolder("XDG_CACHE_HOME", (temp.path() + "/cache").c_str());
        testsupport::ScopedEnv zone("TZ", "Europe/Paris");
        const std::vector<std::string> arguments = {"--headless", "--frames", "2", "--device", device};
        const std::string file = temp.path() + "/data/orrinvale/analytics.jsonl";

        std::string output;
        ASSERT_EQ(apptest::runProgram(ORRINVALE_PROGRAM, arguments, temp.path(), &output), 0) << output;
        // The home screen makes the first learner of a family without one.
        EXPECT_EQ(loggedEvents(file), std::vector<std::string>({"App Launched", "First Launch", "StudentCreated"}));

        ASSERT_EQ(apptest::runProgram(ORRINVALE_PROGRAM, arguments, temp.path(), &output), 0) << output;
        EXPECT_EQ(loggedEvents(file),
                  std::vector<std::string>({"App Launched", "First Launch", "StudentCreated", "App Launched"}));
    }
}

} // namespace
