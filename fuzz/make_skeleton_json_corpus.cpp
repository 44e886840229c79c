// Writes the seeds of skeleton_json_fuzzer into the folder given: the test
// fixture's skeleton files and variants of them.

#include "fuzz/SeedFolder.h"
#include "tests/engine/skeleton/SkeletonFixtures.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    seeds::Seeds all = skeletontest::skeletonSeeds();
    seeds::addPastLimitSeeds(&all, "bones", ".json", R"({"version": 1, "bones": )", "[", "", "]", "}");
    return seeds::writeAll(folder, all) ? 0 : 1;
}
