#pragma once

// What the seed tools of fuzz/targets.txt share: the folder argument and
// writing named seeds into it.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace seeds {

using Seeds = std::vector<std::pair<std::string, std::string>>;

// The folder named on the command line, or "" after a usage line.
inline std::string folderArgument(int argc, char** argv) {
    if (argc == 2) return argv[1];
    std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return std::string();
}

// Writes each seed (a file name and its bytes) into the folder; false, with a
// line on stderr, when one cannot be written.
inline bool writeAll(const std::string& folder, const Seeds& seeds) {
    for (const auto& seed : seeds) {
        const std::string path = folder + "/" + seed.first;
        FILE* file = std::fopen(path.c_str(), "wb");
        const bool written =
            file && std::fwrite(seed.second.data(), 1, seed.second.size(), file) == seed.second.size();
        if (!file || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace seeds
