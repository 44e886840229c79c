#pragma once

// A level's tips, written as a short text and turned into the JSON tips file
// the level reads. One tip a line, in the order they run:
//
//   # a comment
//   TapBlockFactory repeatAfter=1
//   DragDropBlock stopNotification=snapped_to_simple_connector dragNodeTag=1 dropNodeTag=2
//   PlayVoice voice="Tap here_1,Pause"
//
// The first word is the tip's type, then key=value pairs; a value with blanks
// goes in double quotes (\" and \\ inside). Each type takes its own keys, some
// of them required, and each key has one kind (text, number, whole number or
// true/false): a line that breaks these rules is refused with its number.

#include <string>
#include <utility>
#include <vector>

namespace tips {

// One key the tips of some type read.
struct KeyRule {
    const char* name;
    enum Kind { TEXT, NUMBER, WHOLE, BOOLEAN } kind;
};

// The keys a tip type takes besides "type" and "repeatAfter".
struct TypeRule {
    const char* type;
    std::vector<const char*> required;
    std::vector<const char*> optional;
};

const std::vector<KeyRule>& keyRules();
const std::vector<TypeRule>& typeRules();

// The power-up icons a tip can point at: slice, join, balloon.
bool isPowerUpTag(long tag);

struct Tip {
    std::string type;
    int line = 0;
    // Keys and their values as JSON text, in source order.
    std::vector<std::pair<std::string, std::string>> values;
};

// Reads a tips source; false with "line N: why" in error when it breaks a rule.
bool parseTips(const std::string& text, std::vector<Tip>* tips, std::string* error);

// The tips file: an object whose "AfterStart" lists the tips.
std::string tipsJson(const std::vector<Tip>& tips);

} // namespace tips
