// Writes the editor localisation fuzzer's seeds with the writer kit: tables
// with repeated and empty keys, entries lacking a key or a text, texts with
// NUL bytes, and an empty entry list.

#include "fuzz/SeedFolder.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <string>

using editor_files::LocalizationEntry;

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    seeds::Seeds out;
    auto add = [&](const std::string& name, const std::vector<LocalizationEntry>& entries) {
        const std::vector<uint8_t> bytes = editor_files::writeLocalizationTable(entries);
        out.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    };
    add("greeting.elt", {{std::string("greeting"), std::string("Hello!")}});
    add("repeats.elt", {{std::string("a"), std::string("x")},
                        {std::string(""), std::string("y")},
                        {std::string("a"), std::string("z")}});
    add("incomplete.elt", {{std::nullopt, std::string("t")},
                           {std::string("k"), std::nullopt},
                           {std::string("k\0x", 3), std::string("v\0w", 3)}});
    add("empty.elt", {});
    return seeds::writeAll(folder, out) ? 0 : 1;
}
