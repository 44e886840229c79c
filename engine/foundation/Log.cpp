#include "engine/foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

// Formats into a 16 KiB buffer that doubles until the text fits.
std::string formatLine(const char* format, va_list args) {
    size_t size = 16 * 1024;
    std::string out;
    for (;;) {
        out.resize(size);
        va_list copy;
        va_copy(copy, args);
        int n = vsnprintf(&out[0], size, format, copy);
        va_end(copy);
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < size) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        size = static_cast<size_t>(n) + 1;
    }
}

} // namespace

void log(const char* format, ...) {
    if (!format) return;
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    line.push_back('\n');
    fputs(line.c_str(), stdout);
    fflush(stdout);
}

} // namespace engine
