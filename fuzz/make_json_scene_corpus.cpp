// Writes the json scene fuzzer's seeds: scenes of plain nodes, sprites,
// particles, tile maps, widgets, components and sub-graphs, with timeline
// actions.

#include "fuzz/SeedFolder.h"

#include <string>

// Returns 2 without a folder and 1 if the seeds cannot be written.
int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    // In the first scene, actionTag 3 ties the timeline to the sprite, so the two values must
    // change together; its frames at 0 and 30 span the duration of 30, and the second has no tween
    // field. Widgets there repeat their classname inside options. The second scene has a widget as
    // its root and a version that is not a plain number. The third has no version, and its options
    // name a class, Custom, other than the node's Widget.
    const char* documents[] = {
        R"({"engineVersion": "1.6", "textures": ["sheet.plist"], "texturesPng": ["sheet.png"],
            "nodeTree": {"classname": "Node", "options": {"visible": true, "x": 4, "anchorPointX": 0,
              "components": [{"componentType": "ComAudio", "componentName": "s", "comAudioFilePath": "a.wav"}]},
            "children": [
              {"classname": "Sprite", "options": {"fileName": "star.png", "flipX": true, "actionTag": 3}},
              {"classname": "Particle", "options": {"plistFile": "fx.plist", "particleNum": 5}},
              {"classname": "TMXTiledMap", "options": {"tmxString": "<map/>", "resourcePath": "maps"}},
              {"classname": "SubGraph", "options": {"fileName": "inner.json"}},
              {"classname": "Button", "options": {"classname": "Button", "width": 100, "height": 50},
               "children": [{"classname": "Text", "options": {"classname": "Text", "x": 10}}]},
              {"classname": "PageView", "options": {"classname": "PageView"},
               "children": [{"classname": "Panel", "options": {"classname": "Panel"}}]}]},
            "action": {"duration": 30, "speed": 1, "timelines": [{"frameType": "PositionFrame", "actionTag": 3,
              "frames": [{"frameIndex": 0, "x": 1, "y": 2, "tween": true}, {"frameIndex": 30, "x": 9, "y": 9}]}]}})",
        R"({"engineVersion": "3.x", "nodeTree": {"classname": "ListView", "options": {"classname": "ListView",
            "direction": 1}, "children": [{"classname": "Label", "options": {"classname": "Label"}}]}})",
        R"({"nodeTree": {"classname": "Widget", "options": {"classname": "Custom", "customProperty": "{}",
            "rotationSkewX": 3}}})",
    };
    seeds::Seeds out;
    // Numbers the files by position, scene-0.json to scene-2.json, so inserting a document
    // anywhere but at the end renames those after it.
    int index = 0;
    for (const char* document : documents) {
        out.emplace_back("scene-" + std::to_string(index++) + ".json", document);
    }
    // Node trees nested past the engine's limit.
    seeds::addPastLimitSeeds(&out, "nodes", ".json", R"({"nodeTree": )",
                             R"({"classname": "Node", "options": {}, "children": [)", "", "]}", "}");
    // The deep trees were appended to the same list, so one call writes both kinds.
    return seeds::writeAll(folder, out) ? 0 : 1;
}
