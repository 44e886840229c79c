// Cost of resolving a name through the search paths: a name found before (one
// cache look-up) and a name that does not exist (every device-tag candidate
// of the seven search paths is tried, every time).

#include "engine/platform/FileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

namespace {

// Times how FileUtils resolves a file name to a full path, once for a file that exists and once
// for one that doesn't. Each benchmark builds its own ResourceTree first, since the constructor
// writes the one file to disk and sets the root and search paths that the timed calls depend on.
// The destructor drops the FileUtils instance, then removes the tree.
class ResourceTree {
public:
    ResourceTree() {
        // mkdtemp overwrites the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/bench-files-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        _root = made ? made : "/tmp";
        ::setenv("XDG_DATA_HOME", (_root + "/data").c_str(), 1);
        const std::string folder = _root + "/res/Game-Assets/levelObjects";
        // Parents come first because mkdir creates one level per call.
        for (const char* part : {"/res", "/res/Game-Assets", "/res/Game-Assets/levelObjects"})
            ::mkdir((_root + part).c_str(), 0755);
        // The temporary stream closes at the end of this statement, before any look-up runs.
        std::ofstream(folder + "/GreenPipe.png") << "png";

        engine::FileUtils::setResourceRootPath(_root + "/res");
        engine::FileUtils::getInstance()->setSearchPaths(
            {"ipadhd", "ipad", "iphone5hd", "iphonehd", "iphone", "hd"});
    }
    // FTW_DEPTH visits contents before their directory, as remove fails on a non-empty one.
    ~ResourceTree() {
        engine::FileUtils::destroyInstance();
        ::nftw(
            _root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); },
            16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string _root;
};

void BM_FullPathHit(benchmark::State& state) {
    ResourceTree tree;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string name = "Game-Assets/levelObjects/GreenPipe.png";
    // Also resolves the name once before timing starts, so every timed call is a repeat.
    if (files->fullPathForFilename(name).empty()) state.SkipWithError("resource tree not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(files->fullPathForFilename(name));
}
BENCHMARK(BM_FullPathHit);

void BM_FullPathMissWithSevenSearchPaths(benchmark::State& state) {
    ResourceTree tree;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The folder exists but holds only GreenPipe.png.
    const std::string name = "Game-Assets/levelObjects/RedPipe.png";
    for (auto _ : state)
        benchmark::DoNotOptimize(files->fullPathForFilename(name));
}
BENCHMARK(BM_FullPathMissWithSevenSearchPaths);

} // namespace
