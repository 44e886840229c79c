/*
 * Shortens and cleans learner names without splitting a UTF-8 character. Both functions walk the
 * text by the length that characterLength gives; on its 0, for bytes that start no valid
 * character, truncateName stops while cleanName goes on.
 */
#include "game/screens/LearnerName.h"

#include <cstdint>

namespace learnername {

namespace {

// The limit counts bytes: five two-byte letters fit (10 bytes), a sixth would reach 12.
constexpr size_t kShownBytes = 11;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

bool kept(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ' ';
}

} // namespace

size_t characterLength(const std::string& text, size_t at) {
    if (at >= text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t value = 0;
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 could only begin overlong forms, so two-byte leads start at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off at the end is not read past it.
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if (!continuation(c)) return 0;
        // Each byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
        value = (value << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

std::string truncateName(const std::string& name) {
    size_t end = 0;
    while (end < name.size()) {
        const size_t length = characterLength(name, end);
        if (length == 0 || end + length > kShownBytes) break;
        end += length;
    }
    if (name.size() <= kShownBytes && end == name.size()) return name;
    return name.substr(0, end);
}

std::string cleanName(const std::string& name) {
    std::string out;
    size_t at = 0;
    while (at < name.size()) {
        const size_t length = characterLength(name, at);
        if (length == 1 && kept(static_cast<unsigned char>(name[at]))) out += name[at];
        // A stray byte moves on by one; adding its 0 would loop forever.
        at += length == 0 ? 1 : length;
    }
    return out;
}

} // namespace learnername
