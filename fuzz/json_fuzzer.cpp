// Feeds arbitrary bytes to the game's JSON reader. Whatever it accepts must
// be written by the writer as text that reads back to an equal value.

#include "game/base/Json.h"
#include "tests/support/JsonValueEqual.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    json::value first;
    try {
        first = json::parse(text, text + size);
    } catch (const json::exception& e) {
        if (e.offset < 0 || static_cast<size_t>(e.offset) > size) {
            std::fprintf(stderr, "offset %d outside the %zu-byte input\n", e.offset, size);
            std::abort();
        }
        return 0;
    }
    const std::string written = json::serialize(first);
    try {
        const json::value second = json::parse(written.data(), written.data() + written.size());
        if (!json_test::sameValue(first, second)) {
            std::fprintf(stderr, "read back differently: %s\n", written.c_str());
            std::abort();
        }
    } catch (const json::exception& e) {
        std::fprintf(stderr, "written text refused at %d: %s\n", e.offset, written.c_str());
        std::abort();
    }
    return 0;
}
