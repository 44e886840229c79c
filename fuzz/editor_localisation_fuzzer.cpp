// Reads arbitrary bytes as an editor localisation table, then looks texts up.
// A table that does not verify must leave the manager empty; one that loads
// holds no more entries than its bytes could describe, and a key it lacks is
// its own text.

#include "engine/editor/LocalizationManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    editor::BinLocalizationManager* table = editor::BinLocalizationManager::getInstance();
    const bool loaded = table->loadTableFromBytes(data, size);
    if ((!loaded && table->size() != 0) || table->size() > size) {
        std::fprintf(stderr, "%zu entries from %zu bytes (loaded: %d)\n", table->size(), size, int(loaded));
        std::abort();
    }
    const std::string tail(reinterpret_cast<const char*>(data) + size / 2, size - size / 2);
    for (const std::string& key : {std::string("greeting"), std::string(""), tail}) {
        const std::string text = table->getText(key);
        if (table->size() == 0 && text != key) {
            std::fprintf(stderr, "an empty table changed a key\n");
            std::abort();
        }
    }
    return 0;
}
