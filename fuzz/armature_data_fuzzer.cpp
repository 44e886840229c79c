// Reads arbitrary bytes as armature data: the first byte chooses the form
// (XML, json or the binary tree), the rest goes through that decoder into the
// data manager, and then every movement's key frames are walked as the
// armature runtime would. Every armature that loaded is then built, plays
// its first movement and is updated for 60 frames, with a director on an
// off-screen context. The records are unloaded after each input.

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/foundation/AutoreleasePool.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

volatile float sink;

constexpr const char* kFile = "fuzz/armature";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    editor::ArmatureDataManager* manager = editor::ArmatureDataManager::getInstance();
    editor::DataLoadContext context;
    context.filename = kFile;
    context.baseFilePath = "fuzz/";
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        editor::DataReaderHelper::addDataFromXml(body, &context);
        break;
    case 1:
        editor::DataReaderHelper::addDataFromJson(body, &context);
        break;
    default:
        editor::DataReaderHelper::addDataFromBinary(body.data(), body.size(), &context);
        break;
    }

    float total = 0;
    for (const auto& animation : manager->getAnimationDatas()) {
        for (const std::string& name : animation.second->movementNames) {
            const editor::MovementData* movement = animation.second->getMovement(name);
            for (const auto& bone : movement->movementBoneDataMap) {
                const editor::MovementBoneData* frames = bone.second;
                for (int i = 0; i < int(frames->frameList.size()); ++i) {
                    const editor::FrameData* frame = frames->getFrameData(i);
                    total += frame->x + frame->skewX + float(frame->frameIndex) + float(frame->displayIndex);
                    for (int p = 0; p < frame->easingParamCount; ++p) {
                        total += frame->easingParams[p];
                    }
                }
            }
        }
    }
    for (const auto& texture : manager->getTextureDatas()) {
        for (const editor::ContourData* contour : texture.second->contourDataList) {
            total += float(contour->vertexList.size());
        }
    }
    sink = total;

    if (fuzzsupport::offscreenDirectorReady()) {
        std::vector<std::string> names;
        for (const auto& armature : manager->getArmatureDatas()) {
            names.push_back(armature.first);
        }
        for (const std::string& name : names) {
            editor::Armature* armature = editor::Armature::create(name);
            if (!armature) {
                continue;
            }
            editor::ArmatureAnimation* animation = armature->getAnimation();
            const editor::AnimationData* data = animation->getAnimationData();
            if (data && !data->movementNames.empty()) {
                animation->play(data->movementNames.front());
            }
            for (int frame = 0; frame < 60; ++frame) {
                armature->update(1.0f / 60.0f);
            }
        }
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    manager->removeArmatureFileInfo(kFile);
    return 0;
}
