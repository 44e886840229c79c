/*
 * Keeps one track's key frames in frame order and drives the key frame whose span holds the
 * playing position. Jumps and steps both end in apply, which turns the span state (current key
 * frame, start index, length) into a fraction; they differ in how they find the span. A jump
 * searches from scratch, while a step walks on from the _toIndex that the last move left. Both
 * rely on ascending frame indices, an order that addFrame and insertFrame keep when a key frame
 * goes in.
 */
#include "engine/editor/timeline/Timeline.h"

#include "engine/foundation/CreateAutoreleased.h"

#include <new>

namespace editor {
namespace timeline {

Timeline* Timeline::create() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) Timeline(), [](Timeline*) { return true; });
}

Timeline::~Timeline() = default;

namespace {

// The position a frame of that index takes to keep the frames in frame
// order: after every frame whose index is not above its own.
ssize_t orderedPosition(const engine::Vector<Frame*>& frames, unsigned int frameIndex) {
    ssize_t at = frames.size();
    // Searching from the back makes loading in order cheap, with one comparison per key frame.
    // With indices 0, 10, 10, 20 a new 10 gets position 3, behind its equals.
    while (at > 0 && frames.at(at - 1)->getFrameIndex() > frameIndex) {
        --at;
    }
    return at;
}

} // namespace

void Timeline::addFrame(Frame* frame) {
    if (!frame) {
        return;
    }
    const ssize_t at = orderedPosition(_frames, frame->getFrameIndex());
    if (at == _frames.size()) {
        _frames.pushBack(frame);
    } else {
        _frames.insert(at, frame);
    }
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (!frame) {
        return;
    }
    const unsigned int frameIndex = frame->getFrameIndex();
    // The range test comes first, so the neighbours are read only at valid positions. With 0, 10,
    // 20, a key frame of 15 fits at position 2; asked for at position 1, it fails 15 <= 10 and
    // addFrame puts it at 2.
    const bool fits = index >= 0 && index <= _frames.size() &&
                      (index == 0 || _frames.at(index - 1)->getFrameIndex() <= frameIndex) &&
                      (index == _frames.size() || frameIndex <= _frames.at(index)->getFrameIndex());
    if (!fits) {
        addFrame(frame);
        return;
    }
    _frames.insert(index, frame);
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame) {
    if (!frame) {
        return;
    }
    // Held while it leaves the list, so that its track can still be cleared.
    frame->retain();
    // A bare pointer: once cleared, it makes apply do nothing until a seek or a step sets it
    // again.
    if (_currentKeyFrame == frame) {
        _currentKeyFrame = nullptr;
    }
    _frames.eraseObject(frame);
    frame->setTimeline(nullptr);
    frame->release();
}

void Timeline::setNode(engine::Node* node) {
    _node = node;
    for (Frame* frame : _frames) {
        frame->setNode(node);
    }
}

// Copies the tag and the key frames but not the node, the action or the span state, so the copy
// starts unplayed.
Timeline* Timeline::clone() {
    Timeline* timeline = create();
    if (!timeline) {
        return nullptr;
    }
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames) {
        if (Frame* copy = frame->clone()) {
            timeline->addFrame(copy);
        }
    }
    return timeline;
}

void Timeline::jumpToFrame(int frameIndex) {
    // The seek reads the first and the last key frame without a check of its own.
    if (_frames.empty()) {
        return;
    }
    seekKeyFrame(unsigned(frameIndex));
    apply(unsigned(frameIndex));
}

void Timeline::stepToFrame(int frameIndex) {
    if (_frames.empty()) {
        return;
    }
    advanceKeyFrame(unsigned(frameIndex));
    apply(unsigned(frameIndex));
}

void Timeline::apply(unsigned int frameIndex) {
    if (!_currentKeyFrame) {
        return;
    }
    // A span of length zero, as at the last key frame, would divide by zero. In a span from 10 to
    // 20, frame 12 gives 2 / 10 = 0.2.
    const float percent =
        _betweenDuration == 0 ? 0.0f : float(frameIndex - _currentKeyFrameIndex) / float(_betweenDuration);
    _currentKeyFrame->apply(percent);
}

void Timeline::seekKeyFrame(unsigned int frameIndex) {
    const unsigned int n = unsigned(_frames.size());
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(n - 1);
    const unsigned int previous = _currentKeyFrameIndex;
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool mustEnter = false;
    if (frameIndex < first->getFrameIndex()) {
        mustEnter = previous >= first->getFrameIndex();
        _fromIndex = _toIndex = 0;
        from = to = first;
        _currentKeyFrameIndex = 0;
        _betweenDuration = first->getFrameIndex();
    } else if (frameIndex >= last->getFrameIndex()) {
        _fromIndex = n - 1;
        _toIndex = 0;
        from = to = last;
        _currentKeyFrameIndex = last->getFrameIndex();
        _betweenDuration = 0;
        mustEnter = last->isEnterWhenPassed();
    } else {
        // Here first <= frameIndex < last, so the span exists (n >= 2).
        int low = 0;
        int high = int(n) - 1;
        int found = 0;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const unsigned int at = _frames.at(mid)->getFrameIndex();
            // mid + 1 stays in range, because at the last position at > frameIndex already ends
            // the test. With 0, 10, 20, 30 and frame 25, mid 1 fails (25 is not below 20), low
            // becomes 2, and mid 2 holds 20 <= 25 < 30.
            if (at <= frameIndex && frameIndex < _frames.at(mid + 1)->getFrameIndex()) {
                found = mid;
                break;
            }
            if (at > frameIndex) {
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        _fromIndex = unsigned(found);
        _toIndex = n == 1 ? _fromIndex : _fromIndex + 1;
        from = _frames.at(_fromIndex);
        to = _frames.at(_toIndex);
        // Ahead of the first key frame, that one is already current, so the pointer test below
        // would miss the moment its index is reached.
        mustEnter = found == 0 && previous < from->getFrameIndex();
        _currentKeyFrameIndex = from->getFrameIndex();
        _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }
    if (mustEnter || _currentKeyFrame != from) {
        _currentKeyFrame = from;
        from->onEnter(to, int(frameIndex));
    }
}

void Timeline::advanceKeyFrame(unsigned int frameIndex) {
    // Still inside the current span: nothing is entered, and apply only needs the new position.
    if (_currentKeyFrameIndex <= frameIndex && frameIndex < _currentKeyFrameIndex + _betweenDuration) {
        return;
    }
    const unsigned int n = unsigned(_frames.size());
    Frame* first = _frames.at(0);
    Frame* last = _frames.at(n - 1);
    if (frameIndex < first->getFrameIndex()) {
        _currentKeyFrameIndex = 0;
        _betweenDuration = first->getFrameIndex();
        _currentKeyFrame = first;
        first->onEnter(first, int(frameIndex));
        return;
    }
    unsigned int target = frameIndex;
    if (frameIndex >= last->getFrameIndex()) {
        target = last->getFrameIndex();
        // Steps beyond the end do not enter the last key frame again.
        if (_currentKeyFrameIndex >= target) {
            return;
        }
    }
    Frame* from = nullptr;
    Frame* to = nullptr;
    // The frames are in frame order and target lies within them, so the walk
    // reaches its span before it has gone round twice (a step backwards
    // wraps past the last frame to the first).
    for (unsigned int guard = 0; guard <= 2 * n; ++guard) {
        // Each round moves on one span. With 0, 10, 20 and _toIndex 1, a step to 25 has target 20:
        // the first round passes 10 and enters it only if it asks for that, the second stops at
        // 20.
        _fromIndex = _toIndex;
        from = _frames.at(_fromIndex);
        _currentKeyFrameIndex = from->getFrameIndex();
        _toIndex = _fromIndex + 1 < n ? _fromIndex + 1 : 0;
        to = _frames.at(_toIndex);
        const unsigned int fromAt = from->getFrameIndex();
        if (target == fromAt || (fromAt < target && target < to->getFrameIndex())) {
            break;
        }
        if (from->isEnterWhenPassed()) {
            from->onEnter(to, int(fromAt));
        }
    }
    if (_fromIndex == n - 1) {
        to = from;
    }
    _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    _currentKeyFrame = from;
    from->onEnter(to, int(target));
}

} // namespace timeline
} // namespace editor
