// Reads arbitrary bytes as a timeline through the timeline action cache: a
// scene file when the first byte is even, JSON text when it is odd. The
// action that comes out runs 60 frames on a tree of tagged nodes, sprites
// and bones (one with a nested timeline under its tag), jumping and
// stepping. Damaged input must give no action or a playable one, never a
// read outside the bytes or a walk that does not end.

#include "engine/editor/ComExtensionData.h"
#include "engine/editor/timeline/SkeletonNode.h"
#include "engine/editor/timeline/TimelineActionCache.h"
#include "engine/scene/Sprite.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace editor::timeline;

engine::Node* tagged(engine::Node* node, int actionTag) {
    editor::ComExtensionData* data = editor::ComExtensionData::create();
    data->setActionTag(actionTag);
    node->addComponent(data);
    return node;
}

// Nodes carrying the action tags 0 to 7 (and the writer's usual small
// numbers), among them sprites, bones of a skeleton and a node with a
// nested timeline running under its tag.
engine::Node* tree() {
    engine::Node* root = tagged(engine::Node::create(), 0);
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setRackShown(true);
    root->addChild(tagged(skeleton, 1));
    BoneNode* bone = BoneNode::create();
    skeleton->addChild(tagged(bone, 2));
    bone->addChild(tagged(engine::Sprite::create(), 3));
    root->addChild(tagged(engine::Sprite::create(), 4));
    engine::Node* nested = tagged(engine::Node::create(), 5);
    nested->setTag(5);
    root->addChild(nested);
    ActionTimeline* inner = ActionTimeline::create();
    inner->setDuration(30);
    Timeline* track = Timeline::create();
    track->setActionTag(6);
    track->addFrame(PositionFrame::create());
    inner->addTimeline(track);
    nested->addChild(tagged(engine::Node::create(), 6));
    nested->runAction(inner);
    inner->pauseAtFrame(0);
    root->addChild(tagged(engine::Node::create(), 7));
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    TimelineActionCache* cache = TimelineActionCache::getInstance();
    ActionTimeline* action = nullptr;
    if (data[0] % 2 == 0) {
        engine::Data bytes;
        bytes.copy(data + 1, ssize_t(size - 1));
        action = cache->createActionWithFlatBuffersFile(bytes, "fuzz.esb");
        cache->removeAction("fuzz.esb");
    } else {
        action = cache->createAction("fuzz.json", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        cache->removeAction("fuzz.json");
    }
    engine::Node* root = tree();
    if (action) {
        // Speeds and durations come from the input: run at a known one.
        action->setTimeSpeed(1.0f);
        root->runAction(action);
        action->playFromFrame(0);
        for (int frame = 0; frame < 60; ++frame) {
            action->step(1.0f / 60.0f);
            if (frame == 20) {
                action->pauseAtFrame(frame % 7);
                action->resume();
            }
            if (frame == 40) {
                action->playFrameRange(3, 9, true);
            }
        }
    }
    fuzzsupport::drawAndRelease(root);
    return 0;
}
