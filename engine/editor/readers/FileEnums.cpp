/*
 * Writes the warning for enumFromFile; both numbers arrive widened to long long, so one format
 * serves every enum.
 */
#include "engine/editor/readers/FileEnums.h"

#include "engine/foundation/Log.h"

namespace editor {

void logEnumOutOfRange(const char* reader, const char* property, long long value, long long fallback) {
    engine::log("%s: %s %lld is not a known value; the default %lld is used", reader, property, value, fallback);
}

} // namespace editor
