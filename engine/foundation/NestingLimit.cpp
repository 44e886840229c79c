/*
 * Measures how deeply JSON or XML text nests in one forward pass without recursion, so the check
 * itself uses constant stack whatever the input. The scans only count levels and do not validate:
 * malformed text passes unless it goes too deep. The reader-facing checks run a scan at the
 * default limit, the same number the refusal text prints, and log that text on failure.
 */
#include "engine/foundation/NestingLimit.h"

#include "engine/foundation/Log.h"

#include <cstring>

namespace engine {

namespace {

bool startsWith(const char* text, size_t size, size_t at, const char* prefix) {
    const size_t length = std::strlen(prefix);
    // Testing at <= size first keeps the unsigned subtraction from wrapping; text needs no
    // terminator.
    return at <= size && size - at >= length && std::memcmp(text + at, prefix, length) == 0;
}

// The index just past the first `end` at or after `at`, or size.
size_t skipPast(const char* text, size_t size, size_t at, const char* end) {
    const size_t length = std::strlen(end);
    for (size_t i = at; i + length <= size; ++i) {
        if (std::memcmp(text + i, end, length) == 0) {
            return i + length;
        }
    }
    // An unterminated construct swallows the rest, which ends the caller's loop.
    return size;
}

} // namespace

std::string nestingReason() {
    // Kept word for word: tests and the fuzz logs look for this form.
    return "nested deeper than " + std::to_string(kMaxNesting) + " levels; refused";
}

std::string nestingRefusal(const char* reader, const std::string& file) {
    std::string line = reader ? reader : "file";
    if (!file.empty()) {
        line += " \"" + file + "\"";
    }
    return line + ": " + nestingReason();
}

void logNestingRefused(const char* reader, const std::string& file) {
    // The line goes through "%s" because a file name may contain percent signs.
    log("%s", nestingRefusal(reader, file).c_str());
}

bool jsonNestingWithin(const char* text, size_t size, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; text && i < size; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so \" does not close the string; a backslash at the
                // very end just ends the loop.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit) {
                return false;
            }
        } else if ((c == '}' || c == ']') && depth > 0) {
            // Stray closers stop at zero; a negative depth would let later openers exceed the
            // limit uncounted.
            --depth;
        }
    }
    return true;
}

bool xmlNestingWithin(const char* text, size_t size, int limit) {
    int depth = 0;
    size_t i = 0;
    // Comments and CDATA must be matched before the general "<!", which would end at the first '>'
    // inside them.
    while (text && i < size) {
        if (text[i] != '<') {
            ++i;
        } else if (startsWith(text, size, i, "<!--")) {
            i = skipPast(text, size, i + 4, "-->");
        } else if (startsWith(text, size, i, "<![CDATA[")) {
            i = skipPast(text, size, i + 9, "]]>");
        } else if (startsWith(text, size, i, "<?")) {
            i = skipPast(text, size, i + 2, "?>");
        } else if (startsWith(text, size, i, "<!")) {
            i = skipPast(text, size, i + 2, ">");
        } else if (startsWith(text, size, i, "</")) {
            if (depth > 0) {
                --depth;
            }
            i = skipPast(text, size, i + 2, ">");
        } else {
            // A start tag: its end is the first '>' outside quoted values.
            bool selfClosing = false;
            char quote = 0;
            for (++i; i < size; ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote) {
                        quote = 0;
                    }
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    // For <a/> the character before '>' is the slash; in <a b="/"> it is the
                    // quote, so the element stays open.
                    selfClosing = text[i - 1] == '/';
                    ++i;
                    break;
                }
            }
            // Tested before selfClosing, so an empty element counts as a level: with limit 2,
            // <a><b><c/> reaches 2 + 1 and is refused.
            if (depth + 1 > limit) {
                return false;
            }
            if (!selfClosing) {
                ++depth;
            }
        }
    }
    return true;
}

bool jsonNestingAllowed(const char* reader, const std::string& file, const char* text, size_t size) {
    if (jsonNestingWithin(text, size)) {
        return true;
    }
    logNestingRefused(reader, file);
    return false;
}

bool xmlNestingAllowed(const char* reader, const std::string& file, const char* text, size_t size) {
    if (xmlNestingWithin(text, size)) {
        return true;
    }
    logNestingRefused(reader, file);
    return false;
}

} // namespace engine
