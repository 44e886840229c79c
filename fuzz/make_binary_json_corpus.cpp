// Writes the binary JSON fuzzer's seeds: documents of the older editor
// export, stored and compressed, from the writer kit.

#include "fuzz/SeedFolder.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    const char* documents[] = {
        R"({"name": "panel", "flag": false, "on": true, "none": null, "text": "null", "width": 12.5})",
        R"({"widgetTree": {"classname": "Panel", "options": {"x": 1, "y": 2, "layoutParameter": {"type": 1}},
            "children": [{"classname": "Button", "options": {"name": "", "touchAble": "1"}}]}})",
        R"([1, "two", [3, [4, {"five": 5}]], {}])",
    };
    seeds::Seeds out;
    int index = 0;
    for (const char* document : documents) {
        for (bool compress : {false, true}) {
            std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(document, compress);
            out.emplace_back("tree-" + std::to_string(index++) + ".bin", std::string(bytes.begin(), bytes.end()));
        }
    }
    // Trees nested past the engine's limit, from their JSON text.
    for (const auto& deep : seeds::pastLimitSeeds("tree", ".bin", R"({"a": )", "[", "1", "]", "}")) {
        std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(deep.second, false);
        out.emplace_back(deep.first, std::string(bytes.begin(), bytes.end()));
    }
    return seeds::writeAll(folder, out) ? 0 : 1;
}
