// Converts arbitrary bytes as an editor project file through the serializer
// and loads what it gives through the scene loader, with a director on an
// off-screen context. Broken documents must give no scene file; whatever the
// serializer writes must load or be refused cleanly.

#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 18) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    const std::vector<uint8_t> converted =
        editor::SceneXmlSerializer::convertDocument(std::string(reinterpret_cast<const char*>(data), size));
    if (converted.empty()) {
        return 0;
    }
    engine::Data bytes;
    bytes.copy(converted.data(), ssize_t(converted.size()));
    fuzzsupport::drawAndRelease(engine::SceneLoader::createNodeFromEsbData(bytes));
    return 0;
}
