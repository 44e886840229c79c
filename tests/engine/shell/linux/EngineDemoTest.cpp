/*
 * Starts the built demo program as a child process and checks what it leaves behind: its exit
 * status, its printed text and its screenshots. The fixture finds the program first and then makes
 * a fresh temporary folder. The runner points the child's data, settings and cache there and
 * collects both output streams in one file. The tests read that result and, for the run that
 * draws, decode the saved pictures and look at their centre pixels. The folder path ties the steps
 * together, so it must exist before the child starts and is cleared only after the checks.
 */
#include "engine/platform/Image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace engine {
namespace {

// The demo program of this build tree: app/engine-demo in one of the
// folders above this test program.
std::string findDemo() {
    // readlink writes no terminating zero, so the string below is built from the returned length
    // and not from the buffer alone.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return std::string();
    }
    std::string folder(self, static_cast<size_t>(length));
    // The first step cuts off the program's own name, each later one a folder. For /b/tests/run it
    // tries /b/tests/app/engine-demo and then /b/app/engine-demo. A slash at position 0 ends the
    // search, so the root folder itself is not tried.
    for (int level = 0; level < 8; ++level) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            break;
        }
        folder.resize(slash);
        const std::string candidate = folder + "/app/engine-demo";
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::string();
}

// The defaults stand for a run without a normal end: a child that could not be started, was ended
// by a signal or ran out of time keeps exited false and status -1.
struct RunResult {
    bool exited = false;
    int status = -1;
    std::string output;
};

// Runs the program with the given arguments, without a display and with the
// writable folder under dataHome; gives up after two minutes.
RunResult runDemo(const std::string& demo, const std::vector<std::string>& arguments,
                  const std::string& dataHome) {
    RunResult result;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // rfind with position 0 matches only at the start of the entry. The inherited values have
        // to go, since a second entry of the same name would leave it open which one the child
        // reads.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
            entry.rfind("XDG_CACHE_HOME=", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + dataHome);
    // Settings and cache beside it, never the user's own.
    env.push_back("XDG_CONFIG_HOME=" + dataHome + "/config");
    env.push_back("XDG_CACHE_HOME=" + dataHome + "/cache");
    // These pointers lead into the strings held by env, so env must not grow or change from here
    // until the child has been spawned. The closing null marks the end of the list.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // By convention the first argument is the program's own path; the caller's arguments follow
    // it.
    std::vector<std::string> args = {demo};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const std::string outputPath = dataHome + "/output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added. Standard output must be the file
    // before standard error is made a copy of it; both then share one file position, so neither
    // overwrites the other's text.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, demo.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. There is no child to wait for in this case,
    // so the untouched defaults go back to the caller.
    if (spawned != 0) {
        return result;
    }
    int status = 0;
    // 1200 polls with pauses of 100 ms make the two minutes. With WNOHANG, waitpid returns 0 at
    // once while the child still runs.
    for (int i = 0; i < 1200; ++i) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            result.exited = WIFEXITED(status);
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!result.exited && result.status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // Read only after the wait has ended, so that the tests can print the child's text when a
    // check fails.
    std::ifstream in(outputPath);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

class EngineDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        demo = findDemo();
        ASSERT_FALSE(demo.empty()) << "app/engine-demo was not found above the test program";
        // mkdtemp replaces the X characters in place, so this must be a writable array. The
        // returned pointer leads into it, which is why the path is copied into dataHome.
        char pattern[] = "/tmp/engine-demo-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dataHome = made;
    }

    void TearDown() override {
        // rmdir removes only empty folders, so the files go first and then the folders from the
        // inside out.
        const std::string shots = dataHome + "/engine-demo/screenshots";
        std::remove((shots + "/first.png").c_str());
        std::remove((shots + "/last.png").c_str());
        rmdir(shots.c_str());
        rmdir((dataHome + "/engine-demo").c_str());
        std::remove((dataHome + "/output.txt").c_str());
        rmdir(dataHome.c_str());
    }

    std::string demo;
    std::string dataHome;
};

// The centre pixel of a screenshot, or all zero.
std::vector<int> centrePixel(const std::string& path, int* width, int* height) {
    auto* image = new Image();
    std::vector<int> rgba(4, 0);
    if (image->initWithImageFile(path) && image->getDataLen() >= 4) {
        *width = image->getWidth();
        *height = image->getHeight();
        // Rows times width plus column, at four bytes a pixel. For 480 x 320 that is (160 x 480 +
        // 240) x 4 = 308160.
        const size_t at = (static_cast<size_t>(*height / 2) * static_cast<size_t>(*width) +
                           static_cast<size_t>(*width / 2)) *
                          4;
        if (at + 4 <= static_cast<size_t>(image->getDataLen())) {
            for (size_t k = 0; k < 4; ++k)
                rgba[k] = image->getData()[at + k];
        }
    }
    image->release();
    return rgba;
}

TEST_F(EngineDemoTest, AHeadlessRunWritesItsScreenshotsAndSaysWhere) {
    const RunResult run = runDemo(demo, {"--headless", "--frames", "10", "--device", "phone"}, dataHome);
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;

    const std::string shots = dataHome + "/engine-demo/screenshots/";
    EXPECT_NE(run.output.find("screenshots written to " + shots), std::string::npos) << run.output;

    int width = 0;
    int height = 0;
    const std::vector<int> first = centrePixel(shots + "first.png", &width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 320);
    const std::vector<int> last = centrePixel(shots + "last.png", &width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 320);
    // The first scene is blue; the click half way through made it orange.
    EXPECT_GT(first[2], first[0]) << first[0] << " " << first[1] << " " << first[2];
    EXPECT_GT(last[0], last[2]) << last[0] << " " << last[1] << " " << last[2];
    // A picture that could not be read comes back as four zeros, so an alpha of 255 also shows
    // that real pixels were compared above.
    EXPECT_EQ(first[3], 255);
    EXPECT_EQ(last[3], 255);
}

TEST_F(EngineDemoTest, AnUnknownDeviceEndsTheDemoWithAClearMessage) {
    const RunResult run = runDemo(demo, {"--headless", "--device", "watch"}, dataHome);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 2);
    // Standard error lands in the same file as standard output, so the message is found whichever
    // stream it was printed to.
    EXPECT_NE(run.output.find("unknown device \"watch\"; the devices are: phone, phone-hd, pad, pad-hd"),
              std::string::npos)
        << run.output;
}

} // namespace
} // namespace engine
