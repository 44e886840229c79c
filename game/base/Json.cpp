/*
 * Turns JSON text into a tree of values and writes such a tree back as compact text. parse gives
 * the text's bounds to a Reader, whose readValue looks at the next character and picks the method
 * for it; arrays and objects call readValue again one level deeper. Their children wait on stacks
 * that belong to the thread until the closing bracket is read. Errors leave the reader without an
 * offset, and parse adds the cursor's position before passing them on. The writing side, write and
 * appendEscaped, shares no state with the reader.
 */
#include "game/base/Json.h"

#include <climits>
#include <iterator>
#include <utility>

namespace json {
namespace {

// Whitespace as the C locale's isspace has it, whatever locale the process runs in.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no hexadecimal digit; readHexUnit relies on that sign to refuse
// it.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Picks the length from the size of the code and puts six bits in each byte after the first.
// 0x20AC takes three bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, so E2 82 AC. The readers here pass
// at most 0x10FFFF, which fits the four-byte form.
void appendUtf8(std::string& out, unsigned int code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Recursive descent over [cursor, end). Errors are thrown where the cursor
// stands; parse turns that into the exception's offset.
class Reader {
public:
    Reader(const char* begin, const char* end) : _cursor(begin), _end(end) {}

    // A failed read leaves partial members and items behind.
    ~Reader() {
        // clear destroys the elements but keeps the capacity, which is what lets the next document
        // on this thread reuse the memory.
        _memberStack.clear();
        _itemStack.clear();
    }

    // Two readers on one thread would share the stacks, and the destructor of one would empty them
    // under the other.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const char* cursor() const { return _cursor; }

    // depth: how many arrays and objects enclose the value.
    value readValue(int depth) {
        // Leading space is skipped here for top-level values, members and items alike. Space after
        // a value is left to the caller, which skips it before looking for a comma or a closing
        // bracket.
        skipSpace();
        switch (peek()) {
        case '"': {
            value v(kind::string, std::string());
            readString(v.text);
            return v;
        }
        case '[':
            return readArray(depth);
        case '{':
            return readObject(depth);
        case 't':
            expectWord<boolean_expected>("true");
            return value(kind::boolean, "true");
        case 'f':
            expectWord<boolean_expected>("false");
            return value(kind::boolean, "false");
        case 'n':
            expectWord<keyword_expected>("null");
            return value(kind::null, "null");
        default:
            // Whatever starts no other kind ends up here, the end of the text included, so a stray
            // character such as the "]" in "[1,]" is reported as invalid_number.
            return readNumber();
        }
    }

private:
    // The next character, or -1 at the end of the text.
    int peek() const { return _cursor != _end ? static_cast<unsigned char>(*_cursor) : -1; }

    // The next character with the cursor stepped over it, or -1 at the end.
    int take() { return _cursor != _end ? static_cast<unsigned char>(*_cursor++) : -1; }

    void skipSpace() {
        while (_cursor != _end && isSpace(*_cursor)) {
            ++_cursor;
        }
    }

    // The cursor moves with each matching character, so on failure it stands at the first wrong
    // one: "trap" fails at offset 2. What follows the word is not checked; in "truex" the x is
    // left for the caller.
    template <class Error> void expectWord(const char* word) {
        for (const char* w = word; *w != '\0'; ++w) {
            if (_cursor == _end || *_cursor != *w) {
                throw Error();
            }
            ++_cursor;
        }
    }

    template <class Error> void enterContainer(int depth, char opening) {
        if (peek() != opening) {
            throw Error();
        }
        // The outermost container has depth 0, so exactly MAX_DEPTH levels may nest. The test
        // comes before the step over the bracket, so the error's offset points at the bracket that
        // went too deep.
        if (depth >= MAX_DEPTH) {
            throw nesting_too_deep();
        }
        ++_cursor;
        // Without this, the callers' test for an immediate closing bracket would miss an empty
        // container written with a space inside.
        skipSpace();
    }

    // Members and items are gathered on a stack shared by every level and
    // moved into a container of the exact size once the closing bracket is read.
    value readObject(int depth) {
        enterContainer<brace_expected>(depth, '{');
        // Entries below base belong to the enclosing objects that are still being read; this
        // object touches just those from base up.
        const size_t base = _memberStack.size();
        if (peek() == '}') {
            ++_cursor;
        } else {
            for (;;) {
                _memberStack.emplace_back();
                // The key is decoded straight into its stack slot. The reference stays valid
                // because readString does not touch the member stack.
                readString(_memberStack.back().first);
                skipSpace();
                if (peek() != ':') {
                    throw colon_expected();
                }
                ++_cursor;
                // Read into a local first: a nested object pushes onto the same stack and may move
                // its storage, so a reference to the slot taken before this call could dangle.
                // Once the call returns, the stack is back at its earlier height and back() is
                // this member again.
                value member = readValue(depth + 1);
                _memberStack.back().second = std::move(member);
                skipSpace();
                // take steps over the character even when it is the wrong one, so the offset of
                // brace_expected lies one past it; at the end of the text the cursor stays put.
                const int next = take();
                if (next == ',') {
                    // A comma has to be followed by another key: "{"a":1,}" fails in readString
                    // with string_expected.
                    continue;
                }
                if (next != '}') {
                    throw brace_expected();
                }
                break;
            }
        }
        auto members = std::make_shared<object>();
        // Repeated keys make this an upper bound: for "{"a":1,"a":2}" room is made for two members
        // and one, with value 1, is kept.
        members->reserve(_memberStack.size() - base);
        for (size_t i = base; i < _memberStack.size(); ++i) {
            // The first occurrence of a key wins; later ones are dropped.
            members->try_emplace(std::move(_memberStack[i].first), std::move(_memberStack[i].second));
        }
        // Drops the emptied entries so that the enclosing object finds its own pending member on
        // top again.
        _memberStack.resize(base);
        return value(std::move(members));
    }

    value readArray(int depth) {
        enterContainer<bracket_expected>(depth, '[');
        const size_t base = _itemStack.size();
        if (peek() == ']') {
            ++_cursor;
        } else {
            for (;;) {
                // The item goes on the stack only after it is complete, so a nested array works
                // above this one's items. In "[1,[2,3]]" the inner array starts at base 1, takes 2
                // and 3 away and shrinks the stack to 1; then the outer one pushes it as its
                // second item.
                value item = readValue(depth + 1);
                _itemStack.push_back(std::move(item));
                skipSpace();
                const int next = take();
                if (next == ',') {
                    continue;
                }
                if (next != ']') {
                    throw bracket_expected();
                }
                break;
            }
        }
        auto items = std::make_shared<array>(std::make_move_iterator(_itemStack.begin() + base),
                                             std::make_move_iterator(_itemStack.end()));
        _itemStack.resize(base);
        return value(std::move(items));
    }

    // Appends the decoded text to out and leaves the cursor behind the closing quote. It serves
    // both keys and string values, hence the skipping of space at the start.
    void readString(std::string& out) {
        skipSpace();
        if (peek() != '"') {
            throw string_expected();
        }
        ++_cursor;
        for (;;) {
            const char* run = _cursor;
            // Plain characters are copied in whole runs up to the next quote, backslash or line
            // feed. A raw line feed ends the string as an error, while other raw control
            // characters, such as a tab, are taken as they are.
            while (_cursor != _end && *_cursor != '"' && *_cursor != '\\' && *_cursor != '\n') {
                ++_cursor;
            }
            out.append(run, _cursor);
            if (_cursor == _end || *_cursor == '\n') {
                throw quote_expected();
            }
            // The character here is a quote or a backslash; stepping over it in the test leaves
            // the cursor at the escape letter in the second case.
            if (*_cursor++ == '"') {
                return;
            }
            if (_cursor == _end) {
                throw quote_expected();
            }
            const char escaped = *_cursor++;
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                out += escaped;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
                readUnicodeEscape(out);
                break;
            default:
                // An unknown escape keeps the backslash and drops the character.
                out += '\\';
                break;
            }
        }
    }

    // Builds the number from four digits, the highest first: "20AC" gives 0x20AC. The cursor stays
    // on a digit that is refused.
    unsigned int readHexUnit() {
        unsigned int unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (_cursor == _end) {
                throw hex_character_expected();
            }
            const int digit = hexValue(*_cursor);
            if (digit < 0) {
                throw invalid_unicode_character();
            }
            unit = unit << 4 | static_cast<unsigned int>(digit);
            ++_cursor;
        }
        return unit;
    }

    // The cursor stands after "\u".
    void readUnicodeEscape(std::string& out) {
        const unsigned int unit = readHexUnit();
        // A low surrogate has meaning only behind a high one, so one that comes first is refused.
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            throw invalid_unicode_character();
        }
        if (unit < 0xD800 || unit > 0xDBFF) {
            appendUtf8(out, unit);
            return;
        }
        if (_end - _cursor < 2 || _cursor[0] != '\\' || _cursor[1] != 'u') {
            throw utf16_surrogate_expected();
        }
        _cursor += 2;
        const unsigned int low = readHexUnit();
        if (low < 0xDC00 || low > 0xDFFF) {
            throw invalid_unicode_character();
        }
        // Each half carries ten bits. D83D and DE00 give 0x3D and 0x200, joined to 0xF600; adding
        // 0x10000 makes 0x1F600.
        appendUtf8(out, (((unit & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000);
    }

    // At the very end of the text no digit is required, so an empty text reads
    // as a number with empty text and a lone "-" as the number "-".
    void readDigits() {
        if (_cursor == _end) {
            return;
        }
        if (!isDigit(*_cursor)) {
            throw invalid_number();
        }
        while (_cursor != _end && isDigit(*_cursor)) {
            ++_cursor;
        }
    }

    value readNumber() {
        const char* start = _cursor;
        if (_cursor != _end && *_cursor == '-') {
            ++_cursor;
        }
        // A leading zero stands alone as the integer part. In "[012]" the item read is 0, and the
        // array then refuses the 1 with bracket_expected.
        if (_cursor != _end && *_cursor == '0') {
            ++_cursor;
        } else {
            readDigits();
        }
        if (_cursor != _end && *_cursor == '.') {
            ++_cursor;
            readDigits();
        }
        if (_cursor != _end && (*_cursor == 'e' || *_cursor == 'E')) {
            ++_cursor;
            if (_cursor != _end && (*_cursor == '+' || *_cursor == '-')) {
                ++_cursor;
            }
            readDigits();
        }
        // The text is kept exactly as written, so "1.50" is serialized as "1.50" again and no
        // precision is lost.
        return value(kind::number, std::string(start, _cursor));
    }

    const char* _cursor;
    const char* const _end;
    // Kept by the thread from one document to the next, so that their memory
    // is not asked for again each time; parse does not reenter itself.
    static thread_local std::vector<std::pair<std::string, value>> _memberStack;
    static thread_local std::vector<value> _itemStack;
};

thread_local std::vector<std::pair<std::string, value>> Reader::_memberStack;
thread_local std::vector<value> Reader::_itemStack;

// Copies runs of plain bytes and breaks them only where an escape is needed. The slash is written
// as it is, though readString also accepts it escaped.
void appendEscaped(std::string& out, const std::string& text) {
    static const char hexDigits[] = "0123456789abcdef";
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p != end; ++p) {
        // Unsigned, so that bytes of UTF-8 sequences from 0x80 up count as plain; as negative
        // chars they would fall below 0x20 and be escaped.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(run, p);
        run = p + 1;
        out += '\\';
        switch (c) {
        case '"':
        case '\\':
            out += static_cast<char>(c);
            break;
        case '\b':
            out += 'b';
            break;
        case '\t':
            out += 't';
            break;
        case '\n':
            out += 'n';
            break;
        case '\f':
            out += 'f';
            break;
        case '\r':
            out += 'r';
            break;
        default:
            // Other control bytes have no short escape; raw they would not be JSON.
            out += "u00";
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0xF];
            break;
        }
    }
    out.append(run, end);
}

// Walks the tree recursively and appends to one string. An invalid value adds nothing, which
// leaves its place empty if it sits inside a container.
void write(std::string& out, const value& v) {
    switch (v.type) {
    case kind::string:
        out += '"';
        appendEscaped(out, v.text);
        out += '"';
        break;
    case kind::number:
    case kind::null:
        out += v.text;
        break;
    case kind::boolean:
        // Whatever the text is, one of the two JSON words comes out; a text other than "true"
        // counts as false.
        out += v.text == "true" ? "true" : "false";
        break;
    case kind::object: {
        out += '{';
        bool first = true;
        // An object value without a map is written as "{}"; arrays are treated the same way below.
        if (v.members) {
            for (const auto& member : *v.members) {
                if (!first) {
                    out += ',';
                }
                first = false;
                out += '"';
                appendEscaped(out, member.first);
                out += "\":";
                write(out, member.second);
            }
        }
        out += '}';
        break;
    }
    case kind::array: {
        out += '[';
        bool first = true;
        if (v.items) {
            for (const value& item : *v.items) {
                if (!first) {
                    out += ',';
                }
                first = false;
                write(out, item);
            }
        }
        out += ']';
        break;
    }
    case kind::invalid:
        break;
    }
}

} // namespace

value parse(const char* begin, const char* end, const std::string& source) {
    // A null begin or reversed bounds become an empty text, which reads as a number with empty
    // text rather than as an error.
    if (begin == nullptr || end < begin) {
        end = begin;
    }
    // Stands outside the try block so that the handler can still ask for the cursor.
    Reader reader(begin, end);
    try {
        return reader.readValue(0);
    } catch (exception& e) {
        if (dynamic_cast<const nesting_too_deep*>(&e)) {
            engine::logNestingRefused("game JSON", source);
        }
        const auto offset = reader.cursor() - begin;
        // e refers to the thrown object itself, so the offset set here travels on with the bare
        // throw, which also keeps the exact subclass for the caller's handlers. Positions past
        // INT_MAX are reported as INT_MAX.
        e.offset = offset > INT_MAX ? INT_MAX : static_cast<int>(offset);
        throw;
    }
}

std::string serialize(const value& v) {
    std::string out;
    write(out, v);
    return out;
}

std::string escapeString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

// Copies one level: nested objects and arrays are held by shared pointers, so the new map shares
// them with the old one.
std::shared_ptr<object> makeObject(const object& map) { return std::make_shared<object>(map); }

} // namespace json
