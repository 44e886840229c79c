// Writes the seed inputs of the localisation fuzzer into a folder: language
// files as the game ships them, repeated and odd members, deep nesting and
// broken documents.

#include "fuzz/SeedFolder.h"

#include <string>

// Collects every document in memory as a pair of file name and text, then hands the whole list to
// writeAll. Exit code 2 means no usable folder argument, 1 a failed write.
int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    std::string many = "{";
    // The parentheses choose the separator before anything is joined: i = 0 adds "key0":"text 0"
    // and i = 1 adds ,"key1":"text 1", so no comma follows the opening brace.
    for (int i = 0; i < 200; ++i) many += (i ? ",\"key" : "\"key") + std::to_string(i) + "\":\"text " + std::to_string(i) + "\"";
    many += "}";
    const seeds::Seeds all = {
        {"english.json", R"({"Exit": "Exit", "Resume": "Resume", "Restart": "Restart", "Music": "Music"})"},
        {"russian.json", "{\"Exit\": \"\xd0\x92\xd1\x8b\xd1\x85\xd0\xbe\xd0\xb4\", \"Sound\": "
                         "\"\xd0\x97\xd0\xb2\xd1\x83\xd0\xba\"}"},
        {"escapes.json", R"({"a\"b": "line\nbreak\t\u00e9\ud83d\ude00", "": "", "empty": ""})"},
        {"nul_in_key.json", R"({"x\u0000y": "after a NUL", "x\u0000z": "another"})"},
        {"repeated.json", R"({"k": "first", "k": "second", "k": "third"})"},
        {"odd_members.json", R"({"n": 1, "b": true, "z": null, "o": {"x": "y"}, "a": ["t"], "s": "kept"})"},
        {"many.json", many},
        {"array.json", R"(["Exit", "Resume"])"},
        {"broken.json", R"({"Exit": "Exit")"},
        {"empty.json", ""},
    };
    // The table is const, and the calls below append through a pointer, so they need this copy.
    seeds::Seeds list = all;
    seeds::addPastLimitSeeds(&list, "arrays", ".json", "", "[", "", "]", "");
    // Two levels of this pattern would read {"a":[[1]]}.
    seeds::addPastLimitSeeds(&list, "member", ".json", "{\"a\":", "[", "1", "]", "}");
    return seeds::writeAll(folder, list) ? 0 : 1;
}
