#pragma once

#include "engine/foundation/StringUtils.h"

#include <cstddef>
#include <optional>
#include <string>

// The two stores of the configuration shared with the maker's other apps.
// Shared copies: one file per key, named by the key, in the maker's folder
// $XDG_DATA_HOME/zorvanta/shared/ (by default ~/.local/share/zorvanta/shared/),
// written by every app of the maker. Local copies: string values of the
// engine's key-value settings, where the game's other settings live.
namespace zorvanta {
namespace configuration {

// Shared copies larger than this read as empty.
constexpr size_t kMaxSharedCopyBytes = 256 * 1024;

// The maker's shared folder, ending with "/".
std::string getSharedStoreFolder();

// Creates the shared folder (mode 0700) when it is missing.
void prepareConfigurationStore();

// The text of the shared copy under the name: empty when there is none, and
// empty (with a log line) when it is larger than kMaxSharedCopyBytes, is not
// UTF-8, or is not a readable file.
std::string readSharedPasteboard(const std::string& name);

// As readSharedPasteboard, but a copy that is there and refused reads as
// nothing rather than as empty text.
std::optional<std::string> readSharedCopy(const std::string& name);

// Replaces the shared copy with the text (mode 0600), creating the folder
// when needed. The file is swapped in whole: readers see the old text or the
// new one, and a failed write leaves the old file (with a log line).
void writeSharedPasteboard(const std::string& name, const std::string& text);

// Stores the local copy and writes the settings at once.
void setConfigurationValue(const std::string& key, const std::string& value);
// The local copy; empty text when there is none.
std::string getConfigurationValue(const std::string& key);

// C0 controls, DEL and C1 controls.
inline bool isControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Calls visit (taking a char32_t, returning bool) with each character of the
// text in turn. False when the text is not well-formed UTF-8 or visit said
// false; true otherwise.
template <class Visit> bool forEachCodePoint(const std::string& text, Visit visit) {
    static const unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    const auto* p = reinterpret_cast<const engine::UTF8*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const int length = engine::getNumBytesForUTF8(*p);
        if (length > 4 || length > end - p || !engine::isLegalUTF8(p, length)) return false;
        char32_t c = *p & kLeadMask[length];
        for (int i = 1; i < length; ++i)
            c = (c << 6) | (p[i] & 0x3F);
        if (!visit(c)) return false;
        p += length;
    }
    return true;
}

} // namespace configuration
} // namespace zorvanta
