#pragma once

// Private to the sources of the older export's walker and the json scene
// loader (never included by a header): parsing outside JSON text. Nesting
// is checked first, since the parser recurses.

#include "engine/editor-support/editor/JsonValueHelper.h"

#include <rapidjson/document.h>

#include <cstddef>

namespace editor {

// Brackets nested deeper than this refuse a document.
constexpr int kMaxJsonNesting = 256;

// Parses text into document; false (document null) when it is no JSON or
// nests too deep.
inline bool parseJsonText(const char* text, size_t size, rapidjson::Document* document) {
    if (!text || !JsonValueHelper::nestingWithin(text, size, kMaxJsonNesting)) {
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
