#pragma once

// One named animation of the editor's older UI export: its loop flag, its
// unit time (seconds per frame step) and one action node per animated
// widget. Main thread only.

#include "engine/editor/actions/ActionNode.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <string>

namespace engine {
class Scheduler;
}

namespace editor {

class ActionObject : public engine::Ref {
public:
    // Takes the published scheduler, which the engine owns (asserted).
    ActionObject();
    ~ActionObject() override;

    // "name" (empty when missing), "loop", "unittime" (0 when missing) and
    // the nodes of "actionnodelist", bound to the widgets of root.
    void initWithDictionary(const rapidjson::Value& dictionary, engine::Ref* root);
    // The same from the binary tree; "unittime" missing keeps 0.1.
    void initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, engine::Ref* root);

    const std::string& getName() const { return _name; }
    bool getLoop() const { return _loop; }
    float getUnitTime() const { return _unitTime; }
    // Gives every node the new unit time.
    void setUnitTime(float seconds);
    // The unit time times the longest node span.
    float getTotalTime() const { return _totalTime; }
    const engine::Vector<ActionNode*>& getActionNodes() const { return _actionNodes; }

    // Plays or stops every node's action on its widget.
    void play();
    void stop();

private:
    void addNode(ActionNode* node);

    engine::Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    float _unitTime = 0.1f;
    engine::Scheduler* _scheduler = nullptr;
    float _totalTime = 0.0f;
};

} // namespace editor
