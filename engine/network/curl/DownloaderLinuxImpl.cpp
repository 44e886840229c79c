/*
 * Downloads URLs into memory or into files on one background thread. Core works on the engine
 * thread: it checks a task, queues it past the limit and runs the owner's callbacks.
 * TransferWorker drives libcurl and reports back by posting closures that hold a weak reference to
 * Core. SessionTask is the state both sides use by turns: Core fills it before launch, the worker
 * changes it during the transfer, and Core reads the outcome after completion or after the join. A
 * file is written to a partial path and renamed at the end; a stopped one can leave a record for
 * resuming.
 */
#include "engine/network/curl/DownloaderLinuxImpl.h"

#include "engine/network/internal/Curl.h"
#include "engine/network/internal/MainThread.h"
#include "engine/network/internal/TransferWatch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <thread>

namespace engine {
namespace network {

namespace {

const char* const kRecordMagic = "engine-download-resume 1";
// Upper bound on what readRecord takes in; a longer file is treated as no record.
constexpr size_t kMaxRecordBytes = 8192;
// Seconds of silence before a transfer fails when the hints give none.
constexpr long kDefaultTimeoutSeconds = 60;

// ---- paths ---------------------------------------------------------------

// Creates the folder and any missing parents. False when something on the way
// exists but is not a folder, or a folder cannot be made.
bool makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::string partial;
    size_t position = 0;
    while (position <= folder.size()) {
        const size_t slash = folder.find('/', position);
        const size_t end = slash == std::string::npos ? folder.size() : slash;
        // For "/a/b" the passes see "", "/a" and "/a/b"; the empty prefix before the leading slash
        // is skipped.
        partial = folder.substr(0, end);
        position = end + 1;
        if (partial.empty()) continue;
        struct stat info;
        if (::stat(partial.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
            continue;
        }
        // EEXIST is accepted because another process may make the folder between the stat and the
        // mkdir. The final stat settles whether it really is a folder.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Bytes the caller may still write in the folder's file system; the largest
// number when that cannot be told.
int64_t freeSpaceOf(const std::string& folder) {
    struct statvfs info;
    if (::statvfs(folder.c_str(), &info) != 0) return INT64_MAX;
    // f_bavail counts in units of f_frsize; f_bsize stands in when that is zero.
    const uint64_t blockSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    const uint64_t blocks = info.f_bavail;
    // Dividing here avoids an overflow in the multiplication below.
    if (blockSize != 0 && blocks > static_cast<uint64_t>(INT64_MAX) / blockSize) return INT64_MAX;
    return static_cast<int64_t>(blocks * blockSize);
}

// Gives "/a" for "/a/b", "/" for "/b" and "." for a bare name.
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Resolves symbolic links, for which the path has to exist already.
bool realPath(const std::string& path, std::string* out) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return false;
    *out = buffer;
    return true;
}

// Compares text on a component boundary: "/data/app/x" is inside "/data/app", while "/data/app2"
// and "/data/app" itself are not. The folder must come without a trailing slash unless it is "/".
bool isInside(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Turns a storage path into an absolute path inside the writable folder and
// makes its folder. Absolute paths (also as "file://" URLs) must already lie
// inside; relative ones are taken from the writable folder; ".." is refused.
bool resolveStoragePath(const std::string& writableFolder, const std::string& storagePath, std::string* out,
                        std::string* error) {
    if (writableFolder.empty() || writableFolder[0] != '/') {
        *error = "Downloader: the writable folder is not an absolute path";
        return false;
    }
    std::string path = storagePath;
    static const std::string fileScheme = "file://";
    if (path.compare(0, fileScheme.size(), fileScheme) == 0) {
        path.erase(0, fileScheme.size());
        if (path.empty() || path[0] != '/') {
            *error = "Downloader: storage path is not a local file: " + storagePath;
            return false;
        }
    }
    // A NUL inside the string would cut the path short once it goes through c_str(), so the name
    // checked and the name opened would differ.
    if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) {
        *error = "Downloader: storage path names no file: " + storagePath;
        return false;
    }

    std::string base = writableFolder;
    // isInside looks for a slash right after the folder's text, so trailing slashes have to go
    // first.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::vector<std::string> parts;
    size_t position = 0;
    while (position <= path.size()) {
        const size_t slash = path.find('/', position);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string part = path.substr(position, end - position);
        position = end + 1;
        // Empty and "." parts are dropped, so "a//./b" yields "a" and "b".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            *error = "Downloader: storage path leaves the writable folder: " + storagePath;
            return false;
        }
        parts.push_back(part);
    }
    if (parts.empty()) {
        *error = "Downloader: storage path names no file: " + storagePath;
        return false;
    }
    std::string joined;
    for (const std::string& part : parts)
        joined += "/" + part;
    std::string absolute;
    if (path[0] == '/') {
        absolute = joined;
        if (!isInside(absolute, base)) {
            *error = "Downloader: storage path leaves the writable folder: " + storagePath;
            return false;
        }
    } else {
        // A base of "/" is replaced by nothing, since joined already begins with a slash.
        absolute = (base == "/" ? std::string() : base) + joined;
    }

    std::string realBase;
    if (!realPath(base, &realBase)) {
        *error = "Downloader: the writable folder does not exist: " + base;
        return false;
    }
    const std::string parent = parentOf(absolute);
    if (!makeFolders(parent)) {
        *error = "Downloader: cannot create the folder " + parent;
        return false;
    }
    // The text check above cannot see symbolic links, so the containing folder is resolved and
    // compared once more. This has to follow makeFolders, because realpath fails on a folder that
    // does not exist yet.
    std::string realParent;
    if (!realPath(parent, &realParent) || (realParent != realBase && !isInside(realParent, realBase))) {
        *error = "Downloader: storage path leaves the writable folder: " + storagePath;
        return false;
    }
    *out = realParent + absolute.substr(absolute.rfind('/'));
    return true;
}

// ---- resume records --------------------------------------------------------

struct ResumeRecord {
    std::string url;
    // Bytes of the partial file that the record vouches for; a longer file is cut back to this
    // length when the download resumes.
    int64_t size = 0;
    std::string etag;
    std::string lastModified;
};

// Values are stored one per line, so a line feed inside a value would begin a line of its own.
bool cleanRecordValue(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Expects the magic line first and then "key value" lines in any order, skipping unknown keys.
// When it returns false the record may be partly filled and must not be used.
bool readRecord(const std::string& path, ResumeRecord* record) {
    // Not through a link, and never a pipe that would hold the worker.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info;
    // Testing the open descriptor instead of the path makes sure that the file tested is the file
    // read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string text;
    char buffer[1024];
    bool tooLarge = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (text.size() + static_cast<size_t>(n) > kMaxRecordBytes) {
            tooLarge = true;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (tooLarge) return false;

    bool sawMagic = false;
    bool sawSize = false;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(position, end - position);
        position = end + 1;
        if (!sawMagic) {
            if (line != kRecordMagic) return false;
            sawMagic = true;
            continue;
        }
        if (!cleanRecordValue(line)) return false;
        const size_t space = line.find(' ');
        // Without a space the whole line becomes the key and the value is empty.
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "url") {
            record->url = value;
        } else if (key == "size") {
            // Eighteen digits give at most 999999999999999999, which fits in 64 signed bits, so
            // strtoll cannot overflow below.
            if (value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return false;
            record->size = static_cast<int64_t>(std::strtoll(value.c_str(), nullptr, 10));
            sawSize = true;
        } else if (key == "etag") {
            record->etag = value;
        } else if (key == "last-modified") {
            record->lastModified = value;
        }
    }
    return sawMagic && sawSize;
}

// Loops because write may take just a part of the bytes. On failure errno holds the cause, which
// onData stores for the report.
bool writeWhole(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Written under a temporary name and renamed, readable by the owner only.
bool writeRecord(const std::string& path, const ResumeRecord& record) {
    if (!cleanRecordValue(record.url) || !cleanRecordValue(record.etag) ||
        !cleanRecordValue(record.lastModified))
        return false;
    const std::string text = std::string(kRecordMagic) + "\nurl " + record.url + "\nsize " +
                             std::to_string(record.size) + "\netag " + record.etag + "\nlast-modified " +
                             record.lastModified + "\n";
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(&temporary[0]);
    if (fd < 0) return false;
    bool ok = writeWhole(fd, text);
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// The validator a range request may be made on: a strong entity tag, else the
// modification date. Empty when the server gave neither.
std::string rangeValidator(const std::string& etag, const std::string& lastModified) {
    // For W/"a1" with a date this gives the date: a weak tag promises equivalent content, not
    // equal bytes, and joining byte ranges needs equal bytes.
    if (!etag.empty() && etag.compare(0, 2, "W/") != 0) return etag;
    return lastModified;
}

bool startsWithCaseless(const std::string& text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

// nameLength includes the colon. For the line ETag: "a1" and a length of 5 the result is "a1" with
// its quotes, the form that If-Range sends back.
std::string headerValue(const std::string& line, size_t nameLength) {
    size_t begin = nameLength;
    size_t end = line.size();
    while (begin < end && (line[begin] == ' ' || line[begin] == '\t'))
        ++begin;
    while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n' || line[end - 1] == ' '))
        --end;
    return line.substr(begin, end - begin);
}

} // namespace

// ---- the wrapper -------------------------------------------------------------

void DownloadTaskWrapper::reserve(int64_t bytes) {
    // An unknown length arrives as -1 and is ignored; the vector then grows as chunks come in.
    if (bytes > 0 && static_cast<uint64_t>(bytes) > _held.capacity())
        _held.reserve(static_cast<size_t>(bytes));
}

// Keeps three members in step: _held has the bytes, _chunkSizes their boundaries and
// _bytesReceived their sum. _totalBytesReceived is not reduced when bytes are taken out again.
void DownloadTaskWrapper::addData(const std::vector<unsigned char>& chunk) {
    const int64_t length = static_cast<int64_t>(chunk.size());
    _held.insert(_held.end(), chunk.begin(), chunk.end());
    _chunkSizes.push_back(chunk.size());
    _bytesReceived += length;
    _totalBytesReceived += length;
}

int64_t DownloadTaskWrapper::transferDataToBuffer(void* buffer, int64_t length) {
    if (!buffer || length <= 0) return 0;
    size_t copied = 0;
    size_t chunks = 0;
    // Hands over whole chunks: with chunks of 4, 6 and 5 bytes and a length of 12, 10 bytes are
    // copied and 5 stay. A buffer smaller than the first chunk gets nothing and the call returns
    // 0.
    for (size_t size : _chunkSizes) {
        if (static_cast<int64_t>(copied + size) > length) break;
        copied += size;
        ++chunks;
    }
    if (copied > 0) std::memcpy(buffer, _held.data(), copied);
    _held.erase(_held.begin(), _held.begin() + static_cast<std::ptrdiff_t>(copied));
    _chunkSizes.erase(_chunkSizes.begin(), _chunkSizes.begin() + static_cast<std::ptrdiff_t>(chunks));
    _bytesReceived -= static_cast<int64_t>(copied);
    return static_cast<int64_t>(copied);
}

std::vector<unsigned char> DownloadTaskWrapper::takeAll() {
    std::vector<unsigned char> all = std::move(_held);
    // A moved-from vector has unspecified content, so it is cleared explicitly. Bytes drained
    // earlier by transferDataToBuffer are not part of the result.
    _held.clear();
    _chunkSizes.clear();
    _bytesReceived = 0;
    return all;
}

// ---- one transfer ----------------------------------------------------------

struct DownloaderLinuxImpl::SessionTask {
    // Set on the engine thread before the transfer starts; read-only after.
    uint64_t id = 0;
    bool isFile = false;
    std::shared_ptr<const DownloadTask> task;
    std::string url;
    long timeoutSeconds = kDefaultTimeoutSeconds;
    TransferLimits limits;
    int64_t maxDataBytes = 0;
    int64_t maxFileBytes = 0;
    std::string destination;
    std::string partialPath;
    std::string recordPath;
    // True when the hints name a suffix; otherwise no resume record is read or written.
    bool keepResume = false;
    bool resumed = false;
    // Where a continued transfer starts; has a meaning when resumed is set.
    int64_t resumeOffset = 0;
    // Validator sent along with the range, so that a changed file comes back whole.
    std::string ifRange;
    // Validators from the record, for a 206 answer that repeats none of its own.
    std::string recordEtag;
    std::string recordLastModified;
    std::weak_ptr<Core> core;

    // The worker's while the transfer runs; the engine thread reads them once
    // the worker has reported the end or has been joined.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // libcurl writes its message here, so the buffer must outlive the easy handle.
    char errorText[CURL_ERROR_SIZE] = {0};
    int fd = -1;
    // Set by startBody, which therefore runs once per transfer.
    bool bodyStarted = false;
    // The body belongs to an error status: its bytes are read and thrown away.
    bool discard = false;
    bool fileError = false;
    int fileErrno = 0;
    bool rangeMismatch = false;
    // This transfer has opened the partial file for writing, so a failure has to decide what
    // becomes of it.
    bool touchedPartial = false;
    // A resumed task got the whole file instead: the old bytes are gone and the record no longer
    // describes the partial file.
    bool restarted = false;
    long status = 0;
    // Length of the partial file as the worker counts it, resumed bytes included.
    int64_t onDisk = 0;
    // Final size of the whole download, or -1 while it is unknown.
    int64_t expected = -1;
    internal::TransferWatch watch;
    // Every byte received (headers too), for the speed floor.
    uint64_t received = 0;
    // A data task's body bytes passed on so far.
    int64_t held = 0;
    // A file task's largest size on disk, fixed at the first body byte.
    int64_t byteLimit = INT64_MAX;
    bool tooLarge = false;
    // Why the downloader itself ended the transfer.
    std::string limitText;
    std::string etag;
    std::string lastModified;
    std::string contentRange;
};

namespace {

// A snapshot of how a transfer ended, passed by value: filled by finish on the worker, or by
// create for a task that fails before launch.
struct Completion {
    CURLcode result = CURLE_OK;
    std::string errorText;
    long status = 0;
    bool fileError = false;
    int fileErrno = 0;
    bool rangeMismatch = false;
    bool tooLarge = false;
};

} // namespace

// Runs every transfer of one downloader on a background thread.
class TransferWorker {
public:
    using SessionTask = DownloaderLinuxImpl::SessionTask;
    using Core = DownloaderLinuxImpl::Core;

    // The thread starts in the body, once the members declared after _thread have been
    // constructed, because run uses them at once.
    TransferWorker() {
        internal::ensureCurlGlobalInit();
        _multi = curl_multi_init();
        _thread = std::thread(&TransferWorker::run, this);
    }

    ~TransferWorker() { stopAndJoin(); }

    void add(const std::shared_ptr<SessionTask>& task) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _pending.push_back(task);
        }
        // libcurl allows this call from another thread. It ends the worker's poll early, so the
        // task need not wait out the interval.
        if (_multi) curl_multi_wakeup(_multi);
    }

    // After this returns every transfer has stopped and its file is closed.
    void stopAndJoin() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        if (_multi) curl_multi_wakeup(_multi);
        if (_thread.joinable()) _thread.join();
        // The cleanup has to wait for the join, as run uses _multi until it returns. Clearing the
        // pointer lets the destructor call this again without effect.
        if (_multi) {
            curl_multi_cleanup(_multi);
            _multi = nullptr;
        }
    }

private:
    void run();
    void begin(const std::shared_ptr<SessionTask>& task);
    void finish(const std::shared_ptr<SessionTask>& task, CURLcode result);
    static void release(SessionTask& task);
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onData(char* data, size_t size, size_t count, void* user);
    static bool startBody(SessionTask& task);
    static void refuseSize(SessionTask& task, int64_t limit);

    CURLM* _multi = nullptr;
    std::thread _thread;
    // Guards _pending and _stop. _active is used by the worker thread alone and needs no lock.
    std::mutex _mutex;
    std::deque<std::shared_ptr<SessionTask>> _pending;
    bool _stop = false;
    std::map<CURL*, std::shared_ptr<SessionTask>> _active;
};

// The engine-thread side: owns the tasks, the queue and the worker, and turns posted events into
// calls on the owner. It is held by shared_ptr so that a posted closure can keep it alive for the
// length of a callback, even if the downloader is destroyed inside it.
struct DownloaderLinuxImpl::Core {
    struct Entry {
        std::shared_ptr<SessionTask> session;
        std::shared_ptr<DownloadTaskWrapper> wrapper;
        // Set by launch. A task that fails before that keeps false and takes no slot in
        // runningCount.
        bool running = false;
    };

    Downloader* outer = nullptr;
    DownloaderHints hints;
    std::string writableFolder;
    uint64_t nextId = 1;
    std::map<uint64_t, Entry> taskDict;
    // Ids past the limit, started in the order they came.
    std::deque<uint64_t> waiting;
    size_t runningCount = 0;
    std::unique_ptr<TransferWorker> worker;
    bool destroyed = false;
    // Weak, since a shared_ptr to itself would keep Core from being freed.
    std::weak_ptr<Core> self;

    // With a hint of zero no task could start, so it counts as one.
    size_t limit() const {
        return hints.countOfMaxProcessingTasks == 0 ? 1 : hints.countOfMaxProcessingTasks;
    }

    uint64_t create(const std::shared_ptr<const DownloadTask>& task, bool isFile);
    void launch(uint64_t id);
    void advance();
    void postFailure(uint64_t id, const Completion& completion);
    void onData(uint64_t id, std::vector<unsigned char>& chunk, int64_t expected);
    void onFileProgress(uint64_t id, int64_t step, int64_t total, int64_t expected);
    void onComplete(uint64_t id, const Completion& completion);
    void reportFinish(const DownloadTask& task, int code, int internalCode, const std::string& text,
                      std::vector<unsigned char>& data);
    void destroy();
};

// ---- worker thread ---------------------------------------------------------

void TransferWorker::run() {
    internal::blockBrokenPipeSignal();
    if (!_multi) return;
    // Each round starts new tasks, lets libcurl move data (which calls onHeader and onData on this
    // thread), collects finished transfers, ends those past their limits and then sleeps.
    for (;;) {
        std::deque<std::shared_ptr<SessionTask>> starting;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stop) break;
            // Swapping the queue out keeps the lock short, so add is not held up while begin sets
            // up the transfers.
            starting.swap(_pending);
        }
        for (auto& task : starting)
            begin(task);

        int running = 0;
        curl_multi_perform(_multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            auto found = _active.find(message->easy_handle);
            if (found == _active.end()) continue;
            // This copy keeps the task alive once its map entry is gone.
            std::shared_ptr<SessionTask> task = found->second;
            _active.erase(found);
            // The result is read as an argument before finish removes the handle, which makes
            // message invalid.
            finish(task, message->data.result);
        }
        // Transfers past their speed floor or deadline end here; the next
        // waiting task takes the place.
        const auto now = internal::TransferWatch::Clock::now();
        // Collected first, since erasing from _active inside the loop over it would break the
        // iteration.
        std::vector<std::shared_ptr<SessionTask>> stopped;
        for (auto& entry : _active) {
            SessionTask& task = *entry.second;
            const std::string reason = task.watch.check(task.received, now);
            if (reason.empty()) continue;
            task.limitText = "Downloader: " + task.url + ": " + reason;
            stopped.push_back(entry.second);
        }
        for (auto& task : stopped) {
            // The erase has to come before finish, which resets task->easy, the key of the entry.
            _active.erase(task->easy);
            finish(task, CURLE_OPERATION_TIMEDOUT);
        }
        // With transfers active the sleep lasts at most 100 ms, so the limits are checked even
        // when the connections are silent. When idle, the longer sleep is cut short by the wake-up
        // from add or stopAndJoin.
        curl_multi_poll(_multi, nullptr, 0, _active.empty() ? 1000 : 100, nullptr);
    }
    // Stopped: every transfer ends where it is; partial files keep what they hold.
    for (auto& entry : _active) {
        // The handle must leave the multi handle before release cleans it up. No completion is
        // posted on this path; destroy reads the outcome from the session instead.
        curl_multi_remove_handle(_multi, entry.first);
        release(*entry.second);
    }
    _active.clear();
}

// The header list is freed after the handle, which refers to it without a copy. Each member is
// reset, so a second call finds nothing to do.
void TransferWorker::release(SessionTask& task) {
    if (task.easy) {
        curl_easy_cleanup(task.easy);
        task.easy = nullptr;
    }
    curl_slist_free_all(task.headers);
    task.headers = nullptr;
    if (task.fd >= 0) {
        // close may be the first to report a failed write, so its error counts, but the cause of
        // an earlier failure is kept.
        if (::close(task.fd) != 0 && !task.fileError) {
            task.fileError = true;
            task.fileErrno = errno;
        }
        task.fd = -1;
    }
}

void TransferWorker::begin(const std::shared_ptr<SessionTask>& task) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        task->errorText[0] = '\0';
        finish(task, CURLE_OUT_OF_MEMORY);
        return;
    }
    task->easy = easy;
    // The clock starts here and not in create, so time spent waiting in the queue does not count
    // against the deadline.
    task->watch =
        internal::TransferWatch(task->limits, task->timeoutSeconds, internal::TransferWatch::Clock::now());
    internal::applyTransferDefaults(easy, task->timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_URL, task->url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, task->errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferWorker::onHeader);
    // The callbacks get a raw pointer; the shared_ptr in _active keeps the task alive for as long
    // as the transfer runs.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferWorker::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, task.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, task.get());
    if (task->resumed) {
        // An offset of 1000 gives "1000-", from byte 1000 to the end. libcurl copies this string
        // but not the header list, which is why the list is kept in the task.
        const std::string range = std::to_string(task->resumeOffset) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
        // If-Range asks for the part if the validator still matches and for the whole file
        // otherwise. startBody tells the two answers apart by their status.
        task->headers = curl_slist_append(nullptr, ("If-Range: " + task->ifRange).c_str());
        if (task->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, task->headers);
    }
    if (curl_multi_add_handle(_multi, easy) != CURLM_OK) {
        finish(task, CURLE_FAILED_INIT);
        return;
    }
    // Entered after the handle was added; the failure paths above have already gone through
    // finish, which needs no entry.
    _active[easy] = task;
}

// libcurl hands over one header line per call, not zero-terminated, and treats a return value
// other than length as an error.
size_t TransferWorker::onHeader(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<SessionTask*>(user);
    const size_t length = size * count;
    task->received += length;
    const std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // Every response (redirects included) starts afresh.
        task->etag.clear();
        task->lastModified.clear();
        task->contentRange.clear();
    } else if (startsWithCaseless(line, "etag:")) {
        // The number is the length of the name with its colon, here and in the two branches below.
        task->etag = headerValue(line, 5);
    } else if (startsWithCaseless(line, "last-modified:")) {
        task->lastModified = headerValue(line, 14);
    } else if (startsWithCaseless(line, "content-range:")) {
        task->contentRange = headerValue(line, 14);
    }
    return length;
}

// Decides at the first body byte what the answer means for the partial file.
bool TransferWorker::startBody(SessionTask& task) {
    // A false return makes onData return 0, and libcurl then ends the transfer with a write error.
    // The flag set before that return tells onComplete the real cause.
    task.bodyStarted = true;
    long code = 0;
    curl_easy_getinfo(task.easy, CURLINFO_RESPONSE_CODE, &code);
    task.status = code;
    curl_off_t length = -1;
    curl_easy_getinfo(task.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (code >= 400) {
        // An error page is not the file; the completion reports the status.
        task.discard = true;
        return true;
    }
    if (!task.isFile) {
        // An unknown length becomes -1 and passes the test below; onData still counts the bytes
        // against the limit as they come.
        task.expected = length >= 0 ? static_cast<int64_t>(length) : -1;
        if (task.expected > task.maxDataBytes) {
            refuseSize(task, task.maxDataBytes);
            return false;
        }
        return true;
    }

    // A 206 continues the partial file. For a resumed task, another status below 400 means that
    // the body is the whole file and the old bytes are replaced.
    const bool continuing = task.resumed && code == 206;
    if (continuing) {
        // With an offset of 1000 the header must begin with "bytes 1000-", or the new bytes would
        // land at the wrong place in the file.
        const std::string expectedStart = "bytes " + std::to_string(task.resumeOffset) + "-";
        if (task.contentRange.compare(0, expectedStart.size(), expectedStart) != 0) {
            task.rangeMismatch = true;
            return false;
        }
    }
    const int64_t kept = continuing ? task.resumeOffset : 0;
    const int64_t room = freeSpaceOf(parentOf(task.partialPath));
    // Bytes already kept are not part of the free space, so they are added to it: with 1000 kept,
    // 500 free and a maximum of 1200, the limit is min(1200, 1500) = 1200. The comparison with
    // INT64_MAX - kept avoids an overflow when the room is unknown.
    task.byteLimit = std::min(task.maxFileBytes, room > INT64_MAX - kept ? INT64_MAX : kept + room);
    if (length >= 0 && static_cast<int64_t>(length) > task.byteLimit - kept) {
        refuseSize(task, task.byteLimit);
        return false;
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    // A continued file must not be emptied at opening, since its first bytes are reused.
    if (!continuing) flags |= O_TRUNC;
    task.fd = ::open(task.partialPath.c_str(), flags, 0600);
    if (task.fd < 0) {
        task.fileError = true;
        task.fileErrno = errno;
        return false;
    }
    task.touchedPartial = true;
    if (continuing) {
        // The file may be longer than the record says, as create accepts that. The tail is cut off
        // so that new bytes follow directly on the recorded ones.
        if (::ftruncate(task.fd, task.resumeOffset) != 0 ||
            ::lseek(task.fd, task.resumeOffset, SEEK_SET) < 0) {
            task.fileError = true;
            task.fileErrno = errno;
            return false;
        }
        task.onDisk = task.resumeOffset;
    } else {
        task.restarted = task.resumed;
        task.onDisk = 0;
    }
    // The length covers this response alone: resuming at 1000 with 4000 bytes to come gives 5000.
    task.expected = length >= 0 ? task.onDisk + static_cast<int64_t>(length) : -1;
    return true;
}

// Runs on the worker thread for each piece of body. A data task's bytes are posted to the engine
// thread, while a file task's bytes are written here and just their counts are posted.
size_t TransferWorker::onData(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<SessionTask*>(user);
    const size_t length = size * count;
    task->received += length;
    if (!task->bodyStarted && !startBody(*task)) return 0;
    if (task->discard || length == 0) return length;

    const uint64_t id = task->id;
    // The closures take the id and a weak Core instead of the task, so they do nothing once Core
    // is gone or the id has left taskDict.
    const std::weak_ptr<Core> core = task->core;
    if (!task->isFile) {
        // held does not pass maxDataBytes, so the subtraction stays at zero or above and no sum
        // can overflow.
        if (static_cast<int64_t>(length) > task->maxDataBytes - task->held) {
            refuseSize(*task, task->maxDataBytes);
            return 0;
        }
        task->held += static_cast<int64_t>(length);
        // Shared so that copying the closure does not copy the bytes.
        auto chunk = std::make_shared<std::vector<unsigned char>>(data, data + length);
        const int64_t expected = task->expected;
        internal::postToMainThread([core, id, chunk, expected] {
            if (auto alive = core.lock()) alive->onData(id, *chunk, expected);
        });
        return length;
    }

    // Needed besides the test in startBody, because a server may send no length.
    if (static_cast<int64_t>(length) > task->byteLimit - task->onDisk) {
        refuseSize(*task, task->byteLimit);
        return 0;
    }
    if (!writeWhole(task->fd, std::string(data, length))) {
        task->fileError = true;
        task->fileErrno = errno;
        return 0;
    }
    // Counted after the whole piece is written, because destroy may store this number as the
    // resume offset.
    task->onDisk += static_cast<int64_t>(length);
    const int64_t step = static_cast<int64_t>(length);
    const int64_t total = task->onDisk;
    const int64_t expected = task->expected;
    internal::postToMainThread([core, id, step, total, expected] {
        if (auto alive = core.lock()) alive->onFileProgress(id, step, total, expected);
    });
    return length;
}

// Records the refusal and its text; the caller still has to return the failure that makes libcurl
// stop.
void TransferWorker::refuseSize(SessionTask& task, int64_t limit) {
    task.tooLarge = true;
    task.limitText =
        "Downloader: " + task.url + " is larger than the " + std::to_string(limit) + " bytes allowed";
}

void TransferWorker::finish(const std::shared_ptr<SessionTask>& task, CURLcode result) {
    if (task->easy) {
        curl_multi_remove_handle(_multi, task->easy);
        long code = 0;
        // Asked for here as well, since startBody does not run for an answer without a body.
        curl_easy_getinfo(task->easy, CURLINFO_RESPONSE_CODE, &code);
        task->status = code;
    }
    // An answer without a body still makes an (empty) file.
    if (result == CURLE_OK && task->isFile && !task->bodyStarted && task->status < 400 &&
        !(task->resumed && task->status == 206)) {
        // A resumed 206 without a body is excluded above, because truncating would destroy the
        // bytes already kept. The release below closes this descriptor.
        task->fd =
            ::open(task->partialPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (task->fd < 0) {
            task->fileError = true;
            task->fileErrno = errno;
        } else {
            task->touchedPartial = true;
            task->restarted = task->resumed;
            task->onDisk = 0;
        }
    }
    // Closing comes before the copying, so that an error from close still reaches the completion.
    release(*task);

    Completion completion;
    completion.result = result;
    // The buffer stays empty when libcurl had nothing specific to say; the general text for the
    // code then stands in.
    completion.errorText = task->errorText[0] ? task->errorText : curl_easy_strerror(result);
    completion.status = task->status;
    completion.fileError = task->fileError;
    completion.fileErrno = task->fileErrno;
    completion.rangeMismatch = task->rangeMismatch;
    completion.tooLarge = task->tooLarge;
    // A refused size can reach this point as a write error, because onData returned 0; this puts
    // the real reason back.
    if (task->tooLarge) completion.result = CURLE_FILESIZE_EXCEEDED;
    if (!task->limitText.empty()) completion.errorText = task->limitText;
    const uint64_t id = task->id;
    const std::weak_ptr<Core> core = task->core;
    internal::postToMainThread([core, id, completion] {
        if (auto alive = core.lock()) alive->onComplete(id, completion);
    });
}

// ---- engine thread -----------------------------------------------------------

uint64_t DownloaderLinuxImpl::Core::create(const std::shared_ptr<const DownloadTask>& task, bool isFile) {
    const uint64_t id = nextId++;
    // The id returned here has no entry behind it, so no callback follows for it.
    if (destroyed || !task) return id;
    internal::attachEngineScheduler();

    auto session = std::make_shared<SessionTask>();
    session->id = id;
    session->isFile = isFile;
    session->task = task;
    session->url = task->requestURL;
    session->timeoutSeconds =
        hints.timeoutInSeconds > 0 ? static_cast<long>(hints.timeoutInSeconds) : kDefaultTimeoutSeconds;
    // Byte limits of zero or less in the hints fall back to the defaults of a fresh
    // DownloaderHints.
    const DownloaderHints defaults;
    session->limits = hints.transferLimits;
    session->maxDataBytes = hints.maxDataBytes > 0 ? hints.maxDataBytes : defaults.maxDataBytes;
    session->maxFileBytes = hints.maxFileBytes > 0 ? hints.maxFileBytes : defaults.maxFileBytes;
    session->core = self;

    Entry entry;
    entry.session = session;
    entry.wrapper = std::make_shared<DownloadTaskWrapper>(task);
    // Stored before the checks below, because onComplete looks up a failed task in taskDict just
    // like a finished one.
    taskDict[id] = entry;

    internal::UrlParts parts;
    if (internal::parseHttpUrl(task->requestURL, &parts)) session->url = parts.url;
    if (parts.url.empty()) {
        Completion failure;
        failure.result = CURLE_UNSUPPORTED_PROTOCOL;
        failure.errorText = "Downloader: only http and https URLs are loaded: " + task->requestURL;
        postFailure(id, failure);
        return id;
    }

    if (isFile) {
        std::string error;
        // Also creates the containing folder. It has to run first, since the partial and record
        // paths are derived from destination.
        if (!resolveStoragePath(writableFolder, task->storagePath, &session->destination, &error)) {
            Completion failure;
            failure.fileError = true;
            failure.errorText = error;
            postFailure(id, failure);
            return id;
        }
        session->keepResume = !hints.tempFileNameSuffix.empty();
        session->partialPath = partialPathFor(session->destination, hints.tempFileNameSuffix);
        session->recordPath = recordPathFor(session->destination, hints.tempFileNameSuffix);

        ResumeRecord record;
        struct stat info;
        // lstat with S_ISREG turns down a link in the place of the partial file. A file shorter
        // than the record lacks recorded bytes, so the transfer then starts from zero.
        if (session->keepResume && readRecord(session->recordPath, &record) &&
            record.url == task->requestURL && record.size > 0 &&
            ::lstat(session->partialPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<int64_t>(info.st_size) >= record.size) {
            const std::string validator = rangeValidator(record.etag, record.lastModified);
            // The validator was read from disk and goes into a request header, hence the check.
            // Without a validator there is no way to ask whether the server's file is still the
            // same.
            if (!validator.empty() && internal::isCleanHeaderText(validator)) {
                session->resumed = true;
                session->resumeOffset = record.size;
                session->ifRange = validator;
                session->recordEtag = record.etag;
                session->recordLastModified = record.lastModified;
            }
        }
    }

    // Past the limit the id waits until onComplete frees a slot and calls advance.
    if (runningCount < limit()) {
        launch(id);
    } else {
        waiting.push_back(id);
    }
    return id;
}

void DownloaderLinuxImpl::Core::launch(uint64_t id) {
    auto found = taskDict.find(id);
    if (found == taskDict.end()) return;
    found->second.running = true;
    ++runningCount;
    // Made at the first launch, so a downloader that has launched no task has no thread.
    if (!worker) worker.reset(new TransferWorker());
    worker->add(found->second.session);
}

void DownloaderLinuxImpl::Core::advance() {
    while (!destroyed && runningCount < limit() && !waiting.empty()) {
        const uint64_t id = waiting.front();
        waiting.pop_front();
        launch(id);
    }
}

// Sends an early failure down the same path as a worker's completion, so that reporting and
// removal from taskDict stay in one place.
void DownloaderLinuxImpl::Core::postFailure(uint64_t id, const Completion& completion) {
    std::weak_ptr<Core> core = self;
    internal::postToMainThread([core, id, completion] {
        if (auto alive = core.lock()) alive->onComplete(id, completion);
    });
}

void DownloaderLinuxImpl::Core::onData(uint64_t id, std::vector<unsigned char>& chunk, int64_t expected) {
    if (destroyed || !outer) return;
    auto found = taskDict.find(id);
    if (found == taskDict.end()) return;
    // This copy, and that of the task below, stay valid if the callback destroys the downloader
    // and so clears taskDict.
    std::shared_ptr<DownloadTaskWrapper> wrapper = found->second.wrapper;
    // Reserves at the first chunk to save repeated growth. An unknown length of -1 comes through
    // min unchanged and is ignored by reserve.
    if (wrapper->totalBytesReceived() == 0)
        wrapper->reserve(std::min(expected, found->second.session->maxDataBytes));
    wrapper->addData(chunk);
    if (!outer->onTaskProgress) return;
    // Weak, so that a callback that keeps the function does not hold on to the bytes; once the
    // wrapper is gone the function returns 0.
    std::weak_ptr<DownloadTaskWrapper> weak = wrapper;
    TransferDataToBuffer transfer = [weak](void* buffer, int64_t length) -> int64_t {
        auto held = weak.lock();
        return held ? held->transferDataToBuffer(buffer, length) : 0;
    };
    std::shared_ptr<const DownloadTask> task = wrapper->get();
    outer->onTaskProgress(*task, wrapper->bytesReceived(), wrapper->totalBytesReceived(), expected, transfer);
}

void DownloaderLinuxImpl::Core::onFileProgress(uint64_t id, int64_t step, int64_t total, int64_t expected) {
    if (destroyed || !outer || !outer->onTaskProgress) return;
    auto found = taskDict.find(id);
    if (found == taskDict.end()) return;
    // File bytes are already on disk, so the function given to the callback hands over nothing.
    TransferDataToBuffer nothing = [](void*, int64_t) -> int64_t { return 0; };
    std::shared_ptr<const DownloadTask> task = found->second.session->task;
    outer->onTaskProgress(*task, step, total, expected, nothing);
}

void DownloaderLinuxImpl::Core::reportFinish(const DownloadTask& task, int code, int internalCode,
                                             const std::string& text, std::vector<unsigned char>& data) {
    if (destroyed || !outer || !outer->onTaskFinish) return;
    outer->onTaskFinish(task, code, internalCode, text, data);
}

void DownloaderLinuxImpl::Core::onComplete(uint64_t id, const Completion& completion) {
    if (destroyed) return;
    auto found = taskDict.find(id);
    if (found == taskDict.end()) return;
    // A copy, since the callback below may clear taskDict; its shared_ptrs keep the session and
    // the wrapper alive until this method ends.
    const Entry entry = found->second;
    SessionTask& session = *entry.session;
    std::shared_ptr<const DownloadTask> task = session.task;

    // Partial data of a failed file task is kept only while the resume record
    // still describes it; `stale` says the server refused that record.
    auto dropPartial = [&session](bool stale) {
        if (session.partialPath.empty()) return;
        // The file stays if this transfer did not open it, or if it went on from the recorded
        // bytes. Resumed at 1000 and broken off at 1500, the record still says 1000, and the next
        // attempt cuts the file back to that.
        if (!stale && (!session.touchedPartial || (session.resumed && !session.restarted))) return;
        ::unlink(session.partialPath.c_str());
        if (session.resumed) ::unlink(session.recordPath.c_str());
    };

    std::vector<unsigned char> none;
    // The order of the tests matters: a stop from inside onData also shows up as a libcurl error,
    // so the specific flags are looked at before the result.
    if (completion.tooLarge) {
        dropPartial(true);
        reportFinish(*task, Downloader::ERROR_IMPL_INTERNAL, static_cast<int>(completion.result),
                     completion.errorText, none);
    } else if (completion.fileError) {
        dropPartial(false);
        std::string text = completion.errorText;
        if (completion.fileErrno != 0) {
            text = "Downloader: cannot write " + session.partialPath + ": " +
                   std::strerror(completion.fileErrno);
        }
        reportFinish(*task, Downloader::ERROR_FILE_OP_FAILED, completion.fileErrno, text, none);
    } else if (completion.rangeMismatch) {
        dropPartial(true);
        reportFinish(*task, Downloader::ERROR_IMPL_INTERNAL, 0,
                     "Downloader: the server resumed " + session.url + " at another offset", none);
    } else if (completion.result != CURLE_OK) {
        dropPartial(false);
        reportFinish(*task, Downloader::ERROR_IMPL_INTERNAL, static_cast<int>(completion.result),
                     completion.errorText, none);
    } else if (completion.status >= 400) {
        // 416 means that the requested range cannot be served, so for a resumed task both the
        // partial file and its record go.
        dropPartial(session.resumed && completion.status == 416);
        // snprintf cuts the message at 511 characters when the URL is long.
        char text[512];
        std::snprintf(text, sizeof text, "Downloader: Failed to download %s with status code (%d)",
                      session.url.c_str(), static_cast<int>(completion.status));
        reportFinish(*task, Downloader::ERROR_IMPL_INTERNAL, 0, text, none);
    } else if (session.isFile) {
        // The previous file stays until the new one replaces it in one step.
        if (std::rename(session.partialPath.c_str(), session.destination.c_str()) == 0) {
            if (session.keepResume) ::unlink(session.recordPath.c_str());
            reportFinish(*task, Downloader::ERROR_NO_ERROR, 0, std::string(), none);
        } else {
            // Saved at once, because unlink may change errno.
            const int error = errno;
            ::unlink(session.partialPath.c_str());
            if (session.keepResume) ::unlink(session.recordPath.c_str());
            reportFinish(*task, Downloader::ERROR_FILE_OP_FAILED, error,
                         "Downloader: cannot move the download to " + session.destination + ": " +
                             std::strerror(error),
                         none);
        }
    } else {
        // The held bytes move out whole: the body never exists twice.
        std::vector<unsigned char> data = entry.wrapper->takeAll();
        reportFinish(*task, Downloader::ERROR_NO_ERROR, 0, std::string(), data);
    }

    // The owner's callback may have destroyed the downloader.
    if (destroyed) return;
    // The slot is given back after the callback. A task created inside the callback while the
    // limit is reached therefore waits, and the advance below picks it up.
    taskDict.erase(id);
    if (entry.running && runningCount > 0) --runningCount;
    advance();
}

// Stops the transfers and saves what can be resumed. destroyed and outer are set before the join
// so that a posted closure arriving later makes no call on the owner. The call blocks until the
// worker thread has ended; a second call returns at once.
void DownloaderLinuxImpl::Core::destroy() {
    if (destroyed) return;
    destroyed = true;
    outer = nullptr;
    if (worker) worker->stopAndJoin();

    // The worker is gone: what it left in each task can be read safely.
    for (auto& item : taskDict) {
        const Entry& entry = item.second;
        SessionTask& session = *entry.session;
        // Waiting tasks, data tasks and transfers that did not open their partial file have
        // nothing new to save; an older partial file and its record stay as they are.
        if (!entry.running || !session.isFile || !session.touchedPartial) continue;
        std::string etag = session.etag;
        std::string lastModified = session.lastModified;
        // By answering 206 to If-Range the server confirmed the recorded validators, so they hold
        // for the longer file too.
        if (etag.empty() && lastModified.empty() && session.resumed && session.status == 206) {
            etag = session.recordEtag;
            lastModified = session.recordLastModified;
        }
        // Bytes are worth keeping if they were written without error, belong to the file itself
        // and come with a validator that a later range request can use.
        const bool resumable = session.keepResume && !session.fileError && !session.discard &&
                               !session.rangeMismatch && session.onDisk > 0 &&
                               !rangeValidator(etag, lastModified).empty();
        bool kept = false;
        if (resumable && makeFolders(parentOf(session.recordPath))) {
            ResumeRecord record;
            record.url = session.url;
            record.size = session.onDisk;
            record.etag = etag;
            record.lastModified = lastModified;
            kept = writeRecord(session.recordPath, record);
        }
        // Without a record nothing could continue the partial file, so both are removed.
        if (!kept) {
            ::unlink(session.partialPath.c_str());
            if (session.keepResume) ::unlink(session.recordPath.c_str());
        }
    }
    taskDict.clear();
    waiting.clear();
    runningCount = 0;
    worker.reset();
}

// ---- the back end's face -----------------------------------------------------

DownloaderLinuxImpl::DownloaderLinuxImpl(Downloader* outer, const DownloaderHints& hints)
    : _core(std::make_shared<Core>()) {
    _core->outer = outer;
    _core->hints = hints;
    // Set after make_shared because the weak reference needs the owning shared_ptr to exist. The
    // sessions and posted closures take their reference from here.
    _core->self = _core;
}

DownloaderLinuxImpl::~DownloaderLinuxImpl() {
    // Does nothing if doDestroy has already been called. A closure in the middle of a callback
    // holds its own reference, so Core outlives this object until that closure returns.
    doDestroy();
}

const DownloaderHints& DownloaderLinuxImpl::getHints() const {
    return _core->hints;
}

void DownloaderLinuxImpl::setWritableFolder(const std::string& folder) {
    // create reads the folder when a file task is made, so a change affects later tasks. A path
    // that is not absolute makes those tasks fail.
    _core->writableFolder = folder;
}

uint64_t DownloaderLinuxImpl::createDataTask(const std::shared_ptr<const DownloadTask>& task) {
    return _core->create(task, false);
}

uint64_t DownloaderLinuxImpl::createFileTask(const std::shared_ptr<const DownloadTask>& task) {
    return _core->create(task, true);
}

void DownloaderLinuxImpl::doDestroy() {
    _core->destroy();
}

// "/d/a.bin" with ".tmp" gives "/d/a.bin.tmp", and with an empty suffix "/d/a.bin.part". The
// partial file shares the destination's folder, which lets the final rename replace the file in
// one step.
std::string DownloaderLinuxImpl::partialPathFor(const std::string& destination, const std::string& suffix) {
    // Without a suffix the partial data still needs a name of its own, so the
    // previous file is never written over.
    return destination + (suffix.empty() ? std::string(".part") : suffix);
}

// Builds on the partial path, so "/d/a.bin" with ".tmp" gives "/d/a.bin.tmp.resume". create and
// later runs must use the same suffix to find the record again.
std::string DownloaderLinuxImpl::recordPathFor(const std::string& destination, const std::string& suffix) {
    return partialPathFor(destination, suffix) + ".resume";
}

} // namespace network
} // namespace engine
