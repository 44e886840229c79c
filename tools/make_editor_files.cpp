// Writes the engine demo's editor files into the folder it is given:
// editor/editor-inner.esb, the file that the editor page's project node
// embeds (the page itself is converted from assets/editor/editor-demo.esd);
// editor/editor-strings.elt, the localisation table the page loads; and
// editor/armature-demo.esb, an armature node of our character beside the
// demo's tile map and a map whose tiles fit no tileset (editor/bad-tiles.tmx,
// written here too). The armature node names its data file editor/Pip.json,
// written here without a sprite sheet: an armature is named after its file,
// and the skins find the frames of the sheet the page loads with
// armature/pip.json.
// Names resolve through the demo's asset folder as a search path.

#include "tools/ToolArguments.h"
#include "tools/armature/ArmatureWriter.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>

using editor_files::NodeRecord;

namespace {

NodeRecord sprite(const std::string& name, const std::string& path, int type, float x, float y) {
    NodeRecord record;
    record.className = "Sprite";
    record.options.name = name;
    record.options.position = {x, y};
    record.options.anchorPoint = {0.5f, 0.5f};
    record.fileData = {path, type == 1 ? "demo-f0.plist" : "", type};
    return record;
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_editor_files",
                            "usage: make_editor_files FOLDER\n"
                            "  writes the demo's editor files into FOLDER/editor\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    if (line.operands().size() != 1) return line.refuse("takes one folder");
    const std::string folder = line.operands()[0] + "/editor";
    mkdir(line.operands()[0].c_str(), 0755);
    mkdir(folder.c_str(), 0755);

    // The embedded file: a row of two tiles and a check box picture.
    NodeRecord inner;
    inner.options.name = "inner-root";
    inner.children = {sprite("tile-1", "f0/tile-1.png", 1, -40, 0),
                      sprite("tile-2", "f0/tile-2.png", 1, 0, 0),
                      sprite("check", "ui/checkbox-normal.png", 0, 40, 0)};

    // The armature page's file: Pip waving, the tile map shrunk to a
    // thumbnail, and a map whose tiles (gids 1 to 4) lie below its only
    // tileset's first gid, 100.
    NodeRecord pip;
    pip.className = "ArmatureNode";
    pip.options.name = "pip-node";
    pip.options.position = {40, 20};
    pip.options.scale = {0.7f, 0.7f};
    pip.fileData.path = "editor/Pip.json";
    pip.currentAnimationName = "wave";
    NodeRecord map;
    map.className = "GameMap";
    map.options.name = "map";
    map.options.position = {90, 100};
    map.options.scale = {0.1f, 0.1f};
    map.fileData.path = "tiles-demo.tmx";
    NodeRecord badMap;
    badMap.className = "GameMap";
    badMap.options.name = "bad-map";
    badMap.options.position = {0, 250};
    badMap.options.scale = {2.0f, 2.0f};
    badMap.fileData.path = "editor/bad-tiles.tmx";
    NodeRecord armatureRoot;
    armatureRoot.options.name = "armature-demo";
    armatureRoot.children = {pip, map, badMap};
    const char* const badTiles =
        "<?xml version=\"1.0\"?>\n"
        "<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"32\" "
        "tileheight=\"32\">\n"
        " <tileset firstgid=\"100\" name=\"tiles\" tilewidth=\"32\" tileheight=\"32\">\n"
        "  <image source=\"tiles-demo.png\" width=\"128\" height=\"128\"/>\n"
        " </tileset>\n"
        " <layer name=\"stones\" width=\"2\" height=\"2\">\n"
        "  <data encoding=\"csv\">1,2,3,4</data>\n"
        " </layer>\n"
        "</map>\n";
    std::ofstream badFile(folder + "/bad-tiles.tmx", std::ios::binary);
    badFile << badTiles;
    badFile.close();

    const std::string pipJson = armature_files::characterJson(false);
    const bool written =
        badFile.good() &&
        editor_files::writeFile(folder + "/Pip.json", std::vector<uint8_t>(pipJson.begin(), pipJson.end())) &&
        editor_files::writeFile(folder + "/editor-inner.esb", editor_files::writeSceneFile({}, &inner)) &&
        editor_files::writeFile(
            folder + "/editor-strings.elt",
            editor_files::writeLocalizationTable({{std::string("greeting"), std::string("Hello!")}})) &&
        editor_files::writeFile(folder + "/armature-demo.esb", editor_files::writeSceneFile({}, &armatureRoot));
    if (!written) {
        std::fprintf(stderr, "make_editor_files: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
