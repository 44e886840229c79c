#pragma once

// Loads armature data files: picks the decoder by the file's suffix (".xml",
// ".json" / ".exportjson", ".esb" for the older binary tree), reads the file
// once per path until it is forgotten, and lets the decoder hand every record
// to the data manager. Also the key-frame post-processing and the sprite-sheet
// list the decoders share. Files are outside input: every decoder checks
// types, counts and sizes before it reads or allocates.
// Depends on: the records and the data manager (built together with it).

#include "engine/foundation/Ref.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace editor {

class AnimationData;
class ArmatureData;
class FrameData;
class TextureData;
class MovementBoneData;

// A background load. Nothing in the engine issues one yet; the decoders
// honour it where the data says whose folder and settings apply.
struct DataAsyncRequest {
    std::string baseFilePath;
    bool autoLoadSpriteFile = false;
};

// Built on the stack for one load and passed to the decoder.
struct DataLoadContext {
    const DataAsyncRequest* asyncRequest = nullptr;
    // Sheet paths collected instead of loaded when the load is asynchronous.
    std::queue<std::string> configFileQueue;
    float contentScale = 1.0f;
    // The path as the caller gave it: the records are filed under it.
    std::string filename;
    // filename up to and including its last '/'.
    std::string baseFilePath;
    float toolVersion = 0.0f;
    float dataVersion = 0.1f;
};

class DataReaderHelper : public engine::Ref {
public:
    // Null only when the reader cannot be made.
    static DataReaderHelper* getInstance();
    // Factor applied to the positions the decoders read.
    static float getPositionReadScale();

    // Loads the file unless it is among the loaded ones (callers call
    // getInstance first: the read is made under its file lock).
    static void addDataFromFile(const std::string& filePath);
    // Forgets the first entry equal to configFile, so that it loads again.
    static void removeConfigFile(const std::string& configFile);
    static const std::vector<std::string>& getConfigFileList();

    static void addDataFromXml(const std::string& content, DataLoadContext* context);
    static void addDataFromJson(const std::string& content, DataLoadContext* context);
    static void addDataFromBinary(const char* bytes, size_t size, DataLoadContext* context);

    // Key-frame post-processing shared by the decoders.
    // Appends the frame at the bone's running duration and adds its own.
    static void addFrameAtRunningIndex(MovementBoneData* movementBoneData, FrameData* frameData);
    // Moves each frame's skews by a turn towards the next frame's when they
    // lie more than half a turn apart, walking from the last pair back.
    static void unwrapRotations(MovementBoneData* movementBoneData);
    // A copy of the last frame at the bone's duration (none without frames).
    static void appendClosingFrame(MovementBoneData* movementBoneData);

    // The sprite-sheet list: entries relative to the data file, a null entry
    // ends it. checkFiles also skips entries whose sheet or image is missing
    // and particle definitions.
    static void addSpriteSheets(const std::vector<const char*>& entries, DataLoadContext* context,
                                bool checkFiles);
    // A count or colour held inside int's range (NaN reads 0).
    static int clampedInt(double frames);

    // A particle display's list under the data file's folder; "" (with a log
    // line) when the entry would lead out of the resource folders.
    static std::string particlePath(const char* plist, const DataLoadContext* context);

    // Whether the load may load the sprite sheets its file lists.
    static bool mayLoadSpriteSheets(const DataLoadContext* context);
    // The data file's folder for the load (the request's, when there is one).
    static const std::string& baseFilePathOf(const DataLoadContext* context);

    // Hand a decoded record to the manager under the load's file name and
    // drop the decoder's reference (under the insertion lock for a background load).
    static void handOver(ArmatureData* armatureData, DataLoadContext* context);
    static void handOver(AnimationData* animationData, DataLoadContext* context);
    static void handOver(TextureData* textureData, DataLoadContext* context);

    // Held by a background load while it adds a record to the manager.
    static std::mutex* insertionLock();

    ~DataReaderHelper() override;

private:
    DataReaderHelper() = default;

    // The background worker: never started, joined on shutdown if one exists.
    std::thread* _loadingThread = nullptr;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    bool _needQuit = false;
    // Held while a file's contents are read.
    std::mutex _getFileMutex;
    // Held while an asynchronous load adds a record to the manager.
    std::mutex _addDataMutex;
};

} // namespace editor
