#pragma once

namespace engine {

// The engine's log: printf-style, one line to standard output (a newline is
// appended, standard output is flushed), then, while a director exists, the
// same line to the installed sink (the director's console: see
// setLogConsole in Console.h). A message of any length is written whole. Safe
// to call from any thread; it never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives a finished log line (newline included) for its target.
using LogSink = void (*)(void* target, const char* line);

// Installs the sink that log lines are handed to, with its target (null
// target: none). Once this call returns, no thread is still inside the
// previous sink.
void setLogSink(void* target, LogSink sink);

// Removes the sink of `target` when it is the installed one; otherwise nothing.
void clearLogSink(const void* target);

} // namespace engine
