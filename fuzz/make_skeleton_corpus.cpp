// Writes the seeds of the skeleton fuzzers: the test fixture's skeleton and
// atlas, and variants of them, into the two folders given.

#include "tests/engine/editor-support/skeleton/SkeletonFixtures.h"

#include <cstdio>
#include <fstream>
#include <string>

// Each seed is a fixture text as it stands or with one pattern replaced, so a variant differs from
// its fixture in a single feature. JSON seeds go to the first folder, atlases to the second.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s JSON_CORPUS_DIR ATLAS_CORPUS_DIR\n", argv[0]);
        return 2;
    }
    using skeletontest::replaced;
    const std::string json = skeletontest::fixtureJson();
    const std::string atlas = skeletontest::fixtureAtlas();
    const std::string seeds[][2] = {
        {"fixture.json", json},
        {"scaled.json", replaced(json, "\"length\": 20", "\"length\": 20, \"scaleX\": -1")},
        {"additive.json", replaced(json, "\"attachment\": \"body\"}", "\"attachment\": \"body\", \"blend\": \"additive\"}")},
        {"no-clip-end.json", replaced(json, ", \"end\": \"cloth\"", "")},
    };
    for (const auto& seed : seeds) {
        // Binary mode keeps line ends unchanged, and the unnamed stream closes, and so flushes, at
        // the end of the statement.
        std::ofstream(std::string(argv[1]) + "/" + seed[0], std::ios::binary) << seed[1];
    }
    // In the turned atlas, a 22 by 12 original around a 20 by 10 region leaves one pixel on each
    // side, which the offset 1 1 matches.
    const std::string atlases[][2] = {
        {"fixture.atlas", atlas},
        {"turned.atlas", replaced(atlas, "  size 20 10\n", "  size 20 10\n  rotated\n  original 22 12\n  offset 1 1\n")},
    };
    for (const auto& seed : atlases) {
        std::ofstream(std::string(argv[2]) + "/" + seed[0], std::ios::binary) << seed[1];
    }
    return 0;
}
