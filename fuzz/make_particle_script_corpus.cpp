// Writes the particle-script fuzzer's seeds: our scripts
// (assets/particle-scripts/scripts/) and scripts whose braces nest past the
// engine's nesting limit.

#include "fuzz/SeedFolder.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    seeds::Seeds all = seeds::filesOf(SCRIPT_SEEDS_DIR);
    if (all.empty()) return 1;
    seeds::addPastLimitSeeds(&all, "techniques", ".pss", "system deep\n{\n", "technique\n{\n", "", "}\n",
                             "}\n");
    return seeds::writeAll(folder, all) ? 0 : 1;
}
