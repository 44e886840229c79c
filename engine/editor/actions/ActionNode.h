#pragma once

// One animated widget of an animation of the editor's older UI export: the
// widget's action tag, its key frames in one list per kind (move, scale,
// rotation, tint, fade, each in the order read), and the engine action made
// of them (one sequence per kind, run together). It plays that action on the
// widget or puts the widget into the state of a given time. Main thread only.

#include "engine/editor/actions/ActionFrame.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include "engine/editor/JsonValueHelper.h"

namespace engine {
class Action;
class Node;
class Spawn;
} // namespace engine

namespace editor {

class BinaryJsonLoader;
struct BinaryJsonNode;

class ActionNode : public engine::Ref {
public:
    ActionNode();
    ~ActionNode() override;

    // Puts the target into its state at time seconds; true when some list
    // has a frame at or after that time and before it one at or before it.
    virtual bool applyTime(float time);
    virtual void play();
    virtual void stop();
    // JSON form: root must be a widget (the frames' target is found in its
    // tree by action tag); otherwise nothing is read.
    virtual void initWithDictionary(const rapidjson::Value& dictionary, engine::Ref* root);
    virtual void initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, engine::Ref* root);
    virtual bool isDone();
    virtual engine::Node* getTargetNode();
    // The spawn of every list's sequence, rebuilt from the frames; null
    // without a target or frames.
    virtual engine::Spawn* rebuildAction();

    // Stores the unit time and rebuilds the action.
    void setUnitTime(float seconds);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setTarget(engine::Ref* target);
    engine::Ref* getTarget() const { return _target; }
    // 0 when there are no frames.
    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;
    // Appends a frame to its kind's list.
    void addFrame(ActionFrame* frame);
    const engine::Vector<ActionFrame*>& getFrames(int kind) const { return _frameLists[kind]; }
    engine::Spawn* getSpawnAction() const { return _spawnAction; }
    engine::Action* getPlayAction() const { return _playAction; }

protected:
    virtual void runOnTarget();
    virtual void bindToRoot(engine::Ref* root);
    // Starts frame's action (from previousFrame) on the target and updates it
    // once to fraction, without scheduling it.
    virtual void easeTowardFrame(float duration, float fraction, ActionFrame* previousFrame, ActionFrame* frame);

private:
    float _unitTime = 0.1f;
    int _actionTag = 0;
    engine::Spawn* _spawnAction = nullptr;
    engine::Action* _playAction = nullptr;
    engine::Ref* _target = nullptr;
    engine::Vector<ActionFrame*> _frameLists[ActionFrame::KindCount];
};

} // namespace editor
