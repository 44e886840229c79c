#include "engine/platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::atomic<unsigned> s_tempCounter{0};

constexpr char kTempMarker[] = ".tmp-";

std::string temporaryPath(const std::string& fullPath, long pid, unsigned counter) {
    return fullPath + kTempMarker + std::to_string(pid) + "-" + std::to_string(counter);
}

// Reads a run of decimal digits; false when there is none or it is too long.
bool readNumber(const char*& text, unsigned long* value) {
    const char* start = text;
    *value = 0;
    while (*text >= '0' && *text <= '9' && text - start < 10) {
        *value = *value * 10 + static_cast<unsigned long>(*text - '0');
        ++text;
    }
    return text > start && !(*text >= '0' && *text <= '9');
}

// The process id of a name "<target>.tmp-<pid>-<counter>"; -1 for any other name.
long temporaryOwner(const char* name, const std::string& target) {
    const std::string prefix = target + kTempMarker;
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return -1;
    const char* rest = name + prefix.size();
    unsigned long pid = 0;
    unsigned long counter = 0;
    if (!readNumber(rest, &pid) || *rest++ != '-' || !readNumber(rest, &counter) || *rest != '\0') return -1;
    return pid > 0 && pid <= 0x7fffffffUL ? static_cast<long>(pid) : -1;
}

bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a failure here does not undo the write.
void syncFolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    ::fsync(dirFd);
    ::close(dirFd);
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// rename that fails with EEXIST instead of replacing the target.
bool moveWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on an
    // existing name just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

bool writeFileAtomically(const std::string& fullPath, const void* bytes, size_t size, int exactMode) {
    if (fullPath.empty() || fullPath.back() == '/') return false;
    if (!bytes && size > 0) return false;

    // A name unique to this process and call, next to the target so that the
    // rename stays within one file system.
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = temporaryPath(fullPath, ::getpid(), s_tempCounter++);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    exactMode >= 0 ? exactMode : 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = true;
    if (exactMode >= 0 && ::fchmod(fd, static_cast<mode_t>(exactMode)) != 0) ok = false;
    if (ok) ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size);
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tempPath.c_str(), fullPath.c_str()) != 0) ok = false;
    if (!ok) {
        // The caller learns why from errno (a full disk reads differently from a read-only folder).
        const int saved = errno;
        ::unlink(tempPath.c_str());
        errno = saved;
        return false;
    }
    syncFolderOf(fullPath);
    return true;
}

int removeStaleAtomicWrites(const std::string& fullPath) {
    const auto slash = fullPath.find_last_of('/');
    if (fullPath.empty() || slash == fullPath.size() - 1) return 0;
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : fullPath.substr(0, slash));
    const std::string target = slash == std::string::npos ? fullPath : fullPath.substr(slash + 1);
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return 0;
    const long self = static_cast<long>(::getpid());
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const long owner = temporaryOwner(entry->d_name, target);
        if (owner < 0) continue;
        // A live process other than this one may be writing it right now.
        if (owner != self && !(::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(directory);
    return removed;
}

std::string keepAside(const std::string& path, const std::string& tag,
                      const std::vector<std::string>& suffixes) {
    std::vector<std::string> present;
    for (const std::string& suffix : suffixes)
        if (exists(path + suffix)) present.push_back(suffix);
    if (present.empty()) {
        errno = ENOENT;
        return "";
    }
    for (int n = 1; n < 100000; ++n) {
        const std::string aside = path + "." + tag + (n == 1 ? "" : "-" + std::to_string(n));
        bool free = true;
        for (const std::string& suffix : suffixes) free = free && !exists(aside + suffix);
        if (!free) continue;
        // The first move claims the number; another process that took it in
        // between sends this one on to the next.
        if (!moveWithoutReplacing(path + present[0], aside + present[0])) {
            if (errno == EEXIST) continue;
            return "";
        }
        for (size_t i = 1; i < present.size(); ++i)
            if (!moveWithoutReplacing(path + present[i], aside + present[i])) return "";
        return aside;
    }
    errno = EEXIST;
    return "";
}

int openRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes for clarity.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::FILE* fopenRegularFile(const std::string& path) {
    const int fd = openRegularFile(path);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return file;
}

bool isPresentButNotRegular(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

} // namespace engine
