/*
 * Hands out integer buffer ids for effect files and fills them through CDSoundEngine, either one
 * file at a time through CDBufferManager or as a list on a worker thread through
 * CDAsynchBufferLoader. The manager keeps a map from loaded paths to ids and a stack of freed ids,
 * so the engine's buffer table, which the ids index, is reused before it has to grow. The loader
 * works on ids its requests already carry and does not touch the manager's map.
 */
#include "engine/audio/linux/CDBufferManager.h"

#include "engine/audio/linux/CDAudioTypes.h"
#include "engine/audio/linux/CDSoundEngine.h"
#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/FileUtils.h"

#include <filesystem>

namespace engine {

namespace {

// Whether a relative path climbs out of the folder it is relative to.
bool climbsOut(const std::string& path) {
    // Normalising first lets inner steps cancel out: "a/../b.wav" becomes "b.wav" and passes,
    // while "a/../../b.wav" becomes "../b.wav" and is caught by its first component.
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    return !normal.empty() && *normal.begin() == "..";
}

} // namespace

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    if (climbsOut(path)) return path;
    const std::string candidate = FileUtils::getResourceRootPath() + path;
    // With an error_code the check answers false for a path it cannot examine instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(candidate, error) ? candidate : path;
}

// ---------------------------------------------------------------------------

CDBufferManager::CDBufferManager(CDSoundEngine* soundEngine) : _soundEngine(soundEngine) {
    _loadedBuffers.reserve(64);
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create) {
    // The key is the path exactly as given, so two spellings of one file get two ids.
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) return found->second;
    if (!create) return -1;
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    _freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath) {
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) return;
    _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(filePath);
    _freedBuffers.push_back(soundId);
}

// ---------------------------------------------------------------------------

CDBufferLoadRequest::CDBufferLoadRequest(int soundId, const std::string& filePath)
    : _filePath(filePath), _soundId(soundId) {}

CDAsynchBufferLoader::CDAsynchBufferLoader(const Vector<CDBufferLoadRequest*>& loadRequests,
                                           CDSoundEngine* soundEngine)
    : _loadRequests(loadRequests), _soundEngine(soundEngine) {
    _soundEngine->retain();
}

CDAsynchBufferLoader::~CDAsynchBufferLoader() {
    _soundEngine->release();
}

void CDAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    // Four requests give steps of 0.25; an empty list avoids the division by zero and goes
    // straight to 1.
    const float step = _loadRequests.empty() ? 0.0f : 1.0f / static_cast<float>(_loadRequests.size());
    for (CDBufferLoadRequest* request : _loadRequests) {
        // The result is not looked at: a file that fails to load still advances the progress, and
        // the rest are loaded.
        _soundEngine->loadBuffer(request->soundId(), request->filePath());
        _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
    }
    // Repeated float additions can end slightly off 1, so the final value is set outright.
    _soundEngine->setAsynchLoadProgress(1.0f);
    if (!performInEngineThread(
            []() { __NotificationCenter::getInstance()->postNotification(kCDN_AsynchLoadComplete, nullptr); }))
        engine::log("Audio: no engine thread to announce the end of an effect load on");
}

} // namespace engine
