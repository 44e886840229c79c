#pragma once

// Fonts for the text readers' tests, copied into the scratch resource
// folder: the bundle's TrueType font and the demo's bitmap font, under
// short names.

#include <filesystem>
#include <string>

namespace editor {
namespace testing_editor {

inline const char* kTrueTypeName = "fonts/text.ttf";
inline const char* kBitmapFontName = "fonts/digits.fnt";

// Copies both fonts under resources (ending in "/"); false when one is missing.
inline bool copyTextFonts(const std::string& resources) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(resources + "fonts", error);
    const auto copy = [&](const std::string& from, const std::string& to) {
        return fs::copy_file(from, resources + to, fs::copy_options::overwrite_existing, error);
    };
    return copy(std::string(GAME_BUNDLE_DIR) + "/Lato-Regular.ttf", kTrueTypeName) &&
           copy(std::string(DEMO_ASSETS_DIR) + "/demo-font.fnt", kBitmapFontName) &&
           copy(std::string(DEMO_ASSETS_DIR) + "/demo-font.png", "fonts/demo-font.png");
}

} // namespace testing_editor
} // namespace editor
