#pragma once

// A fresh folder under /tmp for the script tests, removed at the end, with a
// writer for files inside it. The script compiler caches by path for the
// life of the process, so every folder name is new.

#include "engine/scripted-particles/PSScriptCompiler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <ftw.h>
#include <sys/stat.h>

namespace engine {
namespace pstest {

class ScriptFolder {
public:
    ScriptFolder() {
        char folderTemplate[] = "/tmp/ps-script-XXXXXX";
        EXPECT_NE(mkdtemp(folderTemplate), nullptr);
        path = folderTemplate;
    }
    ~ScriptFolder() {
        ::nftw(
            path.c_str(),
            [](const char* entry, const struct stat*, int, struct FTW*) { return std::remove(entry); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    ScriptFolder(const ScriptFolder&) = delete;
    ScriptFolder& operator=(const ScriptFolder&) = delete;

    // Writes text to the relative name, making its folders; returns the full path.
    std::string write(const std::string& name, const std::string& text) const {
        std::string full = path + "/" + name;
        for (size_t slash = full.find('/', path.size() + 1); slash != std::string::npos;
             slash = full.find('/', slash + 1)) {
            ::mkdir(full.substr(0, slash).c_str(), 0700);
        }
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }

    // The compiled tree of text written to name.
    const PSAbstractNodeList* compile(const std::string& name, const std::string& text) const {
        bool first = false;
        const PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(write(name, text), first);
        EXPECT_NE(nodes, nullptr) << name;
        return nodes;
    }

    std::string path;
};

} // namespace pstest
} // namespace engine
