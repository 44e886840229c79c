#pragma once

#include "engine/network/Downloader.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace network {

// Received chunks of one data task that the owner has not taken yet, kept
// end to end in one buffer so that the finished body is handed over without
// a second copy.
class DownloadTaskWrapper {
public:
    explicit DownloadTaskWrapper(const std::shared_ptr<const DownloadTask>& task) : _task(task) {}

    const std::shared_ptr<const DownloadTask>& get() const { return _task; }

    // Makes room for a body of the expected length at once.
    void reserve(int64_t bytes);
    void addData(const std::vector<unsigned char>& chunk);

    // Copies whole chunks, oldest first, while they fit in the buffer; a
    // chunk is never split. Returns the number of bytes copied.
    int64_t transferDataToBuffer(void* buffer, int64_t length);
    // Hands over every byte still held and holds nothing afterwards.
    std::vector<unsigned char> takeAll();

    int64_t bytesReceived() const { return _bytesReceived; }
    int64_t totalBytesReceived() const { return _totalBytesReceived; }

private:
    std::shared_ptr<const DownloadTask> _task;
    std::vector<unsigned char> _held;
    std::deque<size_t> _chunkSizes;
    int64_t _bytesReceived = 0;
    int64_t _totalBytesReceived = 0;
};

// The Linux back end of the downloader: transfers run with libcurl on one
// background thread; every report reaches the owner on the engine thread.
class DownloaderLinuxImpl {
public:
    struct SessionTask;
    struct Core;

    DownloaderLinuxImpl(Downloader* outer, const DownloaderHints& hints);
    ~DownloaderLinuxImpl();

    const DownloaderHints& getHints() const;
    void setWritableFolder(const std::string& folder);

    // Start (or queue, past the task limit) a task; returns its identifier.
    uint64_t createDataTask(const std::shared_ptr<const DownloadTask>& task);
    uint64_t createFileTask(const std::shared_ptr<const DownloadTask>& task);

    // Stops every transfer and silences the owner's callbacks. A file task in
    // flight keeps its partial file and gets a resume record beside it when
    // the server gave a validator. Safe to call twice.
    void doDestroy();

    // Where the partial data and the resume record of a file task live.
    static std::string partialPathFor(const std::string& destination, const std::string& suffix);
    static std::string recordPathFor(const std::string& destination, const std::string& suffix);

private:
    std::shared_ptr<Core> _core;
};

} // namespace network
} // namespace engine
