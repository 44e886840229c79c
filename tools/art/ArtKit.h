#pragma once

// The art kit's shared pieces: the palette, drawings with palette names and
// parameters resolved, SVG rendering at a scale, and PNG files.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace artkit {

// Straight (not premultiplied) RGBA, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Colour name to its CSS value: "#rrggbb", or "rgba(r, g, b, a)" for a
// colour given with an opacity.
using Palette = std::map<std::string, std::string>;

// Reads "name #rrggbb [opacity]" lines ("#" starts a comment line). False,
// with the reason, on a malformed line or a repeated name.
bool readPalette(const std::string& path, Palette* palette, std::string* error);

// The drawing with every "{{key}}" replaced by its parameter and then every
// "@name" colour by its palette value. False, with the reason, on an unknown
// key or colour, or a literal colour (a drawing takes its colours only from
// the palette).
bool resolveDrawing(const std::string& svg, const Palette& palette, const std::map<std::string, std::string>& params,
                    std::string* resolved, std::string* error);

// Renders the drawing at its own size times scale (rounded up).
bool renderSvg(const std::string& svg, double scale, Image* image, std::string* error);

bool readTextFile(const std::string& path, std::string* text);
bool readPng(const std::string& path, Image* image, std::string* error);
// PNG or JPEG, by the path's extension.
bool readImage(const std::string& path, Image* image, std::string* error);
bool writePng(const std::string& path, const Image& image, std::string* error);
// A JPEG of the picture laid on white (JPEG has no transparency).
bool writeJpeg(const std::string& path, const Image& image, std::string* error);
// PNG or JPEG, by the path's extension (".jpg" or ".jpeg" for JPEG).
bool writeImage(const std::string& path, const Image& image, std::string* error);

// Creates the folder and its parents.
bool makeFolders(const std::string& path);

// Reads, resolves and renders one drawing file.
bool renderDrawingFile(const std::string& path, const Palette& palette,
                       const std::map<std::string, std::string>& params, double scale, Image* image,
                       std::string* error);

} // namespace artkit
