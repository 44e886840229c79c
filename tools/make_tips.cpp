// Writes a level's tips file from its source (see tools/tips/TipsSource.h):
//   make_tips SOURCE.tips OUTPUT.json

#include "game/levels/board/LevelLimits.h"
#include "tools/ToolArguments.h"
#include "tools/tips/TipsSource.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Every failure after the arguments are read prints one line and returns 1, and the output is
// replaced only in the last step.
int main(int argc, char** argv) {
    tools::CommandLine line("make_tips", "usage: make_tips SOURCE.tips OUTPUT.json\n"
                                         "  writes the tips file of a level from its source\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    if (line.operands().size() != 2) return line.refuse("takes a source and an output file");
    const char* const source = line.operands()[0].c_str();
    const char* const output = line.operands()[1].c_str();
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_tips: cannot read %s\n", source);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<tips::Tip> list;
    std::string error;
    if (!tips::parseTips(text.str(), &list, &error)) {
        std::fprintf(stderr, "%s: %s\n", source, error.c_str());
        return 1;
    }
    const std::string json = tips::tipsJson(list);
    // Checked before anything is written, so a source that grew too large leaves the earlier
    // output as it was. A file of exactly the limit passes.
    if (json.size() > static_cast<size_t>(levellimits::kMaxTipsFileBytes)) {
        std::fprintf(stderr, "%s: its tips file would be %zu bytes; the game reads none over %ld\n", source,
                     json.size(), levellimits::kMaxTipsFileBytes);
        return 1;
    }
    // Written beside the output and renamed over it: a failed write leaves
    // neither a cut-off output nor the partial file.
    const std::string partial = std::string(output) + ".new";
    // Both flags outlive the inner block, whose end closes the stream before the rename.
    bool opened = false, written = false;
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        opened = out.is_open();
        out << json;
        // Flushing here brings out write errors that buffering would otherwise hide until the
        // destructor, which reports nothing.
        written = static_cast<bool>(out.flush());
    }
    // The rename runs only after a complete write. The partial file is removed only if this run
    // opened it.
    if (!written || std::rename(partial.c_str(), output) != 0) {
        if (opened) std::remove(partial.c_str());
        std::fprintf(stderr, "make_tips: cannot write %s\n", output);
        return 1;
    }
    return 0;
}
