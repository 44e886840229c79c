// Writes the binary tree twin of a JSON document of the editor's older
// export (zlib-compressed), with the editor writer kit.
//   json_to_binary_tree IN.json OUT

#include "tools/ToolArguments.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// The tree is built in memory before the output is opened, so text that is not JSON leaves an
// earlier output file as it was.
int main(int argc, char** argv) {
    tools::CommandLine line("json_to_binary_tree",
                            "usage: json_to_binary_tree IN.json OUT\n"
                            "  writes the binary tree twin of the older export document IN.json to OUT\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    if (line.operands().size() != 2) return line.refuse("takes a JSON document and an output file");
    const std::string& input = line.operands()[0];
    const std::string& output = line.operands()[1];
    std::ifstream in(input, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A failed open sets the stream's fail state and it stays set, so testing after the copy still
    // catches it.
    if (!in) {
        std::fprintf(stderr, "json_to_binary_tree: cannot read %s\n", input.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(text.str(), true);
    // The empty test comes first and keeps writeFile from being called with no bytes. Both
    // failures share one message, which therefore names both paths.
    if (bytes.empty() || !editor_files::writeFile(output, bytes)) {
        std::fprintf(stderr, "json_to_binary_tree: %s is no JSON document, or %s cannot be written\n", input.c_str(),
                     output.c_str());
        return 1;
    }
    return 0;
}
