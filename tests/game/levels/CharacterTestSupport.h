#pragma once

// The character tests' world: a headless view running a scene whose
// scheduler the tests step with a fixed delta, and one small skeleton that
// the tests write under each character's file names.
//
// The written skeleton: bones "root", "body" (0, 20) and "face" (0, 40 on
// body); slots "body" (a 40 x 60 box), "expressions" on the face (seven faces,
// "thinking" in the setup pose) and "eyelids" (empty). Every animation the
// characters play, each 1 s long unless said: the blinks show the lids from
// 0.5 s and key "eyelids" only; "cheer" (0.5 s) fires the event "shout" with
// 4 at 0.25 s; "strike" lasts 0.5 s.

#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/runtime/AnimationState.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonData.h"
#include "game/levels/characters/SkeletonCharacter.h"
#include "tests/game/shell/AppTestSupport.h"

#include <string>
#include <vector>

namespace charactertest {

inline std::string skeletonJson() {
    std::string animations;
    auto add = [&animations](const std::string& name, const std::string& body) {
        if (!animations.empty()) animations += ",\n";
        animations += "    \"" + name + "\": {" + body + "}";
    };
    const std::string turn = R"("bones": {"body": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 10}]}})";
    for (const char* name : {"idle_breathing", "eating_candy", "jump", "run_cycle4", "running2", "run_cycle_e4",
                             "idle_waiting_thinking", "dab6", "wave", "tap", "slice", "up_down_1",
                             "fast_flapping_1"}) {
        add(name, turn);
    }
    for (const char* name : {"blinking_angry_quill", "blinking_pugg_quill", "blinking_happy_quill",
                             "blinking_surprised_quill", "blinking_ecstatic_quill", "blinking_thinking_max"}) {
        add(name, R"("slots": {"eyelids": {"attachment": [{"time": 0, "value": null}, {"time": 0.5, "value": "lids"},
                     {"time": 1, "value": null}]}})");
    }
    add("cheer", R"("bones": {"body": {"rotate": [{"time": 0, "value": 0}, {"time": 0.5, "value": 10}]}},
                    "events": [{"time": 0.25, "event": "shout", "int": 4}])");
    add("strike", R"("bones": {"root": {"scale": [{"time": 0, "value": [0, 1]}, {"time": 0.5, "value": [1, 1]}]}})");

    std::string faces;
    for (const char* face : {"angry", "pugg", "happy", "surprised", "ecstatic", "thinking", "quill_final_happy1"}) {
        if (!faces.empty()) faces += ", ";
        faces += std::string("\"") + face + R"(": {"type": "region", "path": "px", "width": 20, "height": 10})";
    }
    return R"({
  "version": 1,
  "bones": [
    {"name": "root"},
    {"name": "body", "parent": "root", "x": 0, "y": 20},
    {"name": "face", "parent": "body", "x": 0, "y": 40}
  ],
  "slots": [
    {"name": "body", "bone": "body", "attachment": "body"},
    {"name": "expressions", "bone": "face", "attachment": "thinking"},
    {"name": "eyelids", "bone": "face"}
  ],
  "skins": {
    "default": {
      "body": {"body": {"type": "region", "path": "px", "width": 40, "height": 60}},
      "expressions": {)" + faces + R"(},
      "eyelids": {"lids": {"type": "region", "path": "px", "width": 20, "height": 4}}
    }
  },
  "events": {"shout": 0},
  "animations": {
)" + animations + R"(
  }
}
)";
}

inline const char* skeletonAtlas() {
    return R"(skeleton-atlas 1
page px.png
  size 4 4
  filter 1 1
  wrap 1 1
region px
  at 0 0
  size 4 4
)";
}

// The skeleton written at "<folder><name>/<name>.json" and ".atlas", with
// its white page beside them.
class CharacterTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* base : {"Game-Assets/image/zorvanta/yquill/yquill", "bat/bat", "gesture/gesture",
                                 "lightning/lightning"}) {
            const std::string path = base;
            const std::string folder = path.substr(0, path.rfind('/'));
            writeResource(path + ".json", skeletonJson());
            writeResource(path + ".atlas", skeletonAtlas());
            writePicture(folder + "/px.png", 4, 4, engine::Color4B(255, 255, 255, 255));
        }
    }

    // Holds a character until the test ends, then cuts it from its skeleton:
    // a loaded character and its node hold each other until then.
    template <class T> T* owned(T* character) {
        if (character) {
            character->retain();
            _owned.push_back(character);
        }
        return character;
    }

    void releaseOwned() {
        for (SkeletonCharacter* character : _owned) {
            character->releaseSkeletonListeners();
            character->release();
        }
        _owned.clear();
    }


    void TearDown() override {
        releaseOwned();
        ShellViewTest::TearDown();
    }

    // Starts a view of the profile (pad unless said).
    void start(const char* profile = "pad") { startView(profile); }

    // `count` scheduler ticks of 1/60 s.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) step(1.0f / 60);
    }

    // The name of the animation on the track of a skeleton, or "".
    static std::string onTrack(const skeleton::SkeletonAnimation* node, int track) {
        if (!node || !node->getState()) return "";
        const auto& tracks = node->getState()->tracks;
        if (track < 0 || static_cast<size_t>(track) >= tracks.size() || !tracks[static_cast<size_t>(track)]) return "";
        return tracks[static_cast<size_t>(track)]->animation->name;
    }

    // The attachment a slot shows, or "".
    static std::string shown(const skeleton::SkeletonAnimation* node, const char* slot) {
        const skSkeleton* skeleton = node->getSkeleton();
        const int index = skSkeletonData_findSlotIndex(skeleton->data, slot);
        if (index < 0) return "";
        const skAttachment* attachment = skeleton->slots[static_cast<size_t>(index)]->attachment;
        return attachment ? attachment->name : "";
    }

private:
    std::vector<SkeletonCharacter*> _owned;
};

} // namespace charactertest
