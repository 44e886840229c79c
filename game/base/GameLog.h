#pragma once

#include <functional>
#include <string>

// The game's log: printf-style, at most 16,380 bytes of text (longer text is
// cut) and a line break, handed as literal text to the engine's log and to
// the crash-report log (CrashReportLog.h). No level, no time stamp; it never
// fails towards the caller. A format the C library cannot apply gives one
// fixed line in place of the message.
void gameLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Takes the lines instead of the engine's log and the crash-report log
// while set (tests record them here); an empty function restores those.
void setGameLogSink(std::function<void(const std::string& line)> sink);

// The line logged in place of a message that could not be formatted.
extern const char* const kGameLogFormatFailedLine;
