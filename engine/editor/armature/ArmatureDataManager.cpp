/*
 * Files each record in two places: the object goes into one of three maps under its name, and the
 * name goes into a list kept for the configuration file that brought it in. Loading opens that
 * list and then runs the data reader. Unloading walks the list to find what to erase, drops the
 * file's sprite sheets and ends by making the reader forget the file. Sheets pass through a second
 * singleton, which takes its own reference on the frames it finds, so they can outlive their cache
 * entry.
 */
#include "engine/editor/armature/ArmatureDataManager.h"

#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <new>

namespace editor {

namespace {

// The maps are keyed by name alone, so a name that two files share is one entry, and unloading
// either file erases it.
template <class V> void eraseAll(engine::Map<std::string, V>& map, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        map.erase(name);
    }
}

} // namespace

// A failed init leaves the pointer null, so a later call tries again instead of handing out a
// half-made manager.
ArmatureDataManager* ArmatureDataManager::getInstance() {
    static ArmatureDataManager* instance = nullptr;
    if (!instance) {
        instance = new (std::nothrow) ArmatureDataManager();
        if (instance && !instance->init()) {
            delete instance;
            instance = nullptr;
        }
    }
    return instance;
}

ArmatureDataManager::~ArmatureDataManager() {
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    _relativeDatas.clear();
}

// The per-file lists are left as they are; only the destructor clears those too.
bool ArmatureDataManager::init() {
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

// An unknown path is harmless: getRelativeData makes an empty entry for it, the loops find nothing
// to do, and the entry is erased again below.
void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    RelativeData* data = getRelativeData(configFilePath);
    eraseAll(_armatureDatas, data->armatures);
    eraseAll(_animationDatas, data->animations);
    eraseAll(_textureDatas, data->textures);
    for (const std::string& plist : data->plistFiles) {
        ArmatureSpriteFrameRegistry::getInstance()->removeSpriteFrameFromFile(plist);
    }
    // This must follow the last use of data, which points into the erased entry.
    _relativeDatas.erase(configFilePath);
    DataReaderHelper::getInstance();
    DataReaderHelper::removeConfigFile(configFilePath);
}

// Listing the name is what lets removeArmatureFileInfo find the record later; a record put
// straight into the map would stay behind when its file is unloaded. The path must therefore be
// the same string that is later used for unloading.
void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    getRelativeData(configFilePath)->armatures.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) const {
    return _armatureDatas.at(id);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    getRelativeData(configFilePath)->animations.push_back(id);
    _animationDatas.insert(id, animationData);
}

AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) const {
    return _animationDatas.at(id);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    getRelativeData(configFilePath)->textures.push_back(id);
    _textureDatas.insert(id, textureData);
}

TextureData* ArmatureDataManager::getTextureData(const std::string& id) const {
    return _textureDatas.at(id);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    addRelativeData(configFilePath);
    // The flag is set before the reader runs, because decoders that call back during the load can
    // already ask for it.
    _autoLoadSpriteFile = true;
    DataReaderHelper::getInstance();
    DataReaderHelper::addDataFromFile(configFilePath);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    // The path is listed exactly as the registry receives it, since unloading looks the sheet up
    // by this string.
    getRelativeData(configFilePath)->plistFiles.push_back(plistPath);
    ArmatureSpriteFrameRegistry::getInstance()->addSpriteFrameFromFile(plistPath, imagePath);
}

// An existing entry is kept: emplace does nothing for a known path, so asking for a loaded file
// again does not lose its lists.
void ArmatureDataManager::addRelativeData(const std::string& configFilePath) {
    _relativeDatas.emplace(configFilePath, RelativeData());
}

// The pointer stays valid while other files are added, because an unordered_map does not move its
// elements when it grows. It ends when this file's entry is erased.
RelativeData* ArmatureDataManager::getRelativeData(const std::string& configFilePath) {
    return &_relativeDatas[configFilePath];
}

ArmatureSpriteFrameRegistry* ArmatureSpriteFrameRegistry::getInstance() {
    static ArmatureSpriteFrameRegistry* instance = new (std::nothrow) ArmatureSpriteFrameRegistry();
    return instance;
}

void ArmatureSpriteFrameRegistry::addSpriteFrameFromFile(const std::string& plistPath,
                                                         const std::string& imagePath) {
    // The cache has to be filled first: retainSpriteFrames looks the frames up there by name and
    // would otherwise store only nulls for a new sheet.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

// A plist has one hold however often it was added, so a single removal ends it.
void ArmatureSpriteFrameRegistry::removeSpriteFrameFromFile(const std::string& plistPath) {
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void ArmatureSpriteFrameRegistry::retainSpriteFrames(const std::string& plistPath) {
    if (_spriteFrames.count(plistPath) != 0) {
        return;
    }
    // The entry is made before the plist is read. A sheet without a frame list thus keeps an empty
    // entry: later calls return early without reading the file again, and getRetainedFrames gives
    // an empty list, not null.
    std::vector<engine::SpriteFrame*>& frames = _spriteFrames[plistPath];
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const engine::ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    auto found = dict.find("frames");
    if (found == dict.end() || found->second.getType() != engine::Value::Type::MAP) {
        engine::log("armature data: sprite sheet \"%s\" has no frame list; no frames kept", plistPath.c_str());
        return;
    }
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    for (const auto& entry : found->second.asValueMap()) {
        engine::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
        if (frame) {
            frame->retain();
        }
        // Nulls are stored as well, so the list has one entry for each name in the plist.
        frames.push_back(frame);
    }
}

void ArmatureSpriteFrameRegistry::releaseSpriteFrames(const std::string& plistPath) {
    auto found = _spriteFrames.find(plistPath);
    if (found == _spriteFrames.end()) {
        return;
    }
    for (engine::SpriteFrame* frame : found->second) {
        if (frame) {
            frame->release();
        }
    }
    _spriteFrames.erase(found);
}

// The result points into the map and must not be used after releaseSpriteFrames has run for this
// plist.
const std::vector<engine::SpriteFrame*>* ArmatureSpriteFrameRegistry::getRetainedFrames(
    const std::string& plistPath) const {
    auto found = _spriteFrames.find(plistPath);
    return found == _spriteFrames.end() ? nullptr : &found->second;
}

} // namespace editor
