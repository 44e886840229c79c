#pragma once

// The files of a folder with their bytes, and what differs between two such
// snapshots, named for a failure message (a file's bytes are too many to
// print).

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// File name to bytes.
using FolderSnapshot = std::map<std::string, std::string>;

// Every file of the folder. With keptOpen, each file is read through a
// descriptor left open there for the caller to close: closing any
// descriptor of a file drops every lock this process holds on it, a lock
// the test itself holds for another program among them.
inline FolderSnapshot snapshotFolder(const std::string& folder, std::vector<int>* keptOpen = nullptr) {
    FolderSnapshot files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string& bytes = files[entry.path().filename().string()];
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
        if (keptOpen) {
            keptOpen->push_back(fd);
        } else {
            ::close(fd);
        }
    }
    return files;
}

// "NAME changed", "NAME appeared" and "NAME is gone", in name order; empty
// when the two are the same byte for byte.
inline std::vector<std::string> differences(const FolderSnapshot& before, const FolderSnapshot& after) {
    std::vector<std::string> found;
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end()) {
            found.push_back(name + " is gone");
        } else if (now->second != bytes) {
            found.push_back(name + " changed");
        }
    }
    for (const auto& [name, bytes] : after) {
        if (before.count(name) == 0) found.push_back(name + " appeared");
    }
    return found;
}

} // namespace testsupport
