// Feeds arbitrary bytes to the material translators as a material script,
// into a library of its own that is emptied after every input.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSTranslateManager.h"
#include "fuzz/ScriptFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    const engine::PSAbstractNodeList* nodes =
        fuzzsupport::compileScript(data, size, "fuzz/materials/input.material");
    {
        engine::PSMaterialLibrary library;
        if (nodes != nullptr) {
            engine::PSTranslateManager::getInstance()->translateMaterialSystem(&library, nodes);
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
