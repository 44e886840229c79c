// Writes the sprite-sheet fuzzer's seeds: the property lists of fuzz/sheet_seeds
// and sheets nested past the engine's nesting limit.

#include "fuzz/SeedFolder.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    seeds::Seeds all = seeds::filesOf(SHEET_SEEDS_DIR);
    if (all.empty()) return 1;
    seeds::addPastLimitSeeds(&all, "frames", ".plist", "<plist version=\"1.0\"><dict><key>frames</key>",
                             "<dict><key>f</key>", "<string>x</string>", "</dict>", "</dict></plist>");
    return seeds::writeAll(folder, all) ? 0 : 1;
}
