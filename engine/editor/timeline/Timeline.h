#pragma once

// One key-frame track: the key frames of one property of the nodes that
// carry one action tag, in ascending frame order. A jump (binary search)
// repositions it; a step walks forward and also enters the passed key frames
// that ask for it (events). Neither allocates.
// Depends on the key frames.

#include "engine/editor/timeline/Frame.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

namespace engine {
class Node;
}

namespace editor {
namespace timeline {

class ActionTimeline;

class Timeline : public engine::Ref {
public:
    static Timeline* create();
    ~Timeline() override;

    virtual void jumpToFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);

    virtual const engine::Vector<Frame*>& getFrames() const { return _frames; }
    // Appends the frame; one whose index is below the last one's goes in
    // after the frames with an index not above its own, so that the frames
    // stay in frame order and the forward walk of a step always ends.
    virtual void addFrame(Frame* frame);
    // Inserts at index (kept within 0..count by the caller) when that keeps
    // the frame order; otherwise the frame goes where addFrame puts it.
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual void setNode(engine::Node* node);
    virtual engine::Node* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    virtual Timeline* clone();

    // The span state, for callers that inspect a track.
    Frame* getCurrentKeyFrame() const { return _currentKeyFrame; }
    unsigned int getCurrentKeyFrameIndex() const { return _currentKeyFrameIndex; }
    unsigned int getFromIndex() const { return _fromIndex; }
    unsigned int getToIndex() const { return _toIndex; }
    unsigned int getBetweenDuration() const { return _betweenDuration; }

protected:
    Timeline() = default;

    virtual void apply(unsigned int frameIndex);
    virtual void seekKeyFrame(unsigned int frameIndex);
    virtual void advanceKeyFrame(unsigned int frameIndex);

    engine::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr;
    unsigned int _currentKeyFrameIndex = 0;
    unsigned int _fromIndex = 0;
    unsigned int _toIndex = 0;
    unsigned int _betweenDuration = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr;
    engine::Node* _node = nullptr;
};

} // namespace timeline
} // namespace editor
