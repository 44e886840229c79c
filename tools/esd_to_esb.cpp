// Converts an editor project file (XML) into the scene file the loader reads,
// through the engine's own serializer and readers: esd_to_esb IN OUT.

#include "engine/editor/SceneXmlSerializer.h"

#include "ToolArguments.h"
#include "ToolFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Reads, converts and writes in that order, with the whole result held in memory, so an unreadable
// or rejected project never touches an existing output file. Each of these failures returns 1 with
// a message on stderr.
int main(int argc, char** argv) {
    tools::CommandLine line("esd_to_esb", "usage: esd_to_esb PROJECT.esd SCENE.esb\n"
                                          "  converts the editor project file PROJECT.esd into the scene file SCENE.esb\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    if (line.operands().size() != 2) return line.refuse("takes a project file and a scene file");
    const char* const input = line.operands()[0].c_str();
    const char* const output = line.operands()[1].c_str();
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "esd_to_esb: cannot read %s\n", input);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<uint8_t> bytes = editor::SceneXmlSerializer::convertDocument(text.str());
    if (bytes.empty()) {
        std::fprintf(stderr, "esd_to_esb: %s is not a project file\n", input);
        return 1;
    }
    bool opened = false, written = false;
    {
        // The inner block closes the stream before the clean-up below looks at the path. The
        // outcome is kept in the two flags, because the stream itself is gone by then.
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        opened = out.is_open();
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        written = static_cast<bool>(out.flush());
    }
    if (!written) {
        // If the open failed, nothing was truncated or written here, so whatever stands at that
        // path is left alone.
        if (opened) tools::removeCutOffFile(output);
        std::fprintf(stderr, "esd_to_esb: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
