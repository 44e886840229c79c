// Loads arbitrary bytes as a binary model file and reads every section and
// every clip its reference table names, sampling the clips' curves.

#include "ModelFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = modelfuzz::writeInput("input.m3b", data, size);
    engine::Bundle3D* bundle = engine::Bundle3D::createBundle();
    if (bundle->load(path)) {
        std::vector<std::string> clips;
        for (const engine::BundleReference& reference : bundle->getReferences()) {
            const std::string suffix = "animation";
            if (reference.type == 3 && reference.id.size() >= suffix.size()) {
                clips.push_back(reference.id.substr(0, reference.id.size() - suffix.size()));
            }
        }
        modelfuzz::walkBundle(*bundle, clips);
    }
    engine::Bundle3D::destroyBundle(bundle);
    return 0;
}
