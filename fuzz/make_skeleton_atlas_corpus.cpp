// Writes the seeds of skeleton_atlas_fuzzer into the folder given: the test
// fixture's atlases and variants of them.

#include "fuzz/SeedFolder.h"
#include "tests/engine/skeleton/SkeletonFixtures.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    return seeds::writeAll(folder, skeletontest::atlasSeeds()) ? 0 : 1;
}
