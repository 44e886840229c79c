#pragma once

// The process-wide registry of armature data: every armature, animation and
// texture record a data file produced, by name, and what each data file
// brought in, so that one call unloads it again. Loading goes through the
// data reader, whose decoders call back in here; the two are built together.
// Depends on: the records, the data reader, the sprite-frame cache.

#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/foundation/Map.h"
#include "engine/foundation/Ref.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class SpriteFrame;
}

namespace editor {

// What one configuration (data) file added; a name added twice is listed twice.
struct RelativeData {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

class ArmatureDataManager : public engine::Ref {
public:
    // Null only when the manager cannot be made.
    static ArmatureDataManager* getInstance();

    ~ArmatureDataManager() override;

    // Releases every record and empties the three maps.
    virtual bool init();
    // Unloads every record and sprite sheet the file brought in, and lets the
    // data reader load the file again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id) const;
    void addAnimationData(const std::string& id, AnimationData* animationData,
                          const std::string& configFilePath = "");
    AnimationData* getAnimationData(const std::string& id) const;
    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");
    TextureData* getTextureData(const std::string& id) const;

    // Turns sprite-sheet loading on (for good) and loads the file unless it
    // was loaded before.
    void addArmatureFileInfo(const std::string& configFilePath);
    // The caller has already put the data file's folder in front of both paths.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");
    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    void addRelativeData(const std::string& configFilePath);
    // Created empty when missing.
    RelativeData* getRelativeData(const std::string& configFilePath);

    const engine::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const engine::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const engine::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

private:
    ArmatureDataManager() = default;

    engine::Map<std::string, ArmatureData*> _armatureDatas;
    engine::Map<std::string, AnimationData*> _animationDatas;
    engine::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    std::unordered_map<std::string, RelativeData> _relativeDatas;
};

// Keeps the frames of the sprite sheets armature data lists alive, once per
// sheet, until the data is unloaded, even after the cache drops them.
class ArmatureSpriteFrameRegistry {
public:
    static ArmatureSpriteFrameRegistry* getInstance();

    // Loads the sheet into the sprite-frame cache, then retains its frames.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    // Drops the sheet from the cache, then releases its frames.
    void removeSpriteFrameFromFile(const std::string& plistPath);

    // Once per plist: a sheet already held, or one without a frame list, retains nothing.
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

    // The frames held for a plist (null entries for names the cache lacked);
    // null when none are held.
    const std::vector<engine::SpriteFrame*>* getRetainedFrames(const std::string& plistPath) const;

private:
    std::map<std::string, std::vector<engine::SpriteFrame*>> _spriteFrames;
};

} // namespace editor
