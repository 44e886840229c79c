// Writes the project-file fuzzer's seeds: small project files that reach
// every reader the serializer knows (fuzz/EditorDocuments.h).

#include "fuzz/EditorDocuments.h"
#include "fuzz/SeedFolder.h"

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    seeds::Seeds out;
    for (const auto& document : seeds::editorDocuments()) {
        out.emplace_back(document.first + ".esd", document.second);
    }
    // Node elements nested past the engine's limit, as the root's children.
    const std::string empty = seeds::projectFile("");
    const size_t at = empty.find("</Children>");
    seeds::addPastLimitSeeds(&out, "nodes", ".esd", empty.substr(0, at),
                             "<N ctype=\"NodeObjectData\"><Children>", "", "</Children></N>",
                             empty.substr(at));
    return seeds::writeAll(folder, out) ? 0 : 1;
}
