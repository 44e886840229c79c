/*
 * Keeps configuration texts in two places: files in a folder shared between apps, and string
 * settings of the engine. Shared reads go through readSharedCopy, which checks the key, file type,
 * size and encoding before it gives any text. Shared writes check the key by the same rule, make
 * sure of the folder and then replace the file. A failed shared write shows only in the log, as
 * the caller gets no result.
 */
#include "game/data/ConfigurationStore.h"

#include "engine/platform/UserDefault.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/posix/FileUtilsLinux.h"
#include "game/base/GameLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvanta {
namespace configuration {

namespace {

// Relative and ending in "/", because it is appended to a parent folder and key names are appended
// to it directly.
const char kMakerFolder[] = "zorvanta/shared/";
constexpr unsigned kPrivateFolderMode = 0700;
constexpr int kPrivateFileMode = 0600;

// Keys name files: letters, digits, ".", "_" and "-", not starting with ".",
// so that no key reaches outside the shared folder.
bool isFileNameKey(const std::string& name) {
    // "../x" fails here on its first character, and "a/b" fails below on the slash.
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool isUtf8(const std::string& text) {
    return forEachCodePoint(text, [](char32_t) { return true; });
}

// Reads the file to its end, but never more than limit + 1 bytes; expected is
// its size when it was opened.
bool readBounded(int fd, size_t expected, size_t limit, std::string* text) {
    // The extra byte lets a file of the expected size reach its end without growing the buffer:
    // for 10 bytes the buffer is 11, and the second read returns 0.
    text->resize(std::min(expected, limit) + 1);
    size_t got = 0;
    for (;;) {
        if (got == text->size()) {
            // The buffer is full at limit + 1 bytes: enough for the caller to see that the file is
            // too large, so reading stops and still returns true.
            if (got > limit) break;
            // Reached when the file has grown since it was opened. got is at least 1 here, so
            // doubling always makes room.
            text->resize(std::min(got * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, &(*text)[got], text->size() - got);
        // A signal interrupted the read before any data came; try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text->resize(got);
    return true;
}

} // namespace

std::string getSharedStoreFolder() {
    // The data folder of this app is the per-user data folder followed by the
    // application name; the maker's folder sits beside it.
    const std::string appFolder = engine::FileUtilsLinux::userDataFolder();
    // Starting at size - 2 skips the trailing slash, so the one before the application name is
    // found: "/d/app/" gives "/d/" and the result is "/d/zorvanta/shared/".
    const size_t slash = appFolder.rfind('/', appFolder.size() - 2);
    return appFolder.substr(0, slash + 1) + kMakerFolder;
}

void prepareConfigurationStore() {
    const std::string folder = getSharedStoreFolder();
    // A failure is not final: writeSharedPasteboard tries to create the folder again before each
    // write.
    if (!engine::FileUtilsLinux::createFolders(folder, kPrivateFolderMode)) {
        gameLog("Shared configuration: cannot create the folder %s (%s)", folder.c_str(),
                std::strerror(errno));
    }
}

std::optional<std::string> readSharedCopy(const std::string& name) {
    if (!isFileNameKey(name)) {
        gameLog("Shared configuration: \"%s\" cannot name a shared copy", name.c_str());
        return std::nullopt;
    }
    const std::string path = getSharedStoreFolder() + name;
    // Non-blocking, so that a pipe put in place of the file cannot hold the
    // game up; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file or folder is the normal case of no copy yet, so it gives empty text
        // without a log line.
        if (errno == ENOENT || errno == ENOTDIR) return std::string();
        gameLog("Shared configuration: cannot open %s (%s); it reads as empty", name.c_str(),
                std::strerror(errno));
        return std::nullopt;
    }
    struct stat info;
    std::string text;
    // Faults are collected rather than returned at once, so that each path after a successful open
    // reaches the close below.
    const char* fault = nullptr;
    // Checks the opened descriptor, not the path, so the file examined is the one that is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        fault = "is not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > kMaxSharedCopyBytes) {
        fault = "is larger than 256 KiB";
    } else if (!readBounded(fd, static_cast<size_t>(info.st_size), kMaxSharedCopyBytes, &text)) {
        fault = "cannot be read";
    } else if (text.size() > kMaxSharedCopyBytes) {
        // Catches a file that grew after its size was taken; exactly 262144 bytes still pass.
        fault = "is larger than 256 KiB";
    } else if (!isUtf8(text)) {
        fault = "is not UTF-8 text";
    }
    ::close(fd);
    if (fault) {
        gameLog("Shared configuration: %s %s; it reads as empty", name.c_str(), fault);
        return std::nullopt;
    }
    return text;
}

std::string readSharedPasteboard(const std::string& name) {
    return readSharedCopy(name).value_or(std::string());
}

void writeSharedPasteboard(const std::string& name, const std::string& text) {
    if (!isFileNameKey(name)) {
        gameLog("Shared configuration: \"%s\" cannot name a shared copy", name.c_str());
        return;
    }
    const std::string folder = getSharedStoreFolder();
    // The file is not written when the folder cannot be made.
    if (!engine::FileUtilsLinux::createFolders(folder, kPrivateFolderMode) ||
        !engine::writeFileAtomically(folder + name, text.data(), text.size(), kPrivateFileMode)) {
        gameLog("Shared configuration: cannot write %s (%s); the old copy stays", name.c_str(),
                std::strerror(errno));
    }
}

void setConfigurationValue(const std::string& key, const std::string& value) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // The key names a setting, not a file, so the file name rule is not applied to it.
    settings->setStringForKey(key.c_str(), value);
    settings->flush();
}

std::string getConfigurationValue(const std::string& key) {
    // A missing key and a stored empty text look the same to the caller.
    return engine::UserDefault::getInstance()->getStringForKey(key.c_str(), std::string());
}

} // namespace configuration
} // namespace zorvanta
