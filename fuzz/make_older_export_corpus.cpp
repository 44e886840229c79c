// Writes the older UI export fuzzer's seeds: documents with containers,
// texts, buttons and an action list, as JSON text and as their binary
// trees (stored and compressed) from the writer kit.

#include "fuzz/SeedFolder.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <string>

// Turns each JSON document into several seeds that share its content: the text itself and binary
// trees made from that same text by binaryJsonFromText. Hand-written documents come first, then
// generated ones with deeply nested panels. Everything gathers in one list that is written at the
// end, so an error while building leaves no seed half done. Exit code 2 means no usable folder
// argument, 1 a failed write.
int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    // Each literal is also parsed for its binary form, so a document added here has to be one the
    // converter accepts. The second is a lone button with zero sizes, while the third gathers
    // widget classes the first does not use.
    const char* documents[] = {
        R"({"designWidth": 320, "designHeight": 240, "textures": ["sheet.plist"],
            "widgetTree": {"classname": "Panel", "options": {"name": "root", "colorType": 2, "clipAble": true,
              "backGroundScale9Enable": true, "capInsetsX": 2, "layoutType": 1, "adaptScreen": false},
              "children": [
                {"classname": "ScrollView", "options": {"innerWidth": 100, "innerHeight": 300, "direction": 2.5,
                  "bounceEnable": true}, "children": [{"classname": "Label", "options": {"text": "a", "x": 3}}]},
                {"classname": "PageView", "options": {}, "children": [
                  {"classname": "Panel", "options": {}}, {"classname": "Text", "options": {}}]},
                {"classname": "ListView", "options": {"direction": 1, "gravity": 2, "itemMargin": 4},
                  "children": [{"classname": "TextButton", "options": {"text": "go"}}]},
                {"classname": "Button", "options": {"anchorPointX": 0.5}, "children": [
                  {"classname": "Text", "options": {"positionType": 1, "positionPercentX": 0.2}}]},
                {"classname": "Custom", "options": {"customProperty": "{\"a\": 1}"}}]},
            "animation": {"actionlist": [{"name": "show", "loop": true, "unittime": 0.1, "actionnodelist": [
              {"ActionTag": 1, "actionframelist": [{"frameid": 0, "opacity": 0}, {"frameid": 9, "opacity": 255}]}]}]}})",
        R"({"designWidth": 0, "widgetTree": {"classname": "Button", "options": {"width": 0}}})",
        R"({"widgetTree": {"classname": "Panel", "options": {"backGroundImageData": {"path": "bg.png",
            "plist": "", "resourceType": 0}}, "children": [{"classname": "LoadingBar", "options": {"percent": 40}},
            {"classname": "Slider", "options": {}}, {"classname": "CheckBox", "options": {}},
            {"classname": "ImageView", "options": {}}, {"classname": "TextField", "options": {}},
            {"classname": "LabelAtlas", "options": {}}, {"classname": "LabelBMFont", "options": {}}]}})",
    };
    seeds::Seeds out;
    int index = 0;
    for (const char* document : documents) {
        out.emplace_back("ui-" + std::to_string(index) + ".json", document);
        // The suffix keeps the two binaries apart: document 0 gives ui-0.bin when stored and
        // ui-0-z.bin when compressed.
        for (bool compress : {false, true}) {
            std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(document, compress);
            // Building the string from a range keeps zero bytes, which a C string would end at.
            out.emplace_back("ui-" + std::to_string(index) + (compress ? "-z" : "") + ".bin",
                             std::string(bytes.begin(), bytes.end()));
        }
        // Advances once per document, so its three files carry the same number.
        ++index;
    }
    // Widget trees nested past the engine's limit, in both forms.
    for (const auto& deep :
         seeds::pastLimitSeeds("deep", "", R"({"widgetTree": )",
                               R"({"classname": "Panel", "options": {}, "children": [)", "", "]}", "}")) {
        // The generator was given an empty extension, so each form adds its own to the shared
        // name.
        out.emplace_back(deep.first + ".json", deep.second);
        // Only the compressed form is made here, and its name has no -z.
        std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(deep.second, true);
        out.emplace_back(deep.first + ".bin", std::string(bytes.begin(), bytes.end()));
    }
    return seeds::writeAll(folder, out) ? 0 : 1;
}
