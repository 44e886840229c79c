#pragma once

#include <string>
#include <vector>

namespace engine {

// The general pasteboard of the game. The desktop clipboard is never
// touched: texts placed here are only recorded, so that tests (and nothing
// else) can see what the game meant to share.
class Pasteboard {
public:
    // Records the text as the pasteboard's content.
    static void setString(const std::string& text);
    // The last text placed; empty when none.
    static std::string getString();
    // Every text placed since the last clear, oldest first (at most the last 16).
    static std::vector<std::string> history();
    static void clear();
};

} // namespace engine
