/*
 * Reads the key frames of one widget from JSON or the binary tree, sorts them into lists by kind
 * and makes engine actions of them. Reading ends with the search for the target widget. The action
 * is built by rebuildAction, which needs that target, so setUnitTime has to come after reading, as
 * ActionObject::addNode does it. play then wraps the built spawn in a new sequence and runs it,
 * while applyTime uses neither and sets the widget's state for one moment straight from the
 * frames. The spawn, the play action and the target are each held by a reference that the
 * destructor gives back.
 */
#include "engine/editor/actions/ActionNode.h"

#include "engine/actions/ActionComposite.h"
#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/foundation/Utils.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UIHelper.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace editor {

namespace {

// Frames are handed to their lists, which keep them.
template <class Frame> Frame* newFrame(int index, int easingType, const std::vector<float>& parameters) {
    // The caller owns the new frame's first reference and releases it after addFrame, which leaves
    // the list's reference. When memory runs out the result is null and the callers leave that
    // frame out.
    Frame* frame = new (std::nothrow) Frame();
    if (frame) {
        frame->setFrameIndex(index);
        frame->setEasingType(easingType);
        frame->setEasingParameters(parameters);
    }
    return frame;
}

} // namespace

ActionNode::ActionNode() = default;

ActionNode::~ActionNode() {
    if (_playAction) {
        _playAction->release();
    }
    if (_spawnAction) {
        _spawnAction->release();
    }
    if (_target) {
        _target->release();
    }
}

void ActionNode::addFrame(ActionFrame* frame) {
    // The kind is an array index, so one out of range is dropped along with null frames. Frames
    // are appended without sorting. The code that takes front() as the first frame and back() as
    // the last, and applyTime's search, rely on frames arriving in rising index order.
    if (frame && frame->getFrameKind() >= 0 && frame->getFrameKind() < ActionFrame::KindCount) {
        _frameLists[frame->getFrameKind()].pushBack(frame);
    }
}

void ActionNode::setUnitTime(float seconds) {
    _unitTime = seconds;
    // Durations are fixed when the action is built, so a new unit time has no effect until a
    // rebuild. With a target, the rebuild also drops the play action, and play has to be called
    // again.
    rebuildAction();
}

void ActionNode::setTarget(engine::Ref* target) {
    // The new target is retained before the old one is released. If both are the same object, the
    // other order could destroy it in between.
    if (target) {
        target->retain();
    }
    if (_target) {
        _target->release();
    }
    _target = target;
}

engine::Node* ActionNode::getTargetNode() {
    return dynamic_cast<engine::Node*>(_target);
}

void ActionNode::bindToRoot(engine::Ref* root) {
    auto* widget = dynamic_cast<engine::ui::Widget*>(root);
    if (!widget) {
        return;
    }
    // When no widget has the tag, the target set earlier stays.
    if (engine::ui::Widget* found = engine::ui::Helper::seekWidgetByActionTag(widget, _actionTag)) {
        setTarget(found);
    }
}

void ActionNode::play() {
    // Without a target or a built spawn there is nothing to run, and the call does nothing.
    if (!_target || !_spawnAction) {
        return;
    }
    if (_playAction) {
        _playAction->release();
        _playAction = nullptr;
    }
    engine::Vector<engine::FiniteTimeAction*> actions;
    actions.pushBack(_spawnAction);
    _playAction = engine::Sequence::create(actions);
    if (_playAction) {
        // The node's own reference keeps the sequence alive for stop and isDone, whatever the
        // target does with it after running it.
        _playAction->retain();
    }
    runOnTarget();
}

void ActionNode::runOnTarget() {
    engine::Node* node = getTargetNode();
    if (node && _playAction) {
        node->runAction(_playAction);
    }
}

void ActionNode::stop() {
    engine::Node* node = getTargetNode();
    // The action is stopped by its pointer, so other actions running on the same widget go on. The
    // pointer is kept, and isDone still asks this action afterwards.
    if (node && _playAction) {
        node->stopAction(_playAction);
    }
}

bool ActionNode::isDone() {
    // A node that has not been played, or whose play action was dropped by a rebuild, counts as
    // done.
    return _playAction ? _playAction->isDone() : true;
}

// Compares only the front frame of each list. With move frames at 5 and 20 and fade frames at 0
// and 10 the result is 0, and getLastFrameIndex, which compares the back frames, gives 20.
int ActionNode::getFirstFrameIndex() const {
    int first = 99999;
    bool any = false;
    for (const auto& list : _frameLists) {
        if (!list.empty()) {
            any = true;
            first = std::min(first, list.front()->getFrameIndex());
        }
    }
    return any ? first : 0;
}

int ActionNode::getLastFrameIndex() const {
    int last = -1;
    bool any = false;
    for (const auto& list : _frameLists) {
        if (!list.empty()) {
            any = true;
            last = std::max(last, list.back()->getFrameIndex());
        }
    }
    return any ? last : 0;
}

engine::Spawn* ActionNode::rebuildAction() {
    // Without a target the function leaves before anything is released, so a null result here does
    // not mean that an earlier spawn is gone.
    if (!_target) {
        return nullptr;
    }
    engine::Vector<engine::FiniteTimeAction*> sequences;
    for (const auto& list : _frameLists) {
        if (list.empty()) {
            continue;
        }
        engine::Vector<engine::FiniteTimeAction*> steps;
        if (list.size() == 1) {
            // A lone frame has no earlier frame to measure a duration from, so it gets 0 seconds
            // and takes effect at once.
            if (engine::ActionInterval* action = list.front()->getAction(0.0f)) {
                steps.pushBack(action);
            }
        } else {
            // The first frame gives only its index: playback starts at once.
            for (ssize_t k = 1; k < list.size(); ++k) {
                // The index gap to the frame before, in seconds. Frames at 0, 5 and 15 with a unit
                // time of 0.1 give two steps, of 0.5 and 1.0 seconds.
                const float duration =
                    float(list.at(k)->getFrameIndex() - list.at(k - 1)->getFrameIndex()) * _unitTime;
                if (engine::ActionInterval* action = list.at(k)->getAction(duration)) {
                    steps.pushBack(action);
                }
            }
        }
        if (engine::Sequence* sequence = engine::Sequence::create(steps)) {
            sequences.pushBack(sequence);
        }
    }
    // The play action was made around the old spawn, so both go together. The lists above were
    // built first and do not depend on either.
    if (_playAction) {
        _playAction->release();
        _playAction = nullptr;
    }
    if (_spawnAction) {
        _spawnAction->release();
        _spawnAction = nullptr;
    }
    // The sequences run side by side, so a move and a fade of the same widget overlap in time.
    _spawnAction = engine::Spawn::create(sequences);
    if (_spawnAction) {
        _spawnAction->retain();
    }
    return _spawnAction;
}

void ActionNode::easeTowardFrame(float duration, float fraction, ActionFrame* previousFrame, ActionFrame* frame) {
    engine::ActionInterval* action = frame ? frame->getAction(duration, previousFrame) : nullptr;
    engine::Node* node = getTargetNode();
    if (!action || !node) {
        return;
    }
    // startWithTarget comes first because update works from the state recorded there. The fraction
    // is a share of the action from 0 to 1, not a time in seconds.
    action->startWithTarget(node);
    action->update(fraction);
}

// Each list is handled by itself, so a move can be halfway while a fade has not begun. A list
// whose last frame lies before time does not touch the widget.
bool ActionNode::applyTime(float time) {
    bool result = false;
    for (const auto& list : _frameLists) {
        if (list.empty()) {
            continue;
        }
        const auto timeOf = [&](ssize_t k) { return float(list.at(k)->getFrameIndex()) * _unitTime; };
        // An exact comparison is enough: a time that misses by rounding falls through to the
        // search below, which gives the first frame's state or one very close to it.
        if (timeOf(0) == time) {
            easeTowardFrame(1.0f, 1.0f, nullptr, list.at(0));
            result = true;
            continue;
        }
        for (ssize_t k = 0; k < list.size(); ++k) {
            const float t = timeOf(k);
            if (t > time) {
                // Before its first frame a list already shows that frame's state.
                if (k == 0) {
                    easeTowardFrame(1.0f, 1.0f, nullptr, list.at(0));
                    result = false;
                } else {
                    const float duration =
                        float(list.at(k)->getFrameIndex() - list.at(k - 1)->getFrameIndex()) * _unitTime;
                    // The widget is first put fully into the state of the earlier frame, then
                    // moved part of the way to the later one. With frames at 10 and 20, a unit
                    // time of 0.1 and time 1.3, the duration is 1.0 and the fraction is (1.3 -
                    // 1.0) / 1.0, or 0.3. The duration is above zero here, because an earlier
                    // frame at or after time would have ended the search.
                    easeTowardFrame(duration, 1.0f, nullptr, list.at(k - 1));
                    easeTowardFrame(duration, (time - timeOf(k - 1)) / duration, list.at(k - 1), list.at(k));
                    result = true;
                }
                break;
            }
            if (t == time) {
                easeTowardFrame(1.0f, 1.0f, nullptr, list.at(k));
                result = true;
                break;
            }
        }
    }
    return result;
}

void ActionNode::initWithDictionary(const rapidjson::Value& dictionary, engine::Ref* root) {
    auto* rootWidget = dynamic_cast<engine::ui::Widget*>(root);
    if (!rootWidget) {
        return;
    }
    // Read before the search below and before bindToRoot, which both look for the widget by this
    // tag.
    _actionTag = json().getIntValue(dictionary, "ActionTag", 0);
    // Exports of older editors stored positions relative to the parent's
    // anchor point.
    engine::Vec2 compensation;
    engine::ui::Widget* widget = engine::ui::Helper::seekWidgetByActionTag(rootWidget, _actionTag);
    // The shift is used only for a widget that is not a layout, has a parent and comes from an
    // export of version 1599 or lower. If the parent's anchor point is at (50, 20), a stored
    // position of (10, 5) becomes (60, 25). Lists read through loadJsonActionList pass 1600 and
    // are not shifted.
    if (widget && !dynamic_cast<engine::ui::Layout*>(widget) && widget->getParent() &&
        ActionManagerEx::getInstance()->getEditorVersion() <= 1599) {
        compensation = widget->getParent()->getAnchorPointInPoints();
    }
    const int count = json().getArrayCount(dictionary, "actionframelist", 0);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& element = json().getArrayItemOfMember(dictionary, "actionframelist", i);
        const int index = json().getIntValue(element, "frameid", 0);
        const int easing = json().getIntValue(element, "tweenType", 0);
        std::vector<float> parameters;
        const int parameterCount = json().getArrayCount(element, "tweenParameter", 0);
        for (int p = 0; p < parameterCount; ++p) {
            parameters.push_back(json().getFloatValueFromArray(element, "tweenParameter", p, 0.0f));
        }
        // One element can give up to five frames, one per kind, which share index, easing and
        // parameters. The first member of each group decides: with "positionx" but no "positiony"
        // the frame gets 0 for y, and "positiony" alone gives no move frame.
        if (json().hasMember(element, "positionx")) {
            if (auto* frame = newFrame<ActionMoveFrame>(index, easing, parameters)) {
                frame->setPosition(engine::Vec2(json().getFloatValue(element, "positionx", 0.0f),
                                                json().getFloatValue(element, "positiony", 0.0f)) +
                                   compensation);
                addFrame(frame);
                frame->release();
            }
        }
        if (json().hasMember(element, "scalex")) {
            if (auto* frame = newFrame<ActionScaleFrame>(index, easing, parameters)) {
                frame->setScaleX(json().getFloatValue(element, "scalex", 0.0f));
                frame->setScaleY(json().getFloatValue(element, "scaley", 0.0f));
                addFrame(frame);
                frame->release();
            }
        }
        if (json().hasMember(element, "rotation")) {
            if (auto* frame = newFrame<ActionRotationFrame>(index, easing, parameters)) {
                frame->setRotation(json().getFloatValue(element, "rotation", 0.0f));
                addFrame(frame);
                frame->release();
            }
        }
        if (json().hasMember(element, "opacity")) {
            if (auto* frame = newFrame<ActionFadeFrame>(index, easing, parameters)) {
                frame->setOpacity(json().getIntValue(element, "opacity", 0));
                addFrame(frame);
                frame->release();
            }
        }
        if (json().hasMember(element, "colorr")) {
            if (auto* frame = newFrame<ActionTintFrame>(index, easing, parameters)) {
                frame->setColor(engine::Color3B(uint8_t(json().getIntValue(element, "colorr", 0)),
                                                uint8_t(json().getIntValue(element, "colorg", 0)),
                                                uint8_t(json().getIntValue(element, "colorb", 0))));
                addFrame(frame);
                frame->release();
            }
        }
    }
    // Done even when the element list is empty, so a node without frames still has its target.
    bindToRoot(root);
}

void ActionNode::initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, engine::Ref* root) {
    const BinaryJsonNode* children = node ? node->getChildren(loader) : nullptr;
    const int count = children ? node->getChildCount() : 0;
    const BinaryJsonNode* frameList = nullptr;
    // The frame list is only noted here and read after the loop. If a key appears twice, the last
    // one counts.
    for (int i = 0; i < count; ++i) {
        const std::string key = children[i].getName(loader);
        if (key == "ActionTag") {
            _actionTag = std::atoi(children[i].getValue(loader));
        } else if (key == "actionframelist") {
            frameList = children + i;
        }
    }
    // Without a frame list the node has no frames. Frames made before any
    // element gave "frameid" and "tweenType" take 0 for them.
    const BinaryJsonNode* elements = frameList ? frameList->getChildren(loader) : nullptr;
    const int elementCount = elements ? frameList->getChildCount() : 0;
    // These four are declared outside the loop on purpose of carrying over: an element that gives
    // no "frameid" uses the index of the element before it. If one element sets 10 and the next
    // holds only a rotation, that rotation is also placed at 10. Parameters, green and blue start
    // afresh with each element.
    int index = 0, easing = 0;
    float positionX = 0.0f, scaleX = 0.0f;
    for (int e = 0; e < elementCount; ++e) {
        const BinaryJsonNode* element = elements + e;
        std::vector<float> parameters;
        int green = -1, blue = -1;
        const BinaryJsonNode* fields = element->getChildren(loader);
        const int fieldCount = fields ? element->getChildCount() : 0;
        // Fields are used in the order stored, and a frame is made as soon as the field that
        // completes it arrives: "positiony", "scaley", "rotation", "opacity" or "colorr". Whatever
        // belongs to the frame, such as "frameid", "tweenType", "tweenParameter", "positionx" or
        // "colorg", has to come before that field to be part of it.
        for (int f = 0; f < fieldCount; ++f) {
            const std::string key = fields[f].getName(loader);
            const char* value = fields[f].getValue(loader);
            if (key == "frameid") {
                index = std::atoi(value);
            } else if (key == "tweenType") {
                easing = std::atoi(value);
            } else if (key == "tweenParameter") {
                // A second parameter field in the same element replaces the first rather than
                // adding to it.
                parameters.clear();
                const BinaryJsonNode* items = fields[f].getChildren(loader);
                const int itemCount = items ? fields[f].getChildCount() : 0;
                for (int p = 0; p < itemCount; ++p) {
                    parameters.push_back(float(engine::utils::atof(items[p].getValue(loader))));
                }
            } else if (key == "positionx") {
                positionX = float(engine::utils::atof(value));
            } else if (key == "positiony") {
                if (auto* frame = newFrame<ActionMoveFrame>(index, easing, parameters)) {
                    frame->setPosition(engine::Vec2(positionX, float(engine::utils::atof(value))));
                    addFrame(frame);
                    frame->release();
                }
            } else if (key == "scalex") {
                scaleX = float(engine::utils::atof(value));
            } else if (key == "scaley") {
                if (auto* frame = newFrame<ActionScaleFrame>(index, easing, parameters)) {
                    frame->setScaleX(scaleX);
                    frame->setScaleY(float(engine::utils::atof(value)));
                    addFrame(frame);
                    frame->release();
                }
            } else if (key == "rotation") {
                if (auto* frame = newFrame<ActionRotationFrame>(index, easing, parameters)) {
                    frame->setRotation(float(engine::utils::atof(value)));
                    addFrame(frame);
                    frame->release();
                }
            } else if (key == "opacity") {
                if (auto* frame = newFrame<ActionFadeFrame>(index, easing, parameters)) {
                    frame->setOpacity(std::atoi(value));
                    addFrame(frame);
                    frame->release();
                }
            } else if (key == "colorb") {
                blue = std::atoi(value);
            } else if (key == "colorg") {
                green = std::atoi(value);
            } else if (key == "colorr") {
                if (auto* frame = newFrame<ActionTintFrame>(index, easing, parameters)) {
                    // A component not yet given (-1) becomes 255.
                    frame->setColor(engine::Color3B(uint8_t(std::atoi(value)), uint8_t(green), uint8_t(blue)));
                    addFrame(frame);
                    frame->release();
                }
            }
        }
    }
    // Unlike the JSON form, frames are stored even if root is not a widget; bindToRoot makes that
    // test and then leaves the target as it was.
    bindToRoot(root);
}

} // namespace editor
