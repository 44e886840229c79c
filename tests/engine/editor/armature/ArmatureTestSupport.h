#pragma once

// Shared by the armature data tests: loads text straight through one decoder
// under a file name, and gives back everything the tests loaded when they end
// (the data manager and the reader are process-wide).

#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace editor {
namespace armaturetest {

enum class Format { Xml, Json, Binary };

// What a test loaded, and ways to look at it.
class ArmatureRecords {
public:
    // Everything loaded so far is unloaded and every path forgotten.
    void forgetAll() {
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        std::vector<std::string> files = DataReaderHelper::getConfigFileList();
        files.insert(files.end(), _decoded.begin(), _decoded.end());
        for (const std::string& file : files) {
            manager->removeArmatureFileInfo(file);
        }
        _decoded.clear();
        manager->init();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs one decoder on the text, filing the records under name.
    DataLoadContext decode(Format format, const std::string& text, const std::string& name = "test/data") {
        DataLoadContext context;
        context.filename = name;
        const size_t slash = name.find_last_of('/');
        context.baseFilePath = slash == std::string::npos ? "" : name.substr(0, slash + 1);
        _decoded.push_back(name);
        switch (format) {
        case Format::Xml:
            DataReaderHelper::addDataFromXml(text, &context);
            break;
        case Format::Json:
            DataReaderHelper::addDataFromJson(text, &context);
            break;
        case Format::Binary:
            DataReaderHelper::addDataFromBinary(text.data(), text.size(), &context);
            break;
        }
        return context;
    }

    ArmatureDataManager* manager() const { return ArmatureDataManager::getInstance(); }
    ArmatureData* armature(const std::string& name) const { return manager()->getArmatureData(name); }
    AnimationData* animation(const std::string& name) const { return manager()->getAnimationData(name); }
    TextureData* texture(const std::string& name) const { return manager()->getTextureData(name); }

    // The frames of one bone of one movement of an animation; null when absent.
    MovementBoneData* movementBone(const std::string& animationName, const std::string& movement,
                                   const std::string& bone) const {
        AnimationData* data = animation(animationName);
        MovementData* mov = data ? data->getMovement(movement) : nullptr;
        return mov ? mov->getMovementBoneData(bone) : nullptr;
    }

private:
    std::vector<std::string> _decoded;
};

class ArmatureDataTest : public ::testing::Test, public ArmatureRecords {
protected:
    void TearDown() override { forgetAll(); }
};

} // namespace armaturetest
} // namespace editor
