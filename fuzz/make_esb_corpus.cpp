// Writes the scene-file fuzzer's seeds with the writer kit: plain, sprite,
// single and project nodes with every common option, layout tables,
// callbacks and custom class names, armature nodes and tile maps; and the
// project files of fuzz/EditorDocuments.h converted by the serializer, for
// every other reader.

#include "engine/editor/SceneXmlSerializer.h"
#include "fuzz/EditorDocuments.h"
#include "fuzz/SeedFolder.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <cstdio>
#include <string>

using editor_files::NodeRecord;

// Exits with 2 without a folder, and with 1 if a project file does not convert or the seeds cannot
// be written. Seeds gather in memory first, so a failed conversion ends the run before writeAll is
// called.
int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    NodeRecord full;
    full.options.name = "full";
    full.options.position = {3, 4};
    full.options.scale = {2, 0.5f};
    full.options.rotationSkew = {10, 20};
    full.options.alpha = 100;
    full.options.color = {200, 1, 2, 3};
    full.options.size = {30, 40};
    full.options.customProperty = "data";
    full.options.callBackType = "Click";
    full.options.callBackName = "go";
    // The layout must be given a value before the next line reaches into it.
    full.options.layout = editor_files::LayoutOptions{};
    full.options.layout->horizontalEdge = "BothEdge";
    NodeRecord sprite;
    sprite.className = "Sprite";
    sprite.fileData = {"pic.png", "sheet.plist", 1};
    sprite.blendFunc = std::make_pair(770, 771);
    NodeRecord single;
    single.className = "SingleNode";
    NodeRecord project;
    project.className = "ProjectNode";
    project.projectFile = "other.esb";
    project.innerActionSpeed = 1.0f;
    NodeRecord custom;
    custom.className = "Panel";
    custom.customClassName = "Node";
    // bare still has an options record, only without its structs, while noOptions leaves the
    // record out altogether.
    NodeRecord bare;
    bare.options.writeStructs = false;
    NodeRecord noOptions;
    noOptions.writeOptions = false;
    NodeRecord armature;
    armature.className = "ArmatureNode";
    armature.fileData.path = "armature/Pip.json";
    armature.currentAnimationName = "walk";
    // Copied after armature is filled in, so it keeps the class, path and animation name and
    // differs only in the two flags. Fields set on armature below this line would not reach it.
    NodeRecord heldArmature = armature;
    heldArmature.isLoop = false;
    heldArmature.isAutoPlay = false;
    NodeRecord map;
    map.className = "GameMap";
    map.fileData = {"maps/level.tmx", "", 0};
    // Same map path and empty second field, but with resource type 1 instead of 0.
    NodeRecord frameMap = map;
    frameMap.fileData.resourceType = 1;
    NodeRecord root;
    // The list copies each record, so later changes to the locals do not show up in the tree.
    root.children = {full, sprite, single, project, custom, bare, noOptions, armature, heldArmature, map, frameMap};
    // Adds the sprite to the copy of full inside root, which makes the tree three levels deep; the
    // local full stays childless.
    root.children[0].children = {sprite};

    seeds::Seeds out;
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        out.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    };
    add("tree.esb", editor_files::writeSceneFile({"sheet.plist"}, &root));
    add("sprite.esb", editor_files::writeSceneFile({}, &sprite));
    add("armature.esb", editor_files::writeSceneFile({}, &heldArmature));
    add("map.esb", editor_files::writeSceneFile({}, &map));
    add("no-tree.esb", editor_files::writeSceneFile({"a.plist", "b.plist"}, nullptr));
    for (const auto& document : seeds::editorDocuments()) {
        // An empty result is how a failed conversion shows.
        const std::vector<uint8_t> bytes = editor::SceneXmlSerializer::convertDocument(document.second);
        if (bytes.empty()) {
            std::fprintf(stderr, "%s: the project file %s does not convert\n", argv[0],
                         document.first.c_str());
            return 1;
        }
        add(document.first + ".esb", bytes);
    }
    // Node trees nested past the engine's limit.
    for (const auto& depth : seeds::pastLimitDepths()) {
        // Builds the chain from the leaf outwards. The leaf counts as the first level, hence the
        // loop from 1: a depth of 3 wraps it twice, giving two parents and the leaf.
        NodeRecord chain;
        chain.options.name = "leaf";
        for (int level = 1; level < depth.second; ++level) {
            NodeRecord parent;
            // Moving hands the whole subtree to its new parent; copying would duplicate the chain
            // built so far at every level.
            parent.children.push_back(std::move(chain));
            chain = std::move(parent);
        }
        add("chain-" + depth.first + ".esb", editor_files::writeSceneFile({}, &chain));
    }
    return seeds::writeAll(folder, out) ? 0 : 1;
}
