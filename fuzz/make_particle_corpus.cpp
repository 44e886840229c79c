// Writes the particle fuzzer's seeds: the particle lists the build writes
// (assets/particles/) and lists nested past the engine's nesting limit.

#include "fuzz/SeedFolder.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    seeds::Seeds all = seeds::filesOf(PARTICLE_SEEDS_DIR);
    if (all.empty()) return 1;
    seeds::addPastLimitSeeds(&all, "emitter", ".plist",
                             "<plist version=\"1.0\"><dict><key>maxParticles</key>", "<array>",
                             "<integer>1</integer>", "</array>", "</dict></plist>");
    return seeds::writeAll(folder, all) ? 0 : 1;
}
