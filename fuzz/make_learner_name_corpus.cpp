// Writes the seed inputs of the learner-name fuzzer into a folder: names as
// children type them, names imported from the shared store in other scripts,
// names cut at every length and bytes that are not UTF-8.

#include "fuzz/SeedFolder.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    const seeds::Seeds all = {
        {"plain", "anna"},
        {"twelve", "abcdefghijkl"},
        {"spaces", "Anna Maria_2"},
        {"punctuation", "anna!"},
        {"only_dropped", "!!!"},
        {"cyrillic", "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0\xd0\x9c\xd0\xb0\xd1\x80"},
        {"accents", "Jos\xc3\xa9 Ren\xc3\xa9"},
        {"emoji", "ab\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80"},
        {"cut_character", "abcdefghij\xd0"},
        {"overlong", "\xc0\xafname"},
        {"surrogate", "\xed\xa0\x80name"},
        {"empty", ""},
    };
    return seeds::writeAll(folder, all) ? 0 : 1;
}
