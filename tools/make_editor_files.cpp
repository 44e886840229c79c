// Writes the engine demo's editor scene files into the folder it is given:
// editor/editor-demo.esb, sprites from the demo sheet "demo-f0.plist" and
// loose pictures under "ui/", tinted, flipped and rotated, around a project
// node that embeds editor/editor-inner.esb. Names resolve through the demo's
// asset folder as a search path.

#include "tools/editor_files/EditorFileWriter.h"

#include <cstdio>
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/editor";
    mkdir(argv[1], 0755);
    mkdir(folder.c_str(), 0755);

    // The embedded file: a row of two tiles and a check box picture.
    NodeRecord inner;
    inner.options.name = "inner-root";
    inner.children = {sprite("tile-1", "f0/tile-1.png", 1, -40, 0), sprite("tile-2", "f0/tile-2.png", 1, 0, 0),
                      sprite("check", "ui/checkbox-normal.png", 0, 40, 0)};

    NodeRecord ball = sprite("ball", "f0/ball.png", 1, 80, 220);
    NodeRecord star = sprite("star", "f0/star.png", 1, 200, 220);
    star.options.color = {255, 255, 120, 120}; // tinted red
    star.options.rotationSkew = {30, 30};
    NodeRecord candy = sprite("candy", "ui/candy.png", 0, 320, 220);
    candy.options.flipX = true;
    candy.options.scale = {1.5f, 1.5f};
    NodeRecord panel = sprite("panel", "ui/panel.png", 0, 400, 220);
    panel.options.flipY = true;
    panel.options.alpha = 160;
    panel.options.color = {160, 120, 200, 255}; // tinted blue, half see-through
    NodeRecord project;
    project.className = "ProjectNode";
    project.options.name = "project";
    project.options.position = {240, 90};
    project.projectFile = "editor/editor-inner.esb";
    project.innerActionSpeed = 1.0f;

    NodeRecord root;
    root.options.name = "editor-demo";
    root.children = {ball, star, candy, panel, project};

    const bool written =
        editor_files::writeFile(folder + "/editor-inner.esb", editor_files::writeSceneFile({}, &inner)) &&
        editor_files::writeFile(folder + "/editor-demo.esb", editor_files::writeSceneFile({"demo-f0.plist"}, &root));
    if (!written) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
