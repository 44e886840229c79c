// Renders one drawing of the art kit to PNG (or JPEG, by the output's name), at one or more scales and with
// one or more sets of parameters.
//
//   render_art --palette PALETTE.txt DRAWING.svg
//              [--set KEY=VALUE]... --output OUT.png@SCALE...
//              [--next [--set KEY=VALUE]... --output OUT.png@SCALE...]...
//
// The drawing's "{{KEY}}" parameters and "@colour" palette names are
// resolved first (see ArtKit.h). Each output gets the drawing at its own
// size times its scale, so "x.png@1" and "ipadhd/x.png@2" make the 1x and
// 2x pictures of one drawing in one run; "--next" starts the next picture
// drawn from the same drawing with parameters of its own.

#include "tools/ToolArguments.h"
#include "tools/art/ArtKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "render_art: %s\n", message.c_str());
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    struct Picture {
        std::map<std::string, std::string> params;
        std::vector<std::pair<std::string, double>> outputs;
    };
    tools::CommandLine line("render_art",
                            "usage: render_art --palette PALETTE.txt DRAWING.svg [--set KEY=VALUE]... --output OUT.png@SCALE...\n"
                            "                  [--next [--set KEY=VALUE]... --output OUT.png@SCALE...]...\n"
                            "  draws DRAWING.svg with the palette into each output at its scale; --next starts\n"
                            "  another picture of the same drawing with parameters of its own\n",
                            {"--palette", "--set", "--output"}, {"--next"});
    if (!line.read(argc, argv)) return line.exitStatus();
    std::string palettePath, drawing;
    std::vector<Picture> pictures(1);
    for (const tools::CommandLine::Item& item : line.items()) {
        const std::string& arg = item.option;
        if (arg == "--palette") {
            palettePath = item.value;
        } else if (arg == "--set") {
            const std::string& pair = item.value;
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0) fail("--set takes KEY=VALUE, not " + pair);
            pictures.back().params[pair.substr(0, equals)] = pair.substr(equals + 1);
        } else if (arg == "--next") {
            pictures.emplace_back();
        } else if (arg == "--output") {
            const std::string& output = item.value;
            const size_t at = output.rfind('@');
            char* end = nullptr;
            const double scale = at == std::string::npos ? 0.0 : std::strtod(output.c_str() + at + 1, &end);
            if (at == std::string::npos || at == 0 || *end != '\0' || !(scale > 0.0 && scale <= 8.0)) {
                fail("--output takes FILE@SCALE, not " + output);
            }
            pictures.back().outputs.emplace_back(output.substr(0, at), scale);
        } else if (drawing.empty()) {
            drawing = item.value;
        } else {
            return line.refuse("unexpected argument " + item.value);
        }
    }
    const bool complete = std::all_of(pictures.begin(), pictures.end(), [](const Picture& p) { return !p.outputs.empty(); });
    if (palettePath.empty() || drawing.empty() || !complete) {
        return line.refuse("takes a palette, a drawing and an output for each picture");
    }
    artkit::Palette palette;
    std::string error;
    if (!artkit::readPalette(palettePath, &palette, &error)) fail(error);
    for (const Picture& picture : pictures) {
        for (const auto& [path, scale] : picture.outputs) {
            artkit::Image image;
            if (!artkit::renderDrawingFile(drawing, palette, picture.params, scale, &image, &error) ||
                !artkit::writeImage(path, image, &error)) {
                fail(error);
            }
        }
    }
    return 0;
}
