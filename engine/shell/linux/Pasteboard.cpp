/*
 * Records copied texts in process memory and passes each one on to a desktop clipboard callback if
 * one is set. setString appends to the history, getString returns its last entry without asking
 * the desktop, and one mutex guards both the history and the callback pointer.
 */
#include "engine/shell/linux/Pasteboard.h"

#include <mutex>

namespace engine {

namespace {

// Enough for a test to see a sequence; a long run keeps no more.
constexpr size_t kHistoryLimit = 16;

std::mutex& pasteboardMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& texts() {
    static std::vector<std::string> recorded;
    return recorded;
}

Pasteboard::DesktopClipboard s_desktopClipboard = nullptr;

} // namespace

void Pasteboard::setDesktopClipboard(DesktopClipboard clipboard) {
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    s_desktopClipboard = clipboard;
}

bool Pasteboard::hasDesktopClipboard() {
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    return s_desktopClipboard != nullptr;
}

bool Pasteboard::setString(const std::string& text) {
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    auto& recorded = texts();
    // The oldest entry makes room first: a 17th text drops the 1st and leaves 16.
    if (recorded.size() == kHistoryLimit) recorded.erase(recorded.begin());
    recorded.push_back(text);
    // The callback runs with the mutex held, so it must not call back into Pasteboard. The text
    // stays recorded even if it returns false.
    return s_desktopClipboard ? s_desktopClipboard(text) : true;
}

std::string Pasteboard::getString() {
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    return texts().empty() ? std::string() : texts().back();
}

std::vector<std::string> Pasteboard::history() {
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    return texts();
}

void Pasteboard::clear() {
    std::lock_guard<std::mutex> lock(pasteboardMutex());
    texts().clear();
}

} // namespace engine
