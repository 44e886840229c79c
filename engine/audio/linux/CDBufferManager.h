#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class CDSoundEngine;

// Path resolution for the audio back end.
class CDUtilities {
public:
    // An absolute path unchanged; otherwise the file of that relative path in
    // the resource folder when it exists there, else the path unchanged. A
    // relative path that climbs out of that folder is not looked up.
    static std::string fullPathFromRelativePath(const std::string& path);
};

// Maps effect file paths to the sound engine's buffer ids, loading on first
// use and handing freed ids out again, the last freed first.
class CDBufferManager : public Ref {
public:
    // The engine is not retained: it outlives the manager.
    explicit CDBufferManager(CDSoundEngine* soundEngine);

    // The id of the loaded buffer for the path; with create, loads it into a
    // new id first. -1 when it is not loaded (or fails to load; a failed file
    // is not remembered and its id goes back to the free list).
    int bufferForFile(const std::string& filePath, bool create);
    // Unloads the file's buffer and frees its id; nothing for an unknown path.
    void releaseBufferForFile(const std::string& filePath);

private:
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    CDSoundEngine* _soundEngine;
    int _nextBufferId = 0;
};

// One file to load into one buffer id.
class CDBufferLoadRequest : public Ref {
public:
    CDBufferLoadRequest(int soundId, const std::string& filePath);
    const std::string& filePath() const { return _filePath; }
    int soundId() const { return _soundId; }

private:
    std::string _filePath;
    int _soundId;
};

// Loads a list of requests in order on a worker thread, advancing the
// engine's progress, then has "kCDN_AsynchLoadComplete" posted on the engine
// thread. Holds the requests and the engine until it is released.
class CDAsynchBufferLoader : public Ref {
public:
    CDAsynchBufferLoader(const Vector<CDBufferLoadRequest*>& loadRequests, CDSoundEngine* soundEngine);
    ~CDAsynchBufferLoader() override;

    // The worker's job.
    void main();

private:
    Vector<CDBufferLoadRequest*> _loadRequests;
    CDSoundEngine* _soundEngine;
};

} // namespace engine
