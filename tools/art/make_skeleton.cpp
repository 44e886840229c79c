// Builds a character's skeleton files from its description (see
// SkeletonDescription.h): draws each part, lays the parts out on one page,
// and writes NAME.json, NAME.atlas and NAME.png into the output folder.
//
//   make_skeleton --palette PALETTE.txt --output FOLDER DESCRIPTION.character
//
// Parts are drawn at their own size: one drawing unit is one skeleton unit.

#include "tools/ToolArguments.h"
#include "tools/art/ArtKit.h"
#include "tools/art/SkeletonDescription.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_skeleton: %s\n", message.c_str());
    std::exit(1);
}

// Written beside the path and renamed over it; a failed write leaves no
// partial file.
void writeText(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    bool opened = false, written = false;
    {
        std::ofstream out(temporary, std::ios::binary);
        opened = out.is_open();
        out << text;
        written = static_cast<bool>(out.flush());
    }
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (opened) std::remove(temporary.c_str());
        fail("cannot write " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_skeleton",
                            "usage: make_skeleton --palette PALETTE.txt --output FOLDER DESCRIPTION.character\n"
                            "  draws the character's parts and writes NAME.json, NAME.atlas and NAME.png into FOLDER\n",
                            {"--palette", "--output"});
    if (!line.read(argc, argv)) return line.exitStatus();
    const std::string palettePath = line.value("--palette"), output = line.value("--output");
    if (palettePath.empty() || output.empty() || line.operands().size() != 1) {
        return line.refuse("takes a palette, an output folder and one description");
    }
    const std::string& descriptionPath = line.operands()[0];
    std::string error, text;
    artkit::Palette palette;
    if (!artkit::readPalette(palettePath, &palette, &error)) fail(error);
    if (!artkit::readTextFile(descriptionPath, &text)) fail("cannot read " + descriptionPath);
    artkit::SkeletonDescription description;
    if (!artkit::parseSkeletonDescription(text, &description, &error)) fail(descriptionPath + ": " + error);
    // The name becomes the files' names in the output folder.
    if (!tools::isPlainFileName(description.name)) {
        fail(descriptionPath + ": the skeleton's name " + description.name + " is not a plain file name");
    }

    const size_t slash = descriptionPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : descriptionPath.substr(0, slash + 1);
    std::map<std::string, artkit::Image> parts;
    for (const artkit::PartDescription& part : description.parts) {
        if (part.drawing.find("..") != std::string::npos || part.drawing[0] == '/') {
            fail(descriptionPath + ": part drawings lie beside the description");
        }
        if (!artkit::renderDrawingFile(folder + part.drawing, palette, {}, 1.0, &parts[part.name], &error)) fail(error);
    }
    artkit::PageLayout layout;
    if (!artkit::layoutPage(parts, &layout)) fail(descriptionPath + ": the parts do not fit on one page");
    if (!artkit::makeFolders(output)) fail("cannot make " + output);
    const std::string base = output + "/" + description.name;
    if (!artkit::writePng(base + ".png", artkit::drawPage(parts, layout), &error)) fail(error);
    writeText(base + ".atlas", artkit::skeletonAtlas(description, parts, layout));
    writeText(base + ".json", artkit::skeletonJson(description, parts));
    return 0;
}
