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
    return seeds::writeAll(folder, out) ? 0 : 1;
}
