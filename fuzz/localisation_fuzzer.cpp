// Feeds arbitrary bytes to the reader of language files. Whatever it accepts
// is a dictionary of texts, each found again under its key.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/__String.h"
#include "game/shell/LocalizationSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::__Dictionary* strings = LocalizationSystem::parseStrings(reinterpret_cast<const char*>(data), size);
    if (strings) {
        if (strings->count() > size) {
            std::fprintf(stderr, "%u entries from %zu bytes\n", strings->count(), size);
            std::abort();
        }
        engine::__Array* keys = strings->allKeys();
        for (ssize_t i = 0; keys && i < keys->count(); ++i) {
            auto* key = dynamic_cast<engine::__String*>(keys->getObjectAtIndex(i));
            // A key may hold an escaped NUL, so it is looked up whole, not as a C string.
            if (!key || !dynamic_cast<engine::__String*>(
                            strings->objectForKey(std::string(key->getCString(), key->length())))) {
                std::fprintf(stderr, "an entry is not a text under a text key\n");
                std::abort();
            }
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
