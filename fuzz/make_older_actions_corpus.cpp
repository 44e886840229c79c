// Writes the older action fuzzer's seeds: action-list documents of our own,
// as JSON text and (first byte 'B') as their binary trees from the writer kit.

#include "fuzz/SeedFolder.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    const char* documents[] = {
        R"({"actionlist": [{"name": "show", "loop": true, "unittime": 0.1, "actionnodelist": [
            {"ActionTag": 1, "actionframelist": [
              {"frameid": 0, "tweenType": 3, "positionx": 10, "positiony": 4, "opacity": 0},
              {"frameid": 10, "tweenType": -1, "tweenParameter": [0, 0, 0.3, 1, 0.7, 1, 1, 1],
               "positionx": 40, "positiony": 4, "opacity": 255, "rotation": 90},
              {"frameid": 20, "tweenType": 22, "scalex": 2, "scaley": 0.5, "colorr": 255, "colorg": 0, "colorb": 9}]},
            {"ActionTag": 0, "actionframelist": [{"frameid": 5, "rotation": 30}, {"frameid": 15, "rotation": 90}]}]}]})",
        R"({"actionlist": [{"name": "tint", "actionnodelist": [{"ActionTag": 2, "actionframelist": [
            {"frameid": 3, "colorr": 9}, {"frameid": 6, "tweenType": 11, "colorg": 1, "colorb": 2, "colorr": 3}]}]},
            {"name": "empty"}]})",
        R"({"actionlist": []})",
    };
    seeds::Seeds out;
    int index = 0;
    for (const char* document : documents) {
        out.emplace_back("list-" + std::to_string(index) + ".json", std::string("J") + document);
        std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(document, index % 2 == 1);
        out.emplace_back("list-" + std::to_string(index) + ".bin", "B" + std::string(bytes.begin(), bytes.end()));
        ++index;
    }
    // Lists nested past the engine's limit, in both forms (the first byte
    // picks the reader).
    for (const auto& deep : seeds::pastLimitSeeds("deep", "", R"({"actionlist": )", "[", "", "]", "}")) {
        out.emplace_back(deep.first + ".json", "J" + deep.second);
        std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(deep.second, false);
        out.emplace_back(deep.first + ".bin", "B" + std::string(bytes.begin(), bytes.end()));
    }
    return seeds::writeAll(folder, out) ? 0 : 1;
}
