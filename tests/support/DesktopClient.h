#pragma once

// Another program on the test's X display (TestDisplay), beside the window
// under test: it moves and presses the pointer as a person's mouse does,
// through the server's test extension (XTest), so the events reach the
// window the way real ones do, and it reads the CLIPBOARD selection as a
// program pasting does. Xlib stays in DesktopClient.cpp, whose macros clash
// with the tests' own names.
//
//     testsupport::DesktopClient desktop;
//     ASSERT_TRUE(desktop.open(&why)) << why;
//     desktop.moveTo(100, 80);
//     desktop.pressLeft();
//     desktop.sync();

#include <functional>
#include <memory>
#include <string>

namespace testsupport {

class DesktopClient {
public:
    DesktopClient();
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    // Connects to DISPLAY. False with a reason when there is no server or
    // it has no test extension.
    bool open(std::string* why);

    // The pointer to (x, y) on the screen, and the left button pressed or
    // released where it is.
    void moveTo(int x, int y);
    void pressLeft();
    void releaseLeft();
    // Waits until the server has carried out every request so far: the
    // events they made are then queued for the windows they went to.
    void sync();

    // Whether some program owns CLIPBOARD now.
    bool clipboardOwned();
    // CLIPBOARD's text as UTF-8, asked of its owner as a pasting program
    // asks. The owner answers from its own event loop, which `pump` runs
    // (the game's frames) between looks, at most `rounds` times. Empty when
    // nobody owns CLIPBOARD, the owner refused, or no answer came.
    std::string readClipboard(const std::function<void()>& pump, int rounds);

private:
    struct Connection;
    std::unique_ptr<Connection> _connection;
};

} // namespace testsupport
