#pragma once

// What the seed tools of fuzz/targets.txt share: the folder argument,
// writing named seeds into it, and the seeds nested past the engine's nesting
// limit that every corpus of a reader that recurses holds.

#include "engine/foundation/NestingLimit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The files of a folder as seeds, by name; none, with a line on stderr, when
// the folder cannot be read.
inline Seeds filesOf(const std::string& folder) {
    Seeds files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files.emplace_back(entry.path().filename().string(), bytes.str());
    }
    if (error) std::fprintf(stderr, "cannot read %s: %s\n", folder.c_str(), error.message().c_str());
    return files;
}

// `open` repeated `levels` times, then `inner`, then `close` as often.
inline std::string nested(int levels, const std::string& open, const std::string& inner,
                          const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

// The depths of those seeds: one level past the limit, which the readers
// must refuse whole, and far past it, still a small file (the million-deep
// documents are the unit tests').
inline std::vector<std::pair<std::string, int>> pastLimitDepths() {
    return {{"past-limit", engine::kMaxNesting + 1}, {"far-past-limit", 16 * engine::kMaxNesting}};
}

// Two seeds, STEM-past-limit.EXT and STEM-far-past-limit.EXT: `prefix`, the
// nesting at each depth, then `suffix`.
inline Seeds pastLimitSeeds(const std::string& stem, const std::string& extension, const std::string& prefix,
                            const std::string& open, const std::string& inner, const std::string& close,
                            const std::string& suffix) {
    Seeds made;
    for (const auto& depth : pastLimitDepths()) {
        made.emplace_back(stem + "-" + depth.first + extension,
                          prefix + nested(depth.second, open, inner, close) + suffix);
    }
    return made;
}

// The same seeds appended to a list.
inline void addPastLimitSeeds(Seeds* list, const std::string& stem, const std::string& extension,
                              const std::string& prefix, const std::string& open, const std::string& inner,
                              const std::string& close, const std::string& suffix) {
    for (auto& seed : pastLimitSeeds(stem, extension, prefix, open, inner, close, suffix)) {
        list->push_back(std::move(seed));
    }
}

} // namespace seeds
