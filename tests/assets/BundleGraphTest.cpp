// What the game's program is built with: every file the asset manifests
// (assets/manifest/) list is made by the build of the program itself, so a
// fresh `scripts/play` runs with the whole bundle. Read from the build
// graph that CMake wrote for this tree (the release tree's comes from the
// same CMake files), through ninja's own listing of it.

#include "tests/assets/KitTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {


// The build tree: the bundle is made in its "assets/game" folder.
std::string buildTree() {
    const std::string folder = "/assets/game";
    return kit::kBundle.size() > folder.size() && kit::kBundle.compare(kit::kBundle.size() - folder.size(), folder.size(), folder) == 0
               ? kit::kBundle.substr(0, kit::kBundle.size() - folder.size())
               : std::string();
}

// Every file in the program's build graph (its own and its dependencies'
// outputs and by-products, and their sources), as ninja names them:
// relative to the build tree when inside it.
std::set<std::string> filesTheProgramIsBuiltWith(const std::string& tree) {
    std::set<std::string> files;
    FILE* graph = ::popen(("ninja -C '" + tree + "' -t graph orrinvale 2>/dev/null").c_str(), "r");
    if (!graph) return files;
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, graph)) > 0;) text.append(buffer, n);
    ::pclose(graph);
    const std::string label = "[label=\"";
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at)) {
        at += label.size();
        const size_t end = text.find('"', at);
        if (end == std::string::npos) break;
        files.insert(text.substr(at, end - at));
        at = end;
    }
    return files;
}

// Every bundle file the manifests list, under the bundle root.
std::vector<std::string> filesTheManifestsList() {
    std::vector<std::string> paths;
    for (const kit::ManifestEntry& entry : kit::readManifest("images.txt")) {
        // Each at 1x and at 2x beside it ("NAME-ipadhd.EXT").
        const std::string& path = entry.name();
        const size_t dot = path.find_last_of('.');
        paths.push_back(path);
        paths.push_back(path.substr(0, dot) + "-ipadhd" + path.substr(dot));
    }
    for (const char* table : {"sounds.txt", "tips.txt"}) {
        for (const kit::ManifestEntry& entry : kit::readManifest(table)) paths.push_back(entry.name());
    }
    for (const kit::ManifestEntry& entry : kit::readManifest("particles.txt")) {
        paths.push_back(entry.name() + ".plist");
        paths.push_back(entry.name() + ".png");
    }
    std::set<std::string> skeletons;
    for (const kit::ManifestEntry& entry : kit::readManifest("skeletons.txt", 3)) skeletons.insert(entry.name());
    for (const std::string& skeleton : skeletons) {
        paths.push_back(skeleton + ".json");
        paths.push_back(skeleton + ".atlas");
    }
    for (const std::string& key : kit::voiceKeys()) paths.push_back(kit::clipOf(key).first);
    for (const char* code : kit::kLanguages)
        paths.push_back(std::string("localizations/") + code + ".lproj/Localizable.json");
    return paths;
}

} // namespace

TEST(BundleGraphTest, TheGameIsBuiltWithEveryFileTheManifestsList) {
    const std::string tree = buildTree();
    ASSERT_FALSE(tree.empty()) << kit::kBundle;
    const std::set<std::string> files = filesTheProgramIsBuiltWith(tree);
    ASSERT_FALSE(files.empty()) << "ninja could not list the build graph of " << tree;
    for (const std::string& path : filesTheManifestsList()) {
        EXPECT_TRUE(files.count("assets/game/" + path) || files.count(kit::kBundle + "/" + path)) << path;
    }
}
