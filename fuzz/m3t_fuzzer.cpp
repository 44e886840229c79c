// Loads arbitrary bytes as a text model file and reads every section and
// every clip the file names, sampling the clips' curves.

#include "ModelFuzzSupport.h"

#include <rapidjson/document.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = modelfuzz::writeInput("input.m3t", data, size);
    engine::Bundle3D* bundle = engine::Bundle3D::createBundle();
    if (bundle->load(path)) {
        // The clip ids, read apart from the loader.
        std::vector<std::string> clips;
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(data), size);
        for (const char* key : {"animations", "animation"}) {
            if (!document.HasParseError() && document.IsObject() && document.HasMember(key) && document[key].IsArray()) {
                for (const auto& clip : document[key].GetArray()) {
                    if (clip.IsObject() && clip.HasMember("id") && clip["id"].IsString()) {
                        clips.push_back(clip["id"].GetString());
                    }
                }
            }
        }
        modelfuzz::walkBundle(*bundle, clips);
    }
    engine::Bundle3D::destroyBundle(bundle);
    return 0;
}
