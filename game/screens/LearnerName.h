#pragma once
// Depends on: the standard library only.

#include <cstddef>
#include <string>

// The rules for the names a learner is given and shown with.
namespace learnername {

// The name as a list button shows it: names of 12 bytes or more keep at
// most their first 11 bytes, never cutting inside a UTF-8 character (an
// imported name may be in any script). Bytes that are not valid UTF-8 end
// the kept part.
std::string truncateName(const std::string& name);

// Keeps, in order, every character that is an ASCII letter, digit,
// underscore or space; every other character (accented letters, other
// scripts, punctuation) is dropped whole.
std::string cleanName(const std::string& name);

// What the add-learner popup makes of a typed name.
enum class LoginCheck { Blank, Existing, Valid };

// Blank when the text, or what cleaning leaves of it, is empty: no learner
// is made with an empty login. Otherwise Existing when a learner has the
// text, or what cleaning leaves of it, as login (each asked lower-cased):
// the learner is made with the cleaned name, so a name that cleans to
// another child's login ("Zoë" beside "Zoé", both "Zo") would otherwise be
// given that child's learner. Else Valid.
template <class Exists> LoginCheck checkLogin(const std::string& text, Exists&& exists) {
    const std::string cleaned = cleanName(text);
    if (text.empty() || cleaned.empty()) return LoginCheck::Blank;
    const auto lowerCased = [](std::string name) {
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return name;
    };
    const std::string lower = lowerCased(text);
    const std::string cleanedLower = lowerCased(cleaned);
    if (exists(lower) || (cleanedLower != lower && exists(cleanedLower))) return LoginCheck::Existing;
    return LoginCheck::Valid;
}

// The byte length of the UTF-8 character that starts at text[at]; 0 when no
// valid character starts there.
size_t characterLength(const std::string& text, size_t at);

} // namespace learnername
