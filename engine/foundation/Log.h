#pragma once

namespace engine {

class Console;

// The engine's log: printf-style, one line to standard output (a newline is
// appended, standard output is flushed), then, while a director exists, the
// same line to the console that setLogConsole installed. A message of any
// length is written whole. Safe to call from any thread; it never creates
// the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs the console that log lines are handed to (null: none). The
// director installs its console once it has built it and removes it before
// deleting it; the console's destructor also removes itself. Once this call
// returns, no thread is still inside the previous console's log.
void setLogConsole(Console* console);

// Removes `console` when it is the installed one; otherwise nothing.
void clearLogConsole(const Console* console);

} // namespace engine
