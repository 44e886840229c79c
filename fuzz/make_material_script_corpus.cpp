// Writes the material-script fuzzer's seeds: our materials
// (assets/particle-scripts/materials/) and materials whose braces nest past
// the engine's nesting limit.

#include "fuzz/SeedFolder.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    seeds::Seeds all = seeds::filesOf(MATERIAL_SEEDS_DIR);
    if (all.empty()) return 1;
    seeds::addPastLimitSeeds(&all, "passes", ".material", "material deep\n{\n", "technique\n{\n", "", "}\n",
                             "}\n");
    return seeds::writeAll(folder, all) ? 0 : 1;
}
