/*
 * Converts between XML property lists and Value trees. Reading checks the nesting on the raw
 * bytes, lets tinyxml2 build a document, then walks its elements recursively, with containers
 * calling back into the element reader for their children. Writing is the mirror image: a
 * recursive walk appends indented text to one string. Both directions work on a local result and
 * hand it over only on success, so a failure deep in the tree fails the whole call. Numbers are
 * converted independently of the process's locale.
 */
#include "engine/platform/PropertyList.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tinyxml2.h>

namespace engine {

namespace {

// The parser counts the document and the elements whose content it reads:
// every text within the engine's nesting limit must fit under its own.
static_assert(kMaxNesting + 2 < ::TINYXML2_MAX_ELEMENT_DEPTH, "XML within the nesting limit must parse");

// `level` counts the XML elements from 1 at the document's root, as the
// scan before the parse does; the scan has refused deeper text already, so
// this only guards the walk.
bool tooDeep(int level, const std::string& file) {
    // A container at exactly kMaxNesting is still read; the next level down is refused.
    if (level <= kMaxNesting) return false;
    logNestingRefused("property list", file);
    return true;
}

// `depth` counts from 0 at the outermost container.
bool tooDeepToWrite(int depth) {
    // Depths 0 to kMaxDepth - 1 pass, which allows kMaxDepth containers inside one another.
    // Scalars are not checked, as they add no recursion of their own.
    if (depth < PropertyList::kMaxDepth) return false;
    engine::log("PropertyList: cannot write nesting deeper than %d levels", PropertyList::kMaxDepth);
    return true;
}

// ---------------------------------------------------------------------------
// Reading

bool isXmlSpace(char c) {
    // The four characters XML itself counts as white space, whatever the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// For text that is all white space the first loop runs to the end, the second does nothing and the
// result is empty.
std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isXmlSpace(text[begin]))
        ++begin;
    while (end > begin && isXmlSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// All text of an element (entities resolved, CDATA included), ignoring
// comments and any nested markup.
std::string elementText(const tinyxml2::XMLElement* element) {
    std::string text;
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        // Pieces are joined because a comment or CDATA section splits the text into several nodes:
        // "a", a comment and "b" give "ab".
        if (const tinyxml2::XMLText* part = node->ToText()) text += part->Value();
    }
    return text;
}

// Blank text counts as 0, not as an error. Otherwise the whole trimmed text must be one decimal
// number: "12px" fails, "-1" gives -1 and "4294967295" also gives -1, since both have the same low
// 32 bits.
bool parseInteger(const std::string& raw, int* out) {
    std::string text = trimmed(raw);
    if (text.empty()) {
        *out = 0;
        return true;
    }
    const char* first = text.c_str();
    const char* last = first + text.size();
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts no "+", and no "-" for an unsigned
    // type. A second sign, as in "+-5", therefore fails below.
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    uint64_t magnitude = 0;
    auto result = std::from_chars(first, last, magnitude, 10);
    // Fails on a number beyond 64 bits, on left-over characters and on a sign with no digits.
    if (result.ec != std::errc() || result.ptr != last || first == last) return false;
    // Wider values keep their low 32 bits, taken as a signed int.
    uint64_t bits = negative ? (~magnitude + 1) : magnitude;
    *out = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
    return true;
}

// `end` may be null when the caller does not need to know where the number stopped.
double strtodC(const char* text, char** end) {
    // Property lists use "." whatever the process's locale says.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // If the "C" locale could not be created, the process's own locale decides after all.
    return cLocale ? strtod_l(text, end, cLocale) : std::strtod(text, end);
}

// Blank text counts as 0. The words "nan", "inf" and "-inf", which the writer produces, are
// understood by strtod and read back.
bool parseReal(const std::string& raw, double* out) {
    std::string text = trimmed(raw);
    if (text.empty()) {
        *out = 0.0;
        return true;
    }
    const char* first = text.c_str();
    char* end = nullptr;
    double value = strtodC(first, &end);
    // Also catches text with no number in it: `end` then equals `first`, while the text is known
    // not to be empty.
    if (end != first + text.size()) return false;
    *out = value;
    return true;
}

// Declared ahead because containers and elements call each other.
bool readElement(const tinyxml2::XMLElement* element, int level, const std::string& file, Value* out);

// Children come in pairs, a key element followed by its value element. On failure `out` keeps the
// pairs read so far; readXml passes a local Value, so its caller never sees them.
bool readDict(const tinyxml2::XMLElement* element, int level, const std::string& file, Value* out) {
    if (tooDeep(level, file)) return false;
    out->reset(Value::Type::MAP);
    ValueMap& map = out->asValueMap();
    const tinyxml2::XMLElement* child = element->FirstChildElement();
    while (child) {
        if (std::strcmp(child->Name(), "key") != 0) return false;
        std::string key = elementText(child);
        const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
        // A key with nothing after it fails the whole dictionary.
        if (!valueElement) return false;
        Value value;
        if (!readElement(valueElement, level + 1, file, &value)) return false;
        // When a key occurs twice, the later value replaces the earlier one.
        map[key] = std::move(value);
        child = valueElement->NextSiblingElement();
    }
    return true;
}

bool readArray(const tinyxml2::XMLElement* element, int level, const std::string& file, Value* out) {
    if (tooDeep(level, file)) return false;
    // Set before the loop, so an array without children still comes out as an empty vector.
    out->reset(Value::Type::VECTOR);
    ValueVector& vector = out->asValueVector();
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        Value value;
        if (!readElement(child, level + 1, file, &value)) return false;
        vector.push_back(std::move(value));
    }
    return true;
}

// Chooses the reader by element name, which is case sensitive. `level` is that of this element;
// the containers add 1 for their children.
bool readElement(const tinyxml2::XMLElement* element, int level, const std::string& file, Value* out) {
    const char* name = element->Name();
    if (std::strcmp(name, "dict") == 0) return readDict(element, level, file, out);
    if (std::strcmp(name, "array") == 0) return readArray(element, level, file, out);
    if (std::strcmp(name, "string") == 0) {
        *out = Value(elementText(element));
        return true;
    }
    if (std::strcmp(name, "integer") == 0) {
        int value = 0;
        if (!parseInteger(elementText(element), &value)) return false;
        *out = Value(value);
        return true;
    }
    if (std::strcmp(name, "real") == 0) {
        double value = 0.0;
        if (!parseReal(elementText(element), &value)) return false;
        *out = Value(value);
        return true;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        *out = Value(name[0] == 't');
        return true;
    }
    // Accepted so that the rest of the file can be read, but the content is dropped: in a
    // dictionary the key remains, with a cleared value.
    if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
        out->clear();
        return true;
    }
    // An unknown element fails the whole read instead of being skipped.
    return false;
}

// ---------------------------------------------------------------------------
// Writing

void appendEscapedImpl(std::string* out, const std::string& text) {
    // Works byte by byte; the bytes of multi-byte UTF-8 characters match no case and pass through
    // unchanged. " a<b" becomes "&#32;a&lt;b". Quotes are left as they are, so the result suits
    // element text, not attribute values.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Text made only of white space would be dropped by the reader: a
        // leading white-space character goes as a reference. The parser
        // counts vertical tabs and form feeds as white space too.
        if (i == 0 && (isXmlSpace(c) || c == '\v' || c == '\f')) {
            *out += "&#" + std::to_string(static_cast<int>(c)) + ";";
            // Skips the switch, or a leading carriage return would be written twice. One reference
            // is enough: the text no longer consists of raw white space only.
            continue;
        }
        switch (c) {
        case '&':
            *out += "&amp;";
            break;
        case '<':
            *out += "&lt;";
            break;
        case '>':
            *out += "&gt;";
            break;
        case '\r':
            // A raw carriage return would come back as a line feed.
            *out += "&#13;";
            break;
        default:
            *out += c;
        }
    }
}

void appendRealImpl(std::string* out, double value) {
    // Not-a-number and infinities are spelled out here so that the words are fixed ones parseReal
    // accepts; the sign of a NaN is not kept.
    if (std::isnan(value)) {
        *out += "nan";
        return;
    }
    if (std::isinf(value)) {
        *out += value < 0 ? "-inf" : "inf";
        return;
    }
    // Shortest text that reads back as exactly this double, whatever the locale.
    char buffer[64];
    // The shortest form of a double has at most 24 characters, so the buffer is ample. No
    // terminating zero is written, hence the append by range: 0.1 gives "0.1".
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out->append(buffer, result.ptr);
}

void appendIndent(std::string* out, int depth) {
    out->append(static_cast<size_t>(depth), '\t');
}

// Declared ahead for the same mutual recursion as on the reading side.
bool writeValue(const Value& value, int depth, std::string* out);

// Writes the element at `depth` and its entries one tab further in. On failure `out` is left with
// half a dictionary, which is why writeXml passes a scratch string.
bool writeDict(const ValueMap& map, int depth, std::string* out) {
    if (tooDeepToWrite(depth)) return false;
    if (map.empty()) {
        appendIndent(out, depth);
        *out += "<dict/>\n";
        return true;
    }
    appendIndent(out, depth);
    *out += "<dict>\n";
    for (const auto& entry : map) {
        appendIndent(out, depth + 1);
        *out += "<key>";
        appendEscapedImpl(out, entry.first);
        *out += "</key>\n";
        // A value without an XML form fails the whole dictionary; the entry is not left out.
        if (!writeValue(entry.second, depth + 1, out)) return false;
    }
    appendIndent(out, depth);
    *out += "</dict>\n";
    return true;
}

// Follows writeDict, but the elements carry no keys.
bool writeArray(const ValueVector& vector, int depth, std::string* out) {
    if (tooDeepToWrite(depth)) return false;
    if (vector.empty()) {
        appendIndent(out, depth);
        *out += "<array/>\n";
        return true;
    }
    appendIndent(out, depth);
    *out += "<array>\n";
    for (const Value& element : vector) {
        if (!writeValue(element, depth + 1, out)) return false;
    }
    appendIndent(out, depth);
    *out += "</array>\n";
    return true;
}

bool writeValue(const Value& value, int depth, std::string* out) {
    switch (value.getType()) {
    // Both come back from the reader as plain integers, so a byte does not keep its type.
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
        appendIndent(out, depth);
        *out += "<integer>" + std::to_string(value.asInt()) + "</integer>\n";
        return true;
    // Written as an unsigned number: 4294967295 keeps all its digits here and reads back as the
    // int -1, the same 32 bits.
    case Value::Type::UNSIGNED:
        appendIndent(out, depth);
        *out += "<integer>" + std::to_string(value.asUnsignedInt()) + "</integer>\n";
        return true;
    // A float is widened exactly and then written as a double, so 0.1f appears as
    // 0.10000000149011612. The reader returns both types as doubles.
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        appendIndent(out, depth);
        *out += "<real>";
        appendRealImpl(out, value.getType() == Value::Type::FLOAT ? static_cast<double>(value.asFloat())
                                                              : value.asDouble());
        *out += "</real>\n";
        return true;
    case Value::Type::BOOLEAN:
        appendIndent(out, depth);
        *out += value.asBool() ? "<true/>\n" : "<false/>\n";
        return true;
    case Value::Type::STRING:
        appendIndent(out, depth);
        *out += "<string>";
        appendEscapedImpl(out, value.asString());
        *out += "</string>\n";
        return true;
    case Value::Type::VECTOR:
        return writeArray(value.asValueVector(), depth, out);
    case Value::Type::MAP:
        return writeDict(value.asValueMap(), depth, out);
    // No element here stands for these two, so writing a tree that contains one fails.
    case Value::Type::NONE:
    case Value::Type::INT_KEY_MAP:
        return false;
    }
    return false;
}

// The outermost container follows the header at depth 0, so it is not indented inside the plist
// element.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
const char kFooter[] = "</plist>\n";

} // namespace

// `root` is cleared first and assigned last: after any failure it is empty instead of holding old
// or partial content.
bool PropertyList::readXml(const char* bytes, size_t size, Value* root, const std::string& fileName) {
    if (!root) return false;
    root->clear();
    if (!bytes || size == 0) return false;
    // The length test keeps memcmp within the bytes given.
    if (size >= 6 && std::memcmp(bytes, "bplist", 6) == 0) {
        engine::log("PropertyList: binary property lists are not supported; convert the file to XML");
        return false;
    }

    // The XML parser recurses once an element.
    if (!xmlNestingAllowed("property list", fileName, bytes, size)) return false;
    // Entities are resolved by the parser. White space is kept so that strings retain their
    // leading and trailing blanks; the number readers trim their own text. The document owns the
    // nodes, so it must outlive the walk below.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* top = document.RootElement();
    if (!top) return false;
    // The plist wrapper is optional, and only its first child element is read.
    if (std::strcmp(top->Name(), "plist") == 0) {
        top = top->FirstChildElement();
        if (!top) return false;
    }
    Value value;
    // The level must agree with the scan's count from the document's root: a plist wrapper uses up
    // level 1, which puts the value at 2.
    if (!readElement(top, top == document.RootElement() ? 1 : 2, fileName, &value)) return false;
    *root = std::move(value);
    return true;
}

// The text is built in a local string, so `out` is unchanged when the tree cannot be written.
bool PropertyList::writeXml(const ValueMap& dict, std::string* out) {
    if (!out) return false;
    std::string xml = kHeader;
    if (!writeDict(dict, 0, &xml)) return false;
    xml += kFooter;
    *out = std::move(xml);
    return true;
}

// The same with an array as the outermost container.
bool PropertyList::writeXml(const ValueVector& array, std::string* out) {
    if (!out) return false;
    std::string xml = kHeader;
    if (!writeArray(array, 0, &xml)) return false;
    xml += kFooter;
    *out = std::move(xml);
    return true;
}

void PropertyList::appendEscapedText(std::string* out, const std::string& text) {
    appendEscapedImpl(out, text);
}

// Gives the same text a real element would hold, for example "0.5".
std::string PropertyList::formatReal(double value) {
    std::string out;
    appendRealImpl(&out, value);
    return out;
}

// More lenient than the reader of real elements: it takes the number at the start and ignores what
// follows, so "12.5px" gives 12.5 and text without a number gives 0. `text` must not be null.
double PropertyList::parseDecimal(const char* text) {
    return strtodC(text, nullptr);
}

} // namespace engine
