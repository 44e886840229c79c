#pragma once

#include <functional>
#include <string>

// The game's log: printf-style, one line (a line break appended) handed to the
// crash-reporting log. No level, no time stamp; it never fails towards the caller.
void gameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines go: standard error until a sink is set; an empty function
// restores that. Tests set a recorder here.
void setGameLogSink(std::function<void(const std::string& line)> sink);
