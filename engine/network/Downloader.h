#pragma once

#include "engine/network/TransferLimits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace network {

class DownloaderLinuxImpl;

// Settings of a downloader, copied when it is made.
struct DownloaderHints {
    // How many tasks transfer at once; later tasks wait their turn in order.
    uint32_t countOfMaxProcessingTasks = 6;
    // Seconds without progress before a transfer fails; 0 keeps the default.
    uint32_t timeoutInSeconds = 45;
    // Appended to a file task's storage path to name its partial file, which
    // is kept with a small resume record beside it when the downloader is
    // destroyed mid-transfer. Empty: partial downloads are not kept.
    std::string tempFileNameSuffix = ".tmp";
    // The speed floor and the overall deadline of each transfer; a zero
    // deadline is timeoutInSeconds times TransferLimits::kDeadlineFactor.
    TransferLimits transferLimits;
    // Largest body a data task holds; past it the task fails.
    int64_t maxDataBytes = int64_t(128) * 1024 * 1024;
    // Largest file a file task writes, and never more than the free space of
    // the destination's file system; past it the task fails and its partial
    // file is removed.
    int64_t maxFileBytes = int64_t(1) << 30;
};

// One download. Read-only once started.
class DownloadTask {
public:
    DownloadTask() = default;
    DownloadTask(const std::string& url, const std::string& path) : requestURL(url), storagePath(path) {}

    std::string requestURL;
    // Empty for a download into memory. Otherwise a path inside the
    // downloader's writable folder, absolute or relative to it.
    std::string storagePath;
};

// Copies held bytes into the buffer (whole chunks only) and returns how many.
typedef std::function<int64_t(void* buffer, int64_t length)> TransferDataToBuffer;

// Runs downloads in the background and reports on the engine thread.
class Downloader {
public:
    enum ErrorCode {
        ERROR_NO_ERROR = 0,
        ERROR_FILE_OP_FAILED = -2,
        ERROR_IMPL_INTERNAL = -3,
    };

    explicit Downloader(const DownloaderHints& hints = DownloaderHints());
    // Stops every transfer; file tasks in flight keep their partial file and
    // resume record, and no callback runs afterwards.
    ~Downloader();

    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // The folder that file tasks' storage paths must stay inside. Until one
    // is set, the file utilities' writable folder is used.
    void setWritableFolder(const std::string& folder);
    std::string getWritableFolder() const;

    std::shared_ptr<const DownloadTask> createDownloadDataTask(const std::string& srcUrl);
    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& srcUrl,
                                                               const std::string& storagePath);

    // Data tasks: bytes held now, bytes received in all, bytes expected (-1
    // when unknown) and a function that hands held bytes over. File tasks:
    // bytes written in this step, bytes on disk in all, bytes expected, and a
    // function that hands over nothing.
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected, TransferDataToBuffer& transferDataToBuffer)>
        onTaskProgress;

    // Once per task. errorCode is one of ErrorCode; data holds a data task's
    // bytes. A task past its size limit fails with ERROR_IMPL_INTERNAL and
    // the transport's "file too large" code; one past its speed floor or
    // deadline with ERROR_IMPL_INTERNAL and the transport's time-out code.
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                       const std::string& errorStr, std::vector<unsigned char>& data)>
        onTaskFinish;

private:
    std::string _writableFolder;
    std::unique_ptr<DownloaderLinuxImpl> _impl;
};

} // namespace network
} // namespace engine
