/*
 * Finds the first place in a string where a small regular-expression pattern matches. regex_match
 * has Compiled check the pattern and record token lengths and the jumps between alternatives, then
 * lets a Matcher try one start after another. The matcher's methods call each other recursively
 * and return the number of bytes consumed, with -1 for no match, so that 0 can mean an empty
 * match. Compilation must succeed before matching, because the matcher trusts the recorded lengths
 * and does no syntax checks of its own.
 */
#include "game/base/PatternMatcher.h"

#include <cstring>

namespace {

// Also the size of the token tables, so a longer pattern has to be refused before it is compiled.
constexpr int kMaxPatternLength = 256;
// The unbounded repetitions stop here.
constexpr int kUnbounded = 1 << 30;

bool isQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

bool inRange(unsigned char c, char low, char high) { return c >= low && c <= high; }

// The class of an escape letter; upper-case letters are the complements.
bool matchesEscape(char letter, unsigned char c) {
    // Just the ASCII ranges count. A byte from 0x80 up is no digit or letter, so the complements
    // such as \D and \W accept it.
    const bool digit = inRange(c, '0', '9');
    const bool upper = inRange(c, 'A', 'Z');
    const bool lower = inRange(c, 'a', 'z');
    switch (letter) {
    case 'a':
        return upper || lower;
    case 'd':
        return digit;
    case 'h':
        return digit || upper || lower;
    case 'l':
        return lower;
    case 's':
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    case 'u':
        return upper;
    case 'w':
        return digit || upper || lower || c == '_';
    case 'x':
        return digit || inRange(c, 'A', 'F') || inRange(c, 'a', 'f');
    case 'A':
    case 'D':
    case 'H':
    case 'L':
    case 'S':
    case 'U':
    case 'W':
    case 'X':
        // The lower-case letter is handled above, so this recurses once: \D is the opposite of \d.
        return !matchesEscape(static_cast<char>(letter - 'A' + 'a'), c);
    default:
        // Other escaped characters stand for themselves: "\." matches a dot, and "\n" matches the
        // letter n, not a line feed.
        return c == static_cast<unsigned char>(letter);
    }
}

// A pattern cut into tokens. tokenLength holds, at each token's first byte,
// its length (2 for an escape, up to the matching closing bracket for "(",
// "[" and "{"); alternativeJump holds, at each "|" of a group, the distance
// to the next "|" of that group or to its ")".
class Compiled {
public:
    // Keeps the pointer without copying, so the pattern text must outlive this object.
    Compiled(const char* pattern, int length) : _p(pattern), _length(length) {}

    // The top level is no group, so a "|" there is an ordinary character.
    bool compile(int from) { return compileSequence(from, _length, false); }

    int length() const { return _length; }
    char at(int i) const { return _p[i]; }
    int tokenLength(int i) const { return _tokenLength[i]; }
    int alternativeJump(int i) const { return _alternativeJump[i]; }

    // Bounds of the repetition token at i.
    void repetition(int i, int* minimum, int* maximum) const {
        switch (_p[i]) {
        case '*':
            *minimum = 0;
            *maximum = kUnbounded;
            return;
        case '+':
            *minimum = 1;
            *maximum = kUnbounded;
            return;
        case '?':
            *minimum = 0;
            *maximum = 1;
            return;
        default:
            // The result needs no check: compileSequence has already refused a malformed count.
            // The bounds leave out the two braces.
            parseCount(i + 1, i + _tokenLength[i] - 1, minimum, maximum);
        }
    }

private:
    // The length of the token at i within [i, to), or -1 when it is malformed.
    int spanAt(int i, int to) const {
        const char c = _p[i];
        if (c == '\\') {
            return i + 1 < to ? 2 : -1;
        }
        // A closing parenthesis is stepped over as part of its group, so one that starts a token
        // has no partner. A stray "]" or "}" is an ordinary character.
        if (c == ')') {
            return -1;
        }
        if (c != '(' && c != '[' && c != '{') {
            return 1;
        }
        const char closing = c == '(' ? ')' : c == '[' ? ']' : '}';
        int depth = 0;
        // Counts brackets of the opening one's own kind, so "(a(b)c)" spans 7 bytes. An escaped
        // byte is skipped and cannot close anything: "(\))" spans 4.
        for (int j = i; j < to; ++j) {
            if (_p[j] == '\\') {
                ++j;
            } else if (_p[j] == c) {
                ++depth;
            } else if (_p[j] == closing && --depth == 0) {
                return j - i + 1;
            }
        }
        return -1;
    }

    // Reads "m", "m,", "m,n" or ",n" from [from, to); false when malformed.
    bool parseCount(int from, int to, int* minimum, int* maximum) const {
        // -1 means that no number was given, which differs from a written 0.
        int numbers[2] = {-1, -1};
        int which = 0;
        for (int j = from; j < to; ++j) {
            const char c = _p[j];
            if (c == ',' && which == 0) {
                which = 1;
            } else if (inRange(static_cast<unsigned char>(c), '0', '9')) {
                const int digit = c - '0';
                const int sofar = numbers[which] < 0 ? 0 : numbers[which];
                // Stops at kUnbounded before the int can overflow: below 107374182 the next step
                // gives at most 1073741819, which is still under 1 << 30.
                numbers[which] = sofar >= kUnbounded / 10 ? kUnbounded : sofar * 10 + digit;
            } else {
                return false;
            }
        }
        if (which == 0) {
            if (numbers[0] < 0) {
                return false;
            }
            // m alone is exactly m, except that 0 allows one as well.
            *minimum = numbers[0];
            *maximum = numbers[0] < 1 ? 1 : numbers[0];
            return true;
        }
        // "{,}" names no bound and is refused, while "{2,}" means 2 to kUnbounded and "{,3}" means
        // 0 to 3.
        if (numbers[0] < 0 && numbers[1] < 0) {
            return false;
        }
        *minimum = numbers[0] < 0 ? 0 : numbers[0];
        // An n of 0 counts as 1.
        *maximum = numbers[1] < 0 ? kUnbounded : numbers[1] == 0 ? 1 : numbers[1];
        return true;
    }

    // Fills the tables for [from, to) and validates as it goes. Groups are compiled in place by a
    // recursive call, so table positions are pattern positions at every depth.
    bool compileSequence(int from, int to, bool inGroup) {
        int lastPipe = -1;
        // Whether the previous token may take a quantifier. It is false at the start, after a "|"
        // and after another quantifier, so "*a", "(a|+)" and "a**" are refused.
        bool repeatable = false;
        for (int i = from; i < to;) {
            const int length = spanAt(i, to);
            if (length < 0) {
                return false;
            }
            _tokenLength[i] = static_cast<unsigned short>(length);
            _alternativeJump[i] = static_cast<unsigned short>(length);
            const char c = _p[i];
            if (inGroup && c == '|') {
                if (lastPipe >= 0) {
                    // A jump is known only once the next "|" turns up. In "(a|bc|d)" the bar at 2
                    // gets 3 when the bar at 5 is met, and that one gets 2 after the loop, leading
                    // to the ")" at 7.
                    _alternativeJump[lastPipe] = static_cast<unsigned short>(i - lastPipe);
                }
                lastPipe = i;
                repeatable = false;
            } else if (isQuantifier(c)) {
                int minimum = 0;
                int maximum = 0;
                if (!repeatable || (c == '{' && !parseCount(i + 1, i + length - 1, &minimum, &maximum))) {
                    return false;
                }
                repeatable = false;
            } else {
                if (c == '(' && !compileSequence(i + 1, i + length - 1, true)) {
                    return false;
                }
                repeatable = true;
            }
            i += length;
        }
        if (lastPipe >= 0) {
            _alternativeJump[lastPipe] = static_cast<unsigned short>(to - lastPipe);
        }
        return true;
    }

    const char* _p;
    int _length;
    // Filled at token starts only. Positions inside a class, a count or an escape stay 0, so
    // walking must go from token to token.
    unsigned short _tokenLength[kMaxPatternLength] = {};
    unsigned short _alternativeJump[kMaxPatternLength] = {};
};

class Matcher {
public:
    // Holds a reference, so the compiled pattern must outlive the matcher.
    Matcher(const Compiled& compiled, const char* subjectEnd) : _c(compiled), _end(subjectEnd) {}

    // The length that the tokens in [from, to) consume at s, or -1.
    int matchSequence(int from, int to, const char* s) const {
        const char* const start = s;
        for (int i = from; i < to;) {
            const int next = i + _c.tokenLength(i);
            if (next < to && isQuantifier(_c.at(next))) {
                // The repetition also has to match what follows it, so it takes over the rest of
                // the sequence and its result already counts the bytes consumed since start.
                return matchRepetition(i, next, to, start, s);
            }
            const int length = matchToken(i, s);
            if (length < 0) {
                return -1;
            }
            s += length;
            i = next;
        }
        return static_cast<int>(s - start);
    }

private:
    // Greedy: the longest count, from the minimum on, after which the rest of
    // the sequence matches.
    int matchRepetition(int token, int quantifier, int to, const char* start, const char* s) const {
        int minimum = 0;
        int maximum = 0;
        _c.repetition(quantifier, &minimum, &maximum);
        const int rest = quantifier + _c.tokenLength(quantifier);
        int best = -1;
        int count = 0;
        for (;;) {
            if (count >= minimum) {
                // The rest is tried after each count, and a later success replaces an earlier one.
                // For "a*ab" on "aaab" the counts 0 and 1 fail, count 2 finds "ab" behind it and
                // gives 2 + 2 = 4, and count 3 fails, so 4 is returned.
                const int tail = matchSequence(rest, to, s);
                if (tail >= 0) {
                    best = static_cast<int>(s - start) + tail;
                }
            }
            if (count >= maximum || s == _end) {
                break;
            }
            const int length = matchToken(token, s);
            if (length < 0) {
                break;
            }
            // An empty match does not advance s, so counting on one by one could go on up to
            // kUnbounded.
            if (length == 0) {
                // Repeating an empty match changes nothing: jump to the minimum once.
                if (count >= minimum) {
                    break;
                }
                count = minimum;
                continue;
            }
            s += length;
            ++count;
        }
        return best;
    }

    int matchToken(int i, const char* s) const {
        const char c = _c.at(i);
        // Checked before the end of the subject, because a group such as "(a?)" can match there
        // with length 0.
        if (c == '(') {
            return matchGroup(i, s);
        }
        // Single-byte tokens never match the terminating zero.
        if (s == _end) {
            return -1;
        }
        const unsigned char byte = static_cast<unsigned char>(*s);
        switch (c) {
        case '[':
            // The bounds leave out the brackets; a class consumes one byte however many items it
            // lists.
            return matchClass(i + 1, i + _c.tokenLength(i) - 1, byte) ? 1 : -1;
        case '\\':
            return matchesEscape(_c.at(i + 1), byte) ? 1 : -1;
        case '.':
            return 1;
        default:
            // Characters without a case above are literal, among them "$" and a "^" that is not
            // the pattern's first character.
            return byte == static_cast<unsigned char>(c) ? 1 : -1;
        }
    }

    // The first alternative that matches wins, with its own length.
    int matchGroup(int i, const char* s) const {
        const int close = i + _c.tokenLength(i) - 1;
        int from = i + 1;
        int to = from;
        // Moves by whole tokens, so a "|" that is escaped, in a class or in a nested group is not
        // taken for one of this group's.
        while (to < close && _c.at(to) != '|') {
            to += _c.tokenLength(to);
        }
        for (;;) {
            const int length = matchSequence(from, to, s);
            // When to has reached the closing parenthesis, this was the last alternative and its
            // -1 is the group's answer. The choice is not revisited if the rest of the pattern
            // fails: "(a|ab)c" finds nothing in "abc".
            if (length >= 0 || to >= close) {
                return length;
            }
            // In "(a|bc|d)" the ranges tried are [1, 2), [3, 5) and [6, 7). An empty alternative
            // has from equal to to and matches with length 0.
            from = to + 1;
            to += _c.alternativeJump(to);
        }
    }

    bool matchClass(int from, int to, unsigned char byte) const {
        const bool negated = from < to && _c.at(from) == '^';
        if (negated) {
            ++from;
        }
        bool found = false;
        for (int j = from; j < to && !found;) {
            const unsigned char low = static_cast<unsigned char>(item(j, to));
            // A hyphen makes a range only if an item follows it: "[a-c]" accepts a to c, while
            // "[a-]" accepts a and the hyphen itself.
            if (j < to - 1 && _c.at(j) == '-') {
                ++j;
                const unsigned char high = static_cast<unsigned char>(item(j, to));
                found = byte >= low && byte <= high;
            } else {
                found = byte == low;
            }
        }
        // Turns the answer round for a class that begins with "^".
        return found != negated;
    }

    // One item of a class at j (a backslash makes the next byte plain); steps j past it.
    char item(int& j, int to) const {
        if (_c.at(j) == '\\' && j + 1 < to) {
            j += 2;
            return _c.at(j - 1);
        }
        return _c.at(j++);
    }

    const Compiled& _c;
    const char* const _end;
};

} // namespace

const char* regex_match(const char* pattern, const char* subject, int* matchLength) {
    int ignored = 0;
    int& length = matchLength != nullptr ? *matchLength : ignored;
    // Set first, so that each return of null below leaves -1 behind.
    length = -1;
    if (pattern == nullptr || subject == nullptr) {
        return nullptr;
    }
    // Reads at most one byte past the limit, enough to tell a pattern of 256 bytes from a longer
    // one.
    const size_t patternLength = strnlen(pattern, kMaxPatternLength + 1);
    if (patternLength > static_cast<size_t>(kMaxPatternLength)) {
        return nullptr;
    }
    Compiled compiled(pattern, static_cast<int>(patternLength));
    const int from = patternLength > 0 && pattern[0] == '^' ? 1 : 0;
    if (!compiled.compile(from)) {
        return nullptr;
    }
    const char* const end = subject + std::strlen(subject);
    const Matcher matcher(compiled, end);
    // A leading "^" leaves the subject's first byte as the loop's single start.
    const char* const lastStart = from == 1 ? subject + 1 : end;
    for (const char* s = subject; s < lastStart && s < end; ++s) {
        const int found = matcher.matchSequence(from, compiled.length(), s);
        // An empty match does not end the search, so "a*" on "xxa" passes over the two x and
        // returns the a with length 1.
        if (found > 0) {
            length = found;
            return s;
        }
    }
    // No byte is left here, so a match can only be empty. "a*" on "xyz" therefore returns the end
    // of the subject with length 0, not null.
    if (matcher.matchSequence(from, compiled.length(), end) >= 0) {
        length = 0;
        return end;
    }
    return nullptr;
}
