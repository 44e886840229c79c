/*
 * Reads tips written one per line, checks them against tables of types and keys, and prints the
 * accepted ones as JSON. For each line parseTips has splitPairs cut the text into keys and values,
 * lets typeRules decide which keys belong, and has valueJson convert each value by its kind in
 * keyRules. A Tip therefore holds values that are already JSON text, which tipsJson inserts as
 * they are. The first fault ends the parse with a message, and the two tables, constant once
 * built, are the only shared state.
 */
#include "tools/tips/TipsSource.h"

#include "game/levels/board/LevelLimits.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tips {

// Every key named in typeRules, and repeatAfter, needs a row here, because parseTips counts on
// finding one for a key it has accepted.
const std::vector<KeyRule>& keyRules() {
    static const std::vector<KeyRule> rules = {
        {"repeatAfter", KeyRule::NUMBER},    {"startNotification", KeyRule::TEXT}, {"stopNotification", KeyRule::TEXT},
        {"dragNodeTag", KeyRule::WHOLE},     {"dropNodeTag", KeyRule::WHOLE},      {"nestedChildTag", KeyRule::WHOLE},
        {"weight", KeyRule::WHOLE},          {"isInverse", KeyRule::BOOLEAN},      {"power_up_tag", KeyRule::WHOLE},
        {"voice", KeyRule::TEXT},            {"isTouchEnabled", KeyRule::BOOLEAN}, {"isVisible", KeyRule::BOOLEAN},
        {"zOrder", KeyRule::WHOLE},
    };
    return rules;
}

// Each row gives the type, its required keys and its optional keys. repeatAfter is listed nowhere
// because parseTips accepts it for every type. The order of the required keys decides which
// missing one is reported first.
const std::vector<TypeRule>& typeRules() {
    static const std::vector<TypeRule> rules = {
        {"TapBlockFactory", {}, {}},
        {"TapWaterFactory", {}, {}},
        {"TapShootButton", {}, {}},
        {"DragDropBlock", {"stopNotification", "dragNodeTag", "dropNodeTag"}, {"nestedChildTag"}},
        {"DragDropWeight", {"stopNotification", "dragNodeTag", "dropNodeTag"}, {"nestedChildTag", "weight", "isInverse"}},
        {"SliceBlock", {}, {}},
        {"DragTriangle", {}, {}},
        {"CollectPowerUp", {"startNotification", "power_up_tag"}, {}},
        {"PlayVoice", {"voice"}, {"startNotification"}},
        {"HighlightPowerUpPanel", {"power_up_tag"}, {}},
        {"EnableTouchesOnBlockFactory", {"isTouchEnabled"}, {"startNotification"}},
        {"EnableTouchesOnWaterFactory", {"isTouchEnabled"}, {"startNotification"}},
        {"EnableTouchesOnUserInputObjects", {"isTouchEnabled"}, {"startNotification"}},
        {"EnableTouchesOnSnappedUserInputObjects", {"isTouchEnabled"}, {"startNotification"}},
        {"ChangeZOrderOfUserInputObjects", {"zOrder"}, {"startNotification"}},
        {"SetVisibilityOfPowerUpPanel", {"isVisible"}, {"startNotification"}},
        {"SetVisibilityOfBlockFactory", {"isVisible"}, {"startNotification"}},
        {"SetVisibilityOfUserInputObjects", {"isVisible"}, {"startNotification"}},
    };
    return rules;
}

// The message in parseTips repeats these three numbers, so the two must change together.
bool isPowerUpTag(long tag) {
    return tag == 16 || tag == 17 || tag == 25;
}

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
        // control characters below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Returns false so that callers can report and leave in one statement; error must not be null.
bool fail(int line, const std::string& why, std::string* error) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// Splits "key=value key2="a b"" into pairs; false with the fault.
bool splitPairs(const std::string& text, size_t at, std::vector<std::pair<std::string, std::string>>* pairs,
                std::string* why) {
    // The carriage return counts as a blank because getline removes only the newline; otherwise it
    // would end up in the last value of a line with Windows endings.
    const char* const blanks = " \t\r";
    while ((at = text.find_first_not_of(blanks, at)) != std::string::npos) {
        const size_t equals = text.find('=', at);
        const size_t blank = text.find_first_of(blanks, at);
        // The equals sign must come before the next blank, so in "a b=1" the word "a" is reported
        // instead of becoming part of a key.
        if (equals == std::string::npos || (blank != std::string::npos && blank < equals)) {
            *why = "\"" + text.substr(at, blank == std::string::npos ? std::string::npos : blank - at) +
                   "\" is not key=value";
            return false;
        }
        std::string key = text.substr(at, equals - at), value;
        at = equals + 1;
        if (at < text.size() && text[at] == '"') {
            bool closed = false;
            for (++at; at < text.size(); ++at) {
                // A backslash takes the next character literally, so \" gives a quote and \n a
                // plain n. One at the very end of the line is kept as text, and the value then
                // fails as unclosed.
                if (text[at] == '\\' && at + 1 < text.size()) {
                    value += text[++at];
                } else if (text[at] == '"') {
                    closed = true;
                    ++at;
                    break;
                } else {
                    value += text[at];
                }
            }
            if (!closed) {
                *why = "the value of " + key + " has no closing quote";
                return false;
            }
            // Only a blank or the end of the line may follow the closing quote; key="a"b is
            // refused.
            if (at < text.size() && text.find_first_of(blanks, at) != at) {
                *why = "the value of " + key + " goes on after its closing quote";
                return false;
            }
        } else {
            // Without a further blank the search gives npos, which min cuts to the end of the
            // line. "key=" yields an empty value, left for valueJson to judge.
            const size_t end = std::min(text.find_first_of(blanks, at), text.size());
            value = text.substr(at, end - at);
            at = end;
        }
        pairs->emplace_back(key, value);
    }
    return true;
}

// The value as JSON text of its key's kind; false with the fault.
bool valueJson(const KeyRule& rule, const std::string& value, std::string* json, std::string* why) {
    switch (rule.kind) {
    case KeyRule::TEXT:
        *json = quoted(value);
        return true;
    case KeyRule::BOOLEAN:
        if (value != "true" && value != "false") {
            *why = std::string(rule.name) + " is true or false, not \"" + value + "\"";
            return false;
        }
        *json = value;
        return true;
    case KeyRule::NUMBER:
    case KeyRule::WHOLE: {
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it, so an old value would look
        // like a fault.
        errno = 0;
        const double number = std::strtod(value.c_str(), &end);
        // strtod alone would also take "inf", "nan", hex, exponents and leading spaces. The
        // character check refuses those, and the end pointer catches leftovers such as the second
        // dot in "1.2.3".
        const bool plain = !value.empty() && value.find_first_not_of("0123456789.-") == std::string::npos;
        if (!plain || *end != '\0' || errno != 0 || !std::isfinite(number)) {
            *why = std::string(rule.name) + " is a number, not \"" + value + "\"";
            return false;
        }
        // The test is on the value, not the spelling, so "3.0" counts as whole. The limit is the
        // same on both sides of zero, which excludes -2147483648.
        if (rule.kind == KeyRule::WHOLE && (number != std::floor(number) || std::fabs(number) > 2147483647.0)) {
            *why = std::string(rule.name) + " is a whole number, not \"" + value + "\"";
            return false;
        }
        // Printing the parsed number drops spellings that JSON does not allow: "007" becomes 7 and
        // ".5" becomes 0.5.
        std::ostringstream text;
        text.precision(9);
        text << number;
        *json = text.str();
        return true;
    }
    }
    return false;
}

} // namespace

// After a failure tips still holds the ones accepted before the bad line, so use it only when the
// result is true. On success error is left untouched.
bool parseTips(const std::string& text, std::vector<Tip>* tips, std::string* error) {
    tips->clear();
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so reported numbers match those in an editor.
        ++number;
        const size_t start = line.find_first_not_of(" \t\r");
        // A # starts a comment only as the first visible character; later in a line it is ordinary
        // text.
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t typeEnd = std::min(line.find_first_of(" \t\r", start), line.size());
        Tip tip;
        tip.type = line.substr(start, typeEnd - start);
        tip.line = number;
        const auto type = std::find_if(typeRules().begin(), typeRules().end(),
                                       [&](const TypeRule& rule) { return tip.type == rule.type; });
        if (type == typeRules().end()) return fail(number, "no tip has the type " + tip.type, error);

        std::vector<std::pair<std::string, std::string>> pairs;
        std::string why;
        if (!splitPairs(line, typeEnd, &pairs, &why)) return fail(number, why, error);
        for (const auto& [key, value] : pairs) {
            // key is a std::string, so std::count compares contents and not pointers.
            const bool takes = key == "repeatAfter" ||
                               std::count(type->required.begin(), type->required.end(), key) > 0 ||
                               std::count(type->optional.begin(), type->optional.end(), key) > 0;
            if (!takes) return fail(number, tip.type + " takes no key " + key, error);
            // Checked against the values already accepted for this tip, so the second occurrence
            // is the one refused.
            for (const auto& [seen, unused] : tip.values) {
                if (seen == key) return fail(number, key + " is given twice", error);
            }
            // The renamed capture is needed because a structured binding such as key cannot be
            // captured by a lambda before C++20.
            const auto rule = std::find_if(keyRules().begin(), keyRules().end(),
                                           [&wanted = key](const KeyRule& r) { return wanted == r.name; });
            std::string json;
            if (!valueJson(*rule, value, &json, &why)) return fail(number, why, error);
            // valueJson has already accepted the text as a whole number, so atol has digits to
            // read.
            if (key == "power_up_tag" && !isPowerUpTag(std::atol(value.c_str())))
                return fail(number, "power_up_tag " + value + " is no power-up's icon (16, 17 or 25)", error);
            // The printed form of a negative number starts with a minus sign; "-0" is refused as
            // well.
            if (key == "repeatAfter" && json[0] == '-') return fail(number, "repeatAfter is negative", error);
            tip.values.emplace_back(key, json);
        }
        // Runs after all pairs are read, because keys may come in any order.
        for (const char* key : type->required) {
            const bool given = std::any_of(tip.values.begin(), tip.values.end(),
                                           [&](const auto& pair) { return pair.first == key; });
            if (!given) return fail(number, tip.type + " needs " + key, error);
        }
        tips->push_back(tip);
        // Tested after adding, so exactly kMaxTips tips pass and the next one fails with its line
        // number.
        if (tips->size() > static_cast<size_t>(levellimits::kMaxTips)) {
            return fail(number,
                        "more than " + std::to_string(levellimits::kMaxTips) +
                            " tips: the game opens no level with more",
                        error);
        }
    }
    // Text of nothing but blanks and comments fails too, with no line number as no single line is
    // at fault.
    if (tips->empty()) {
        *error = "no tips";
        return false;
    }
    return true;
}

// Types and keys are quoted here, but values are not, since valueJson has done that where needed.
// Every tip after the first starts with the comma, so none trails, and an empty list still gives a
// valid empty array.
std::string tipsJson(const std::vector<Tip>& tips) {
    std::string out = "{\n  \"AfterStart\": [";
    for (size_t i = 0; i < tips.size(); ++i) {
        out += i ? ",\n    {" : "\n    {";
        out += "\"type\": " + quoted(tips[i].type);
        for (const auto& [key, json] : tips[i].values) out += ", " + quoted(key) + ": " + json;
        out += "}";
    }
    return out + "\n  ]\n}\n";
}

} // namespace tips
