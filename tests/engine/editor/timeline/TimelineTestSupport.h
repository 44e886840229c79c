#pragma once

// Shared by the timeline tests: tracks and actions built in memory, and a
// node tree whose nodes carry action tags in their extension data.

#include "engine/editor/ComExtensionData.h"
#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/editor/timeline/Frame.h"
#include "engine/editor/timeline/Timeline.h"
#include "engine/scene/Node.h"

#include "tests/engine/editor/EditorTestSupport.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace editor {
namespace timeline {
namespace testing_timeline {

// A node carrying that action tag in its extension data.
inline engine::Node* taggedNode(int actionTag, engine::Node* node = nullptr) {
    if (!node) {
        node = engine::Node::create();
    }
    ComExtensionData* data = ComExtensionData::create();
    data->setActionTag(actionTag);
    node->addComponent(data);
    return node;
}

// A position track of that tag with key frames at the indexes; the frame at
// index i sits at (i, 0), so the node's x reads the applied frame.
inline Timeline* positionTrack(int actionTag, std::initializer_list<unsigned> indexes) {
    Timeline* track = Timeline::create();
    track->setActionTag(actionTag);
    for (unsigned index : indexes) {
        PositionFrame* frame = PositionFrame::create();
        frame->setFrameIndex(index);
        frame->setPosition(engine::Vec2(float(index), 0.0f));
        track->addFrame(frame);
    }
    return track;
}

// Records what a frame saw: each entry and apply, with its arguments.
class RecordingFrame : public Frame {
public:
    static RecordingFrame* create(unsigned index, std::vector<std::string>* log, bool enterWhenPassed = false) {
        auto* frame = new RecordingFrame();
        frame->autorelease();
        frame->setFrameIndex(index);
        frame->_log = log;
        frame->_enterWhenPassed = enterWhenPassed;
        return frame;
    }
    void onEnter(Frame* next, int current) override {
        _log->push_back("enter " + std::to_string(_frameIndex) + " next " +
                        std::to_string(next ? next->getFrameIndex() : 999) + " at " + std::to_string(current));
    }
    Frame* clone() override { return create(_frameIndex, _log, _enterWhenPassed); }

protected:
    void onApply(float percent) override {
        char text[64];
        std::snprintf(text, sizeof text, "apply %u %.3f", _frameIndex, double(percent));
        _log->push_back(text);
    }

    std::vector<std::string>* _log = nullptr;
};

} // namespace testing_timeline
} // namespace timeline
} // namespace editor
