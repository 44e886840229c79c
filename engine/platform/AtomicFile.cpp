#include "engine/platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::atomic<unsigned> s_tempCounter{0};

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

} // namespace

bool writeFileAtomically(const std::string& fullPath, const void* bytes, size_t size, int exactMode) {
    if (fullPath.empty() || fullPath.back() == '/') return false;
    if (!bytes && size > 0) return false;

    // A name unique to this process and call, next to the target so that the
    // rename stays within one file system.
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = fullPath + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(s_tempCounter++);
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
        ::unlink(tempPath.c_str());
        return false;
    }
    syncFolderOf(fullPath);
    return true;
}

} // namespace engine
