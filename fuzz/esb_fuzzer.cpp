// Loads arbitrary bytes as an editor scene file through the loader, with a
// director on an off-screen context, and draws what comes out. Damaged files
// must give null or a node tree, never a read outside the bytes.

#include "engine/editor/SceneLoader.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    engine::Data bytes;
    bytes.copy(data, ssize_t(size));
    fuzzsupport::drawAndRelease(engine::SceneLoader::createNodeFromEsbData(bytes));
    return 0;
}
