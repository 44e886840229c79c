/*
 * Builds one animation from its JSON or binary form and passes play and stop on to its nodes. The
 * unit time has to be known before nodes are added, since addNode hands it to each node and that
 * call makes the node build its engine action. A node must therefore have its frames and target
 * before it is added. The scheduler is held by a reference from construction to destruction.
 */
#include "engine/editor/actions/ActionObject.h"

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Utils.h"
#include "engine/renderer/EngineServices.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <new>

namespace editor {

ActionObject::ActionObject() : _scheduler(engine::services().scheduler) {
    assert(_scheduler && "the engine publishes its scheduler before editor files are read");
    if (_scheduler) {
        _scheduler->retain();
    }
}

ActionObject::~ActionObject() {
    if (_scheduler) {
        // Entries for this object are taken out of the scheduler first, so none can call it once
        // it is gone. The scheduler's reference is given back last, after the nodes have been let
        // go.
        _scheduler->unscheduleAllForTarget(this);
    }
    _actionNodes.clear();
    if (_scheduler) {
        _scheduler->release();
    }
}

void ActionObject::setUnitTime(float seconds) {
    _unitTime = seconds;
    for (ActionNode* node : _actionNodes) {
        node->setUnitTime(_unitTime);
    }
}

void ActionObject::addNode(ActionNode* node) {
    node->setUnitTime(_unitTime);
    _actionNodes.pushBack(node);
    int span = 0;
    // A node's span runs from its own first frame to its last. Nodes with frames 0 to 30 and 10 to
    // 50 have spans of 30 and 40, so a unit time of 0.1 gives a total of 4.0 seconds.
    for (ActionNode* each : _actionNodes) {
        span = std::max(span, each->getLastFrameIndex() - each->getFirstFrameIndex());
    }
    _totalTime = _unitTime * float(span);
}

void ActionObject::initWithDictionary(const rapidjson::Value& dictionary, engine::Ref* root) {
    // A missing name reads as empty.
    _name = json().getStringValue(dictionary, "name", "");
    _loop = json().getBoolValue(dictionary, "loop", false);
    // Comes before the nodes are read, so that addNode passes on the value from the file.
    setUnitTime(json().getFloatValue(dictionary, "unittime", 0.0f));
    const int count = json().getArrayCount(dictionary, "actionnodelist", 0);
    for (int i = 0; i < count; ++i) {
        ActionNode* node = new (std::nothrow) ActionNode();
        if (!node) {
            continue;
        }
        node->initWithDictionary(json().getArrayItemOfMember(dictionary, "actionnodelist", i), root);
        addNode(node);
        node->release();
    }
}

void ActionObject::initWithBinary(BinaryJsonLoader* loader, const BinaryJsonNode* node, engine::Ref* root) {
    const BinaryJsonNode* children = node ? node->getChildren(loader) : nullptr;
    const int count = children ? node->getChildCount() : 0;
    const BinaryJsonNode* nodeList = nullptr;
    for (int i = 0; i < count; ++i) {
        const std::string key = children[i].getName(loader);
        const char* value = children[i].getValue(loader);
        if (key == "name") {
            _name = value;
        } else if (key == "loop") {
            // Only text that reads as the number 1 turns looping on; the word "true" reads as 0.
            _loop = std::atoi(value) == 1;
        } else if (key == "unittime") {
            setUnitTime(float(engine::utils::atof(value)));
        } else if (key == "actionnodelist") {
            // Only noted here, so a "unittime" stored after the node list is still known when the
            // nodes are added.
            nodeList = children + i;
        }
    }
    const BinaryJsonNode* items = nodeList ? nodeList->getChildren(loader) : nullptr;
    const int itemCount = items ? nodeList->getChildCount() : 0;
    for (int i = 0; i < itemCount; ++i) {
        ActionNode* actionNode = new (std::nothrow) ActionNode();
        if (!actionNode) {
            continue;
        }
        actionNode->initWithBinary(loader, items + i, root);
        addNode(actionNode);
        actionNode->release();
    }
}

void ActionObject::play() {
    // A node without a target or a built action does nothing by itself, so the others still play.
    for (ActionNode* node : _actionNodes) {
        node->play();
    }
}

void ActionObject::stop() {
    for (ActionNode* node : _actionNodes) {
        node->stop();
    }
}

} // namespace editor
