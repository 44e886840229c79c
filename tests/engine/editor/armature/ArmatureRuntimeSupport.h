/*
 * Small functions build records from the inside out: displays go into bones, key frames into
 * tracks and tracks into movements, and a Rig gathers the lot. build() files a Rig's records under
 * its name and creates an armature from that name, after which step() advances it and an EventLog
 * can note what it reports. The records are autoreleased and a Rig holds bare pointers, so a Rig
 * is registered in the test that made it. Sprite frames go to the shared cache through addFrame(),
 * and TearDown() takes them out again.
 */
#pragma once

// Armatures on the off-screen context, built from records made here: bones
// with their displays, movements with their key frames, registered with the
// data manager under a name and given back when the test ends. Time runs on
// fixed steps of one frame (1/60 s).

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/Bone.h"
#include "engine/editor/armature/DisplayManager.h"
#include "engine/editor/armature/Skin.h"
#include "engine/editor/armature/Tween.h"
#include "engine/foundation/Value.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/editor/armature/ArmatureTestSupport.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace editor {
namespace armaturetest {

constexpr float kFrame = 1.0f / 60.0f;
// Pi / 180: turns degrees into the radians in which skews are given.
constexpr float kDegree = 0.017453292f;

// The pool owns the creation reference, so the caller does not release the result. A record has to
// reach an owner, such as its parent record, before the pool is cleared.
template <class T> T* made() {
    auto* record = new T();
    record->autorelease();
    return record;
}

inline SpriteDisplayData* spriteDisplay(const std::string& name, float x = 0.0f, float y = 0.0f) {
    auto* display = made<SpriteDisplayData>();
    display->displayName = name;
    display->skinData.x = x;
    display->skinData.y = y;
    return display;
}

inline DisplayData* armatureDisplay(const std::string& name) {
    auto* display = made<ArmatureDisplayData>();
    display->displayName = name;
    return display;
}

inline DisplayData* particleDisplay(const std::string& name) {
    auto* display = made<ParticleDisplayData>();
    display->displayName = name;
    return display;
}

inline BoneData* boneRecord(const std::string& name, const std::string& parent, float x = 0.0f, float y = 0.0f,
                            std::initializer_list<DisplayData*> displays = {}) {
    auto* bone = made<BoneData>();
    bone->name = name;
    bone->parentName = parent;
    bone->x = x;
    bone->y = y;
    for (DisplayData* display : displays) {
        bone->addDisplayData(display);
    }
    return bone;
}

// Duration and tweening keep FrameData's defaults, one frame and on. displayIndex picks from the
// displays in the order boneRecord got them.
inline FrameData* keyFrame(int index, float x, float y = 0.0f, int displayIndex = 0) {
    auto* frame = made<FrameData>();
    frame->frameIndex = index;
    frame->x = x;
    frame->y = y;
    frame->displayIndex = displayIndex;
    return frame;
}

inline MovementBoneData* track(const std::string& bone, std::initializer_list<FrameData*> frames) {
    auto* data = made<MovementBoneData>();
    data->name = bone;
    for (FrameData* frame : frames) {
        data->addFrameData(frame);
    }
    return data;
}

// Tests that key the end of a movement pass one frame more than the last key's index, such as 61
// for a key at 60.
inline MovementData* movementRecord(const std::string& name, int duration, int durationTo, bool loop,
                                    std::initializer_list<MovementBoneData*> tracks) {
    auto* movement = made<MovementData>();
    movement->name = name;
    movement->duration = duration;
    movement->durationTo = durationTo;
    movement->loop = loop;
    for (MovementBoneData* data : tracks) {
        movement->addMovementBoneData(data);
    }
    return movement;
}

// An armature's bones and movements, registered under its name.
struct Rig {
    // Serves both records as key; registering a second Rig of this name replaces the first one's
    // records.
    std::string name;
    std::vector<BoneData*> bones;
    std::vector<MovementData*> movements;
    // At 0.3 a bone's rest pose is added to its key frames; at 0.2 it is not.
    float version = 0.3f;

    void registerWith(ArmatureDataManager* manager) const {
        auto* armature = made<ArmatureData>();
        armature->name = name;
        armature->dataVersion = version;
        for (BoneData* bone : bones) {
            armature->addBoneData(bone);
        }
        auto* animation = made<AnimationData>();
        animation->name = name;
        for (MovementData* movement : movements) {
            animation->addMovement(movement);
        }
        manager->addArmatureData(name, armature);
        manager->addAnimationData(name, animation);
    }
};

// Movement and frame events as text, in delivery order.
struct EventLog {
    std::vector<std::string> lines;

    void listen(ArmatureAnimation* animation) {
        // The callbacks hold a pointer to this log, so it must stay in place as long as the
        // animation can report.
        animation->setMovementEventCallFunc([this](Armature*, MovementEventType type, const std::string& id) {
            // Indexed by the enum's value: the order has to follow MovementEventType, and a new
            // type needs an entry here.
            static const char* const names[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
            lines.push_back(std::string(names[type]) + " " + id);
        });
        animation->setFrameEventCallFunc([this](Bone* bone, const std::string& event, int, int) {
            lines.push_back(bone->getName() + ":" + event);
        });
    }
};

class ArmatureRuntimeTest : public engine::rendertest::NodeRenderFixture, public ArmatureRecords {
protected:
    void TearDown() override {
        if (!_frames.empty()) {
            engine::ValueMap dictionary;
            // Removal looks frames up by name in a dictionary of the shape addFrame() used, so the
            // remembered entries are wrapped the same way.
            dictionary["frames"] = engine::Value(_frames);
            engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromDictionary(dictionary);
        }
        forgetAll();
        NodeRenderFixture::TearDown();
    }

    Armature* build(const Rig& rig) {
        rig.registerWith(manager());
        return Armature::create(rig.name);
    }

    static void step(Armature* armature, int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) {
            armature->update(dt);
        }
    }

    // A sprite frame of size x size pixels of one colour, filed under name.
    void addFrame(const std::string& name, const engine::Color4B& color, int size = 8, bool premultiplied = false) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < size * size; ++i) {
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
        engine::Image image;
        // A failed ASSERT leaves this function only; the calling test runs on.
        ASSERT_TRUE(image.initWithRawData(pixels.data(), ssize_t(pixels.size()), size, size, 8, premultiplied));
        auto* texture = new engine::Texture2D();
        ASSERT_TRUE(texture->initWithImage(&image));
        // Nearest-texel sampling keeps the edges unblended, so a pixel read back has a pure
        // colour.
        texture->setAliasTexParameters();
        engine::ValueMap entry;
        const std::string s = std::to_string(size);
        entry["frame"] = engine::Value("{{0,0},{" + s + "," + s + "}}");
        entry["offset"] = engine::Value("{0,0}");
        entry["sourceSize"] = engine::Value("{" + s + "," + s + "}");
        engine::ValueMap frames;
        frames[name] = engine::Value(entry);
        engine::ValueMap metadata;
        metadata["format"] = engine::Value(1);
        engine::ValueMap dictionary;
        dictionary["frames"] = engine::Value(frames);
        dictionary["metadata"] = engine::Value(metadata);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(dictionary, texture);
        // The sprite frames in the cache hold the texture from here on, so this comes after they
        // are added.
        texture->release();
        _frames[name] = engine::Value(entry);
    }

private:
    engine::ValueMap _frames;
};

} // namespace armaturetest
} // namespace editor
