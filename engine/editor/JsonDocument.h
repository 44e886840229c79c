#pragma once

// Private to the sources of the older export's walker and the json scene
// loader (never included by a header): parsing outside JSON text. Nesting
// is checked first against the engine's one limit, since the parser recurses.

#include "engine/foundation/NestingLimit.h"

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

namespace editor {

// Parses text into document; false (document null) when it is no JSON, or
// when it nests too deep, which logs the refusal naming reader and file.
inline bool parseJsonText(const char* reader, const std::string& file, const char* text, size_t size,
                          rapidjson::Document* document) {
    if (!text || !engine::jsonNestingAllowed(reader, file, text, size)) {
        document->SetNull();
        return false;
    }
    document->Parse(text, size);
    if (document->HasParseError()) {
        document->SetNull();
        return false;
    }
    return true;
}

} // namespace editor
