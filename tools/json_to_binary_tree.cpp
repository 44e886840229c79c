// Writes the binary tree twin of a JSON document of the editor's older
// export (zlib-compressed), with the editor writer kit.
//   json_to_binary_tree IN.json OUT

#include "tools/editor_files/EditorFileWriter.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <in.json> <out>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes = editor_files::binaryJsonFromText(text.str(), true);
    if (bytes.empty() || !editor_files::writeFile(argv[2], bytes)) {
        std::fprintf(stderr, "%s: %s is no JSON document, or %s cannot be written\n", argv[0], argv[1], argv[2]);
        return 1;
    }
    return 0;
}
