#pragma once

#include <string>
#include <vector>

namespace engine {

// The general pasteboard of the game. While a window lives its texts go on
// the desktop clipboard (CLIPBOARD), where any other program pastes them
// from for as long as the game runs; the window registers the clipboard
// when it opens and takes it away when it closes. Every text placed is also
// recorded, so that tests see what the game shared; a run with no window
// (headless) has only the record.
class Pasteboard {
public:
    // Puts a text on the desktop clipboard; false when the desktop did not
    // take it.
    using DesktopClipboard = bool (*)(const std::string& text);

    // The desktop clipboard texts go to from now on; null for none.
    static void setDesktopClipboard(DesktopClipboard clipboard);
    static bool hasDesktopClipboard();

    // Records the text and puts it on the desktop clipboard when there is
    // one. True when the text is now what a paste gives: the desktop took
    // it, or (no desktop clipboard) it is the record's. Main thread only
    // while a window lives.
    static bool setString(const std::string& text);
    // The last text placed; empty when none.
    static std::string getString();
    // Every text placed since the last clear, oldest first (at most the last 16).
    static std::vector<std::string> history();
    static void clear();
};

} // namespace engine
