#pragma once

// Pictures kept for people to look at. Tests that draw a whole screen and
// read it back save what they read here, one folder per sheet, so a reviewer
// can page through every screen of a run without starting the game. The
// folder is REVIEW_SHEET_DIR when set, otherwise review-sheet/ in the build
// tree. Saving is best effort: a test checks pixels, never the file.

#include "engine/shell/linux/PngWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef ENGINE_REVIEW_SHEET_DIR
#define ENGINE_REVIEW_SHEET_DIR "review-sheet"
#endif

namespace testsupport {

inline std::string reviewSheetFolder(const std::string& sheet) {
    const char* dir = std::getenv("REVIEW_SHEET_DIR");
    std::filesystem::path folder = (dir && *dir) ? dir : ENGINE_REVIEW_SHEET_DIR;
    folder /= sheet;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder.string();
}

// `rgba` holds width x height pixels, 4 bytes each; GL's read-back gives rows
// from the bottom, which `rowsFromBottom` turns the right way up.
inline bool saveReviewPicture(const std::string& sheet, const std::string& name, const uint8_t* rgba, int width,
                              int height, bool rowsFromBottom = true) {
    if (!rgba || width <= 0 || height <= 0) {
        return false;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    if (!rowsFromBottom) {
        // Already upright: written as it is, without a copy of the frame.
        return engine::writePNG(reviewSheetFolder(sheet) + "/" + name + ".png", rgba,
                                row * static_cast<size_t>(height), width, height);
    }
    std::vector<uint8_t> upright(row * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int from = height - 1 - y;
        std::copy(rgba + row * static_cast<size_t>(from), rgba + row * static_cast<size_t>(from + 1),
                  upright.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    return engine::writePNG(reviewSheetFolder(sheet) + "/" + name + ".png", upright.data(), upright.size(), width,
                            height);
}

} // namespace testsupport
