/*
 * Opens a real window on an X display, lets the director draw one frame into it, reads the colour
 * back from the view and from the window, and then closes the window to end the main loop. The
 * display is the one named by DISPLAY or an Xvfb child process started for the test. A display
 * must exist before the view is created, and it has to outlive the window. A machine without Xvfb
 * skips the test, while an Xvfb that is installed but will not start fails it.
 */
#include "ShellTestSupport.h"

#include "engine/director/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/platform/linux/EngEGLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLContext.h"

#include <GLES2/gl2.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace engine {
namespace testing_shell {
namespace {

// Walks PATH from left to right and returns the first executable match, or an empty string when no
// folder has one. With PATH set to "/a:/b" the folders tried are /a, /b and then /usr/bin, which
// is added even if it is already listed.
std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path && *path ? path : "/usr/bin:/bin";
    folders += ":/usr/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        // An empty entry, as in "/a::/b", would give the candidate "/name" in the root folder, so
        // it is passed over.
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        // For the last folder end equals folders.size(), so start becomes one more than the size
        // and the loop ends.
        start = end + 1;
    }
    return std::string();
}

// A display for the test: the one in DISPLAY when set, otherwise an Xvfb
// server started here on a free display number and stopped at the end.
class TestDisplay {
public:
    // The _pid > 0 check matters: it stays -1 when the caller's own display is used, and kill(-1,
    // ...) would signal every process the user may signal. waitpid reaps the server so that no
    // zombie is left.
    ~TestDisplay() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
        }
    }

    // False with a reason when no display could be had.
    bool open(std::string* why) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            return true;
        }
        _xvfb = findProgram("Xvfb");
        if (_xvfb.empty()) {
            *why = "no Xvfb";
            return false;
        }
        for (int number = 91; number < 140; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // Either trace marks the number as taken. A server that grabs the number after this
            // check makes start() fail, and the loop goes on to the next number.
            if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) {
                continue;
            }
            if (start(number)) {
                _display = std::make_unique<ScopedEnv>("DISPLAY", (":" + std::to_string(number)).c_str());
                return true;
            }
        }
        *why = "Xvfb did not start on any free display number";
        return false;
    }

private:
    // Starts Xvfb on :number and waits until it reports itself ready by
    // writing its display number to a pipe.
    bool start(int number) {
        int ready[2];
        if (pipe(ready) != 0) {
            return false;
        }
        // The read end is closed in the child by the exec. The write end is left inheritable on
        // purpose, because Xvfb gets its number through -displayfd and writes to it.
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        const std::string displayName = ":" + std::to_string(number);
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> args = {"Xvfb",      displayName, "-screen",  "0",          "1280x1024x24",
                                         "-nolisten", "tcp",       "-noreset", "-displayfd", fd};
        std::vector<char*> argv;
        // argv points into the strings held by args, so args must not be changed or destroyed
        // before posix_spawn returns. The closing null ends the list.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, _xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Once the parent's copy of the write end is closed, an Xvfb that exits early shows up as
        // end of file in read(). With the copy open, the loop below would sit out its full
        // timeout.
        close(ready[1]);
        if (spawned != 0) {
            close(ready[0]);
            return false;
        }

        std::string reply;
        pollfd wait = {ready[0], POLLIN, 0};
        // The reply may come in pieces, so reading goes on until the newline. Each poll waits up
        // to 20 seconds; a timeout, an error or end of file ends the loop with whatever has
        // arrived.
        while (reply.find('\n') == std::string::npos && poll(&wait, 1, 20000) > 0) {
            char buffer[32];
            const ssize_t n = read(ready[0], buffer, sizeof buffer);
            if (n <= 0) break;
            reply.append(buffer, static_cast<size_t>(n));
        }
        close(ready[0]);
        // For display 91 the expected reply is "91\n", which atoi reads as 91. With no reply or
        // another number, the child is stopped and reaped here, since _pid is not yet set and the
        // destructor would not do it.
        if (reply.empty() || std::atoi(reply.c_str()) != number) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            return false;
        }
        _pid = pid;
        return true;
    }

    std::string _xvfb;
    pid_t _pid = -1;
    std::unique_ptr<ScopedEnv> _display;
};

TEST(WindowTest, AWindowDrawsAFrameReadsItBackAndCloses) {
    // Declared before the application so that it is destroyed after it: the server is still
    // running while the application goes away.
    TestDisplay display;
    std::string why;
    if (!display.open(&why)) {
        // This text must stay the same as the one open() sets, or a machine without Xvfb would
        // fail instead of skipping.
        if (why == "no Xvfb") {
            GTEST_SKIP() << "the Xvfb program is not installed";
        }
        FAIL() << why;
    }

    TestApplication app;
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    // A pad-hd frame does not fit the 1280 x 1024 screen: the window shows it scaled.
    ASSERT_TRUE(DeviceProfile::setCurrent("pad-hd"));
    GLViewImpl* view = GLViewImpl::create("window test");
    ASSERT_NE(view, nullptr);
    EngEGLView* surface = view->getPlatformView();
    ASSERT_NE(surface, nullptr);
    ASSERT_FALSE(surface->isHeadless());
    EXPECT_EQ(view->getFrameSize(), Size(2048, 1536));
    int windowWidth = 0;
    int windowHeight = 0;
    glfwGetWindowSize(surface->window(), &windowWidth, &windowHeight);
    // The frame keeps its 4:3 shape at a scale of 0.5625: 2048 x 0.5625 = 1152 and 1536 x 0.5625 =
    // 864, which fits within 1280 x 1024.
    EXPECT_EQ(windowWidth, 1152);
    EXPECT_EQ(windowHeight, 864);

    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_BEFORE_DRAW, [](EventCustom*) {
        glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    director->runWithScene(Scene::create());
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(director->getTotalFrames(), 1u);

    // The frame itself...
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(surface->readPixels(rgba));
    ASSERT_EQ(rgba.size(), 2048u * 1536u * 4u);
    // The listener's clear colour in bytes: 1.0 gives 255, 0.5 gives 127.5 and 0.25 gives 63.75.
    // The tolerance of 1 covers either way of rounding.
    EXPECT_NEAR(rgba[0], 255, 1);
    EXPECT_NEAR(rgba[1], 128, 1);
    EXPECT_NEAR(rgba[2], 64, 1);

    // ...and the window's own frame buffer once the frame is shown in it.
    int fbWidth = 0;
    int fbHeight = 0;
    glfwGetFramebufferSize(surface->window(), &fbWidth, &fbHeight);
    surface->renderer().present(fbWidth, fbHeight);
    // Frame buffer 0 is the window's own, so the read checks what present() put there. The view's
    // frame buffer is bound again afterwards for the code that follows.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto centre = testsupport::readPixel(fbWidth / 2, fbHeight / 2);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->renderer().defaultFrameBuffer());
    EXPECT_NEAR(centre[0], 255, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_NEAR(centre[2], 64, 1);

    // Closing the window ends the director, which ends the view and the
    // frame driver; the loop then returns.
    glfwSetWindowShouldClose(surface->window(), GLFW_TRUE);
    EXPECT_TRUE(view->windowShouldClose());
    EngDirectorCaller::sharedDirectorCaller()->startMainLoop();
    EngDirectorCaller::runMainLoop();
    EXPECT_EQ(Director::getInstanceIfExists(), nullptr);
    EXPECT_EQ(EngDirectorCaller::getInstanceIfExists(), nullptr);
    cleanUpShell();
}

} // namespace
} // namespace testing_shell
} // namespace engine
