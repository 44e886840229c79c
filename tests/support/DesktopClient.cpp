/*
 * Acts as a second desktop program over its own X connection: it fakes pointer input through XTEST
 * and reads the clipboard by the selection protocol. open() has to succeed before the other calls,
 * which use the connection it stores. Pointer calls may wait in Xlib's buffer until sync() sends
 * them and waits for the server. A clipboard read needs the owner to answer, so the caller passes
 * a pump that lets the owner run.
 */
#include "tests/support/DesktopClient.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <climits>

namespace testsupport {

struct DesktopClient::Connection {
    Display* display = nullptr;
    // An unmapped window of our own that receives the pasted text.
    Window requestor = 0;

    // Also cleans up a half-made connection when open() fails; the window goes first, as
    // destroying it needs the display.
    ~Connection() {
        if (!display) return;
        if (requestor) XDestroyWindow(display, requestor);
        XCloseDisplay(display);
    }
};

DesktopClient::DesktopClient() = default;

// Defined here, where Connection is a complete type and can be deleted.
DesktopClient::~DesktopClient() = default;

bool DesktopClient::open(std::string* why) {
    _connection.reset();
    // Kept local until all steps succeed, so an early return closes it and leaves no connection
    // stored.
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (!connection->display) {
        *why = "cannot connect to the X server";
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(connection->display, &eventBase, &errorBase, &major, &minor)) {
        *why = "the X server has no XTEST extension";
        return false;
    }
    connection->requestor =
        XCreateSimpleWindow(connection->display, DefaultRootWindow(connection->display), 0, 0, 1, 1, 0, 0, 0);
    _connection = std::move(connection);
    return true;
}

void DesktopClient::moveTo(int x, int y) {
    // Screen -1: the screen the pointer is on.
    XTestFakeMotionEvent(_connection->display, -1, x, y, CurrentTime);
}

void DesktopClient::pressLeft() {
    XTestFakeButtonEvent(_connection->display, Button1, True, CurrentTime);
}

void DesktopClient::releaseLeft() {
    XTestFakeButtonEvent(_connection->display, Button1, False, CurrentTime);
}

void DesktopClient::sync() {
    // False keeps queued events instead of discarding them.
    XSync(_connection->display, False);
}

bool DesktopClient::clipboardOwned() {
    Display* display = _connection->display;
    return XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)) != None;
}

// Looks once before pumping, then once after each pump: 2 rounds mean up to three looks. No owner,
// no answer or data not in bytes gives an empty string.
std::string DesktopClient::readClipboard(const std::function<void()>& pump, int rounds) {
    Display* display = _connection->display;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom into = XInternAtom(display, "ENGINE_TEST_PASTE", False);
    // Removes what an earlier paste left, so old text cannot be read as the new answer.
    XDeleteProperty(display, _connection->requestor, into);
    XConvertSelection(display, clipboard, utf8, into, _connection->requestor, CurrentTime);
    XEvent event;
    bool answered = false;
    for (int round = 0; round <= rounds && !answered; ++round) {
        if (round > 0) pump();
        XSync(display, False);
        answered = XCheckTypedWindowEvent(display, _connection->requestor, SelectionNotify, &event) == True;
    }
    // With no owner the server itself answers at once, with no property.
    if (!answered || event.xselection.property == None) return std::string();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts 4-byte units, hence the division; True deletes the property once read
    // completely.
    if (XGetWindowProperty(display, _connection->requestor, into, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                           &format, &count, &left, &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    // Xlib allocated the data, so it is freed even when its format was not accepted.
    if (data) XFree(data);
    return text;
}

} // namespace testsupport
