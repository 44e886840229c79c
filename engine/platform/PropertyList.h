#pragma once

#include "engine/foundation/NestingLimit.h"
#include "engine/foundation/Value.h"

#include <cstddef>
#include <string>

namespace engine {

// The XML property-list format: a <plist> root holding one <dict>, <array>,
// <string>, <integer>, <real>, <true/>, <false/>, <date> or <data> element.
//
// Reading: integers become INTEGER (the low 32 bits of the value, as a signed
// int), reals DOUBLE, true and false BOOLEAN, dates and data NONE. Writing:
// BYTE, INTEGER and UNSIGNED become integers, FLOAT and DOUBLE reals; NONE and
// INT_KEY_MAP have no form and make the write fail.
class PropertyList {
public:
    // Reading counts the elements of the XML text, as the engine's nesting
    // limit and its refusal line do: <plist> (or a bare root container) is
    // level 1, and text nested deeper than kMaxNesting is refused whole with
    // that line. Writing allows kMaxDepth dictionaries and arrays one inside
    // the other (the outermost is level 1): with the <plist> element above
    // them and the key or value elements below the last, the text it writes
    // stays within that limit and reads back. Deeper values fail the write
    // with a line.
    static constexpr int kMaxDepth = kMaxNesting - 2;

    // Parses `size` bytes. False, with *root NONE, when they are not a
    // well-formed XML property list (the compact binary form is refused with
    // a log line) or nest too deep; fileName names them in that line.
    static bool readXml(const char* bytes, size_t size, Value* root,
                        const std::string& fileName = std::string());

    // Serialises a dictionary or an array as a whole XML property list.
    // False when a value has no property-list form or nests too deep.
    static bool writeXml(const ValueMap& dict, std::string* out);
    static bool writeXml(const ValueVector& array, std::string* out);

    // Pieces of the writer and reader for other writers of the same format:
    // text escaped so that it reads back unchanged, reals as the shortest
    // text that reads back exactly, and decimal text read with "." whatever
    // the process's locale.
    static void appendEscapedText(std::string* out, const std::string& text);
    static std::string formatReal(double value);
    static double parseDecimal(const char* text);
};

} // namespace engine
