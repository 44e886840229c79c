#pragma once

namespace engine {

// The engine's log: printf-style, one line to standard output (a newline is
// appended). Safe to call from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine
