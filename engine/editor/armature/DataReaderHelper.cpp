/*
 * Turns one armature file into records held by the data manager, and supplies the steps its
 * decoders have in common. A path is checked against the list of loaded paths, read under the file
 * lock, and passed with a stack-built context to the decoder its suffix selects. The decoder calls
 * back here to index and unwrap key frames, then gives each finished record away through handOver.
 * Sprite sheets go through addSpriteSheets, which loads them at once or queues them when the
 * context carries a request.
 */
#include "engine/editor/armature/DataReaderHelper.h"

#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <limits>
#include <new>

namespace editor {

namespace {

// Half a turn in radians, so skews have to be converted before they are unwrapped.
constexpr double kPi = 3.141592653589793;

// Built on the first getInstance call and cleared by the destructor, after which the next call
// builds a new reader.
DataReaderHelper* g_instance = nullptr;
// Paths exactly as callers spelled them; two spellings of one file count as two entries and load
// twice.
std::vector<std::string> g_configFileList;
// No operation changes it; kept as the one place the decoders read it from.
const float g_positionReadScale = 1.0f;

// One unwrapping step of a skew pair: the earlier value moves a turn towards
// the later one when they lie more than half a turn apart.
float unwrapped(float earlier, float later) {
    // With 3.0 before -3.0 the difference is -6.0, so the earlier value becomes about -3.283 and
    // lies 0.283 from the later one. At most one turn is moved per call.
    const double difference = double(later) - double(earlier);
    if (difference < -kPi || difference > kPi) {
        return float(difference < 0 ? double(earlier) - 2.0 * kPi : double(earlier) + 2.0 * kPi);
    }
    return earlier;
}

// The member pointer lets one body serve all three record types. Taking the insertion lock depends
// on the context, so a direct load adds its records without it.
template <class Record> void fileRecord(Record* record, DataLoadContext* context,
                                        void (ArmatureDataManager::*add)(const std::string&, Record*,
                                                                         const std::string&)) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (context->asyncRequest) {
        std::lock_guard<std::mutex> lock(*DataReaderHelper::insertionLock());
        (manager->*add)(record->name, record, context->filename);
    } else {
        (manager->*add)(record->name, record, context->filename);
    }
    // Comes after the add, because the name is passed by reference from inside the record.
    record->release();
}

} // namespace

DataReaderHelper* DataReaderHelper::getInstance() {
    if (!g_instance) {
        g_instance = new (std::nothrow) DataReaderHelper();
    }
    return g_instance;
}

float DataReaderHelper::getPositionReadScale() {
    return g_positionReadScale;
}

std::mutex* DataReaderHelper::insertionLock() {
    return &getInstance()->_addDataMutex;
}

DataReaderHelper::~DataReaderHelper() {
    {
        // Setting the flag under the mutex keeps a waiting thread from missing it between its test
        // and its wait.
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_one();
    if (_loadingThread) {
        // The join has to precede the delete: destroying a thread that is still joinable
        // terminates the program.
        _loadingThread->join();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

void DataReaderHelper::removeConfigFile(const std::string& configFile) {
    // One erase is enough, since addDataFromFile does not store a path that is already listed.
    auto found = std::find(g_configFileList.begin(), g_configFileList.end(), configFile);
    if (found != g_configFileList.end()) {
        g_configFileList.erase(found);
    }
}

const std::vector<std::string>& DataReaderHelper::getConfigFileList() {
    return g_configFileList;
}

void DataReaderHelper::addDataFromFile(const std::string& filePath) {
    if (std::find(g_configFileList.begin(), g_configFileList.end(), filePath) != g_configFileList.end()) {
        return;
    }
    // Remembered even when the file turns out missing or of no known kind.
    g_configFileList.push_back(filePath);

    // "a/b/hero.json" gives "a/b/", and a bare "hero.json" gives an empty base path.
    const size_t slash = filePath.find_last_of('/');
    const std::string basePath = slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string extension = files->getFileExtension(filePath);
    const std::string fullPath = files->fullPathForFilename(filePath);
    const bool binary = extension == ".esb";

    std::string contents;
    {
        DataReaderHelper* self = getInstance();
        // Stays unlocked when there is no reader. Otherwise it is held to the end of this block,
        // so decoding runs outside the file lock.
        std::unique_lock<std::mutex> lock;
        if (self) {
            lock = std::unique_lock<std::mutex>(self->_getFileMutex);
        }
        if (!fullPath.empty()) {
            if (binary) {
                engine::ResizableBufferAdapter<std::string> buffer(&contents);
                // A failed read may leave part of the data behind, so it is cleared and treated as
                // empty below.
                if (files->getContents(fullPath, &buffer) != engine::FileUtils::Status::OK) {
                    contents.clear();
                }
            } else {
                contents = files->getStringFromFile(fullPath);
            }
        }
    }

    // asyncRequest stays null here, so loads started by this method add records and sheets
    // directly.
    DataLoadContext context;
    context.filename = filePath;
    context.baseFilePath = basePath;

    if (extension == ".xml") {
        addDataFromXml(contents, &context);
    } else if (extension == ".json" || extension == ".exportjson") {
        addDataFromJson(contents, &context);
    } else if (binary) {
        if (contents.empty()) {
            engine::log("armature data \"%s\": missing or empty; nothing loaded", filePath.c_str());
            return;
        }
        addDataFromBinary(contents.data(), contents.size(), &context);
    }
}

int DataReaderHelper::clampedInt(double frames) {
    // Written as a negated comparison so that NaN, which fails every comparison, also lands in
    // this branch. Range is tested before the cast because converting an out-of-range double to
    // int is undefined; 3e9 returns 2147483647.
    if (!(frames > double(std::numeric_limits<int>::min()))) {
        return frames != frames ? 0 : std::numeric_limits<int>::min();
    }
    if (frames >= double(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return int(frames);
}

void DataReaderHelper::addFrameAtRunningIndex(MovementBoneData* movementBoneData, FrameData* frameData) {
    // The index is taken before the duration grows: durations 5 and 3 give indexes 0 and 5 and
    // leave a total of 8.
    frameData->frameIndex = clampedInt(movementBoneData->duration);
    movementBoneData->duration += float(frameData->duration);
    movementBoneData->addFrameData(frameData);
}

void DataReaderHelper::unwrapRotations(MovementBoneData* movementBoneData) {
    // Walked over a copy: the list holds its own references throughout.
    const engine::Vector<FrameData*> frames(movementBoneData->frameList);
    // Going backwards compares each frame with a neighbour that is already settled. Skews 3.0,
    // -3.0, 3.0 become 3.0, 3.283, 3.0, and the last frame is never changed.
    for (ssize_t j = frames.size() - 1; j > 0; --j) {
        FrameData* earlier = frames.at(j - 1);
        const FrameData* later = frames.at(j);
        earlier->skewX = unwrapped(earlier->skewX, later->skewX);
        earlier->skewY = unwrapped(earlier->skewY, later->skewY);
    }
}

// Call it once all frames are in, when the duration is the full total: frames at 0 and 5 with a
// duration of 8 gain a copy at 8. The duration itself does not grow.
void DataReaderHelper::appendClosingFrame(MovementBoneData* movementBoneData) {
    if (movementBoneData->frameList.empty()) {
        return;
    }
    auto* closing = new FrameData();
    closing->copy(movementBoneData->frameList.back());
    closing->frameIndex = clampedInt(movementBoneData->duration);
    movementBoneData->addFrameData(closing);
    closing->release();
}

bool DataReaderHelper::mayLoadSpriteSheets(const DataLoadContext* context) {
    if (context->asyncRequest) {
        return context->asyncRequest->autoLoadSpriteFile;
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    return manager && manager->isAutoLoadSpriteFile();
}

const std::string& DataReaderHelper::baseFilePathOf(const DataLoadContext* context) {
    return context->asyncRequest ? context->asyncRequest->baseFilePath : context->baseFilePath;
}

std::string DataReaderHelper::particlePath(const char* plist, const DataLoadContext* context) {
    std::string path = baseFilePathOf(context) + plist;
    if (engine::FileUtils::leavesResourceRoot(path)) {
        engine::log("armature data \"%s\": particle list \"%s\" leaves the resource folders; not used",
                    context->filename.c_str(), plist);
        path.clear();
    }
    return path;
}

void DataReaderHelper::addSpriteSheets(const std::vector<const char*>& entries, DataLoadContext* context,
                                       bool checkFiles) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const char* entry : entries) {
        // The JSON decoder passes null for an entry that is not a string, so everything after such
        // an entry is dropped too.
        if (!entry) {
            break;
        }
        // "hero0.plist" and "hero0.png" both reduce to "hero0", from which the two file names are
        // rebuilt.
        std::string stripped(entry);
        // An entry without a '.' names the sheet without its suffix already.
        const size_t dot = stripped.find_last_of('.');
        if (dot != std::string::npos) {
            stripped.erase(dot);
        }
        if (context->asyncRequest) {
            // Queued without the base folder, so whoever empties the queue has to join it.
            context->configFileQueue.push(stripped);
            continue;
        }
        const std::string plist = context->baseFilePath + stripped + ".plist";
        const std::string image = context->baseFilePath + stripped + ".png";
        if (engine::FileUtils::leavesResourceRoot(plist)) {
            engine::log("armature data \"%s\": sprite sheet \"%s\" leaves the resource folders; skipped",
                        context->filename.c_str(), entry);
            continue;
        }
        if (checkFiles) {
            if (!files->isFileExist(plist) || !files->isFileExist(image)) {
                continue;
            }
            const engine::ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
            if (dict.find("particleLifespan") != dict.end()) {
                continue;
            }
        }
        ArmatureDataManager::getInstance()->addSpriteFrameFromFile(plist, image, context->filename);
    }
}

// The caller gives up its reference here and must not use the record afterwards.
void DataReaderHelper::handOver(ArmatureData* armatureData, DataLoadContext* context) {
    fileRecord(armatureData, context, &ArmatureDataManager::addArmatureData);
}

void DataReaderHelper::handOver(AnimationData* animationData, DataLoadContext* context) {
    fileRecord(animationData, context, &ArmatureDataManager::addAnimationData);
}

void DataReaderHelper::handOver(TextureData* textureData, DataLoadContext* context) {
    fileRecord(textureData, context, &ArmatureDataManager::addTextureData);
}

} // namespace editor
