#pragma once

// A bitmap font of fixed metrics on a white page, for label tests and the
// label fuzzer: every glyph is a solid box, so layouts can be worked out by
// hand and drawn letters are solid ink.

#include "engine/shell/linux/PngWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// Nominal size 10, line height 10. Advances: a, b 7 (boxes 6 x 8, 2 below
// the line top); space 3 (no box); W 31 (box 30 x 8); U+4E2D 9 (box 8 x 8);
// '|' 2 (box 1 x 10). The pair a, b kerns by -2.
inline const char* fixedFontDescriptor() {
    return "info face=\"Fixed\" size=10 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
           "padding=0,0,0,0 spacing=0,0\n"
           "common lineHeight=10 base=8 scaleW=64 scaleH=64 pages=1 packed=0\n"
           "page id=0 file=\"fixed.png\"\n"
           "chars count=6\n"
           "char id=97 x=0 y=0 width=6 height=8 xoffset=0 yoffset=2 xadvance=7 page=0 chnl=15\n"
           "char id=98 x=8 y=0 width=6 height=8 xoffset=0 yoffset=2 xadvance=7 page=0 chnl=15\n"
           "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=3 page=0 chnl=15\n"
           "char id=87 x=0 y=16 width=30 height=8 xoffset=0 yoffset=2 xadvance=31 page=0 chnl=15\n"
           "char id=20013 x=16 y=0 width=8 height=8 xoffset=0 yoffset=2 xadvance=9 page=0 chnl=15\n"
           "char id=124 x=32 y=0 width=1 height=10 xoffset=0 yoffset=0 xadvance=2 page=0 chnl=15\n"
           "kernings count=1\n"
           "kerning first=97 second=98 amount=-2\n";
}

// Writes the font into `dir` (ending with "/") unless it is there; returns
// the descriptor's path, or an empty string when it cannot be written.
inline std::string writeFixedFont(const std::string& dir) {
    const std::string path = dir + "fixed.fnt";
    if (!std::filesystem::exists(path)) {
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        const std::vector<uint8_t> pixels(64 * 64 * 4, 255);
        if (!engine::writePNG(dir + "fixed.png", pixels.data(), pixels.size(), 64, 64)) {
            return std::string();
        }
        std::ofstream(path, std::ios::binary) << fixedFontDescriptor();
    }
    return path;
}

} // namespace testsupport
