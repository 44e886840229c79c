// Writes the seeds of skeleton_atlas_fuzzer into the folder given: the test
// fixture's atlases and variants of them.

#include "tests/engine/editor-support/skeleton/SkeletonFixtures.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    for (const auto& seed : skeletontest::atlasSeeds()) {
        std::ofstream(std::string(argv[1]) + "/" + seed.first, std::ios::binary) << seed.second;
    }
    return 0;
}
