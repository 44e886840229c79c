// Writes the engine demo's editor files into the folder it is given:
// editor/editor-inner.esb, the file that the editor page's project node
// embeds (the page itself is converted from assets/editor/editor-demo.esd),
// and editor/editor-strings.elt, the localisation table the page loads.
// Names resolve through the demo's asset folder as a search path.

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
    inner.children = {sprite("tile-1", "f0/tile-1.png", 1, -40, 0),
                      sprite("tile-2", "f0/tile-2.png", 1, 0, 0),
                      sprite("check", "ui/checkbox-normal.png", 0, 40, 0)};

    const bool written =
        editor_files::writeFile(folder + "/editor-inner.esb", editor_files::writeSceneFile({}, &inner)) &&
        editor_files::writeFile(
            folder + "/editor-strings.elt",
            editor_files::writeLocalizationTable({{std::string("greeting"), std::string("Hello!")}}));
    if (!written) {
        std::fprintf(stderr, "%s: cannot write into %s\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
