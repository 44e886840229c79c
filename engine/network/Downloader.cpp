/*
 * Wraps each download in a shared, read-only task, passes it to the curl implementation and
 * returns that same object to the caller.
 */
#include "engine/network/Downloader.h"

#include "engine/network/curl/DownloaderLinuxImpl.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace network {

Downloader::Downloader(const DownloaderHints& hints) : _impl(new DownloaderLinuxImpl(this, hints)) {}

Downloader::~Downloader() {
    // Runs before any member is destroyed, so the callbacks still exist while the transfers are
    // stopped.
    _impl->doDestroy();
}

void Downloader::setWritableFolder(const std::string& folder) {
    _writableFolder = folder;
}

std::string Downloader::getWritableFolder() const {
    if (!_writableFolder.empty()) return _writableFolder;
    FileUtils* files = FileUtils::getInstance();
    return files ? files->getWritablePath() : std::string();
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadDataTask(const std::string& srcUrl) {
    auto task = std::make_shared<const DownloadTask>(srcUrl, std::string());
    _impl->createDataTask(task);
    return task;
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& srcUrl,
                                                                       const std::string& storagePath) {
    auto task = std::make_shared<const DownloadTask>(srcUrl, storagePath);
    // The folder is resolved anew for each file task, so a change by setWritableFolder reaches the
    // implementation with the next one.
    _impl->setWritableFolder(getWritableFolder());
    _impl->createFileTask(task);
    return task;
}

} // namespace network
} // namespace engine
