#pragma once

// Our own small armature character, "Pip": about twenty bones, three
// movements (walk, wave, idle) with frame events, and the drawings of its
// parts. Written as the armature data formats the engine reads: json (the
// main form), XML (degrees, y down, child frames in armature space) and the
// binary tree of the json form. The generator, the tests, the fuzz seeds and
// the benchmark share it.

#include <cstdint>
#include <string>
#include <vector>

namespace armature_files {

// One drawing of the sprite sheet: an SVG of width x height pixels whose
// joint sits at (pivotX, pivotY) as fractions, y up.
struct Part {
    std::string name; // the sheet's frame name, "<name>.png"
    int width = 0;
    int height = 0;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string svg;
};

// The sheet the data files list (relative to their folder, as "pip.png").
constexpr const char* kSheetName = "pip";
constexpr const char* kArmatureName = "Pip";

std::vector<Part> characterParts();
// With the sprite sheet listed or not.
std::string characterJson(bool listSheet = true);
std::string characterXml();
std::vector<uint8_t> characterBinary(bool listSheet = true, bool compress = false);

} // namespace armature_files
