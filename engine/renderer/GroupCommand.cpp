/*
 * Recycles render-queue ids between group commands. A command takes an id on construction and
 * gives it back on destruction, and the manager asks the renderer for a new queue only when its
 * free list is empty.
 */
#include "engine/renderer/GroupCommand.h"

#include "engine/renderer/Renderer.h"
#include "engine/renderer/EngineServices.h"

namespace engine {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {
    _groupMapping.max_load_factor(1.0f);
}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID() {
    int groupID = 0;
    if (!_unusedIDs.empty()) {
        groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
    } else if (_renderer) {
        groupID = _renderer->createRenderQueue();
    } else {
        // Without a renderer there is no queue to hand out; 0 is the main
        // queue, which the renderer never visits as a group.
        return 0;
    }
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    // Keeps 0, the id given out without a renderer, off the free list. Positive ids must come back
    // once per hand-out: duplicates are not checked, and a second entry would give two commands
    // one queue.
    if (groupID <= 0) {
        return;
    }
    _groupMapping[groupID] = false;
    _unusedIDs.push_back(groupID);
}

GroupCommand::GroupCommand() {
    _type = Type::GROUP_COMMAND;
    _manager = services().renderer->getGroupCommandManager();
    if (_manager) {
        _manager->retain();
        _renderQueueID = _manager->getGroupID();
    }
}

GroupCommand::~GroupCommand() {
    if (_manager) {
        _manager->releaseGroupID(_renderQueueID);
        _manager->release();
    }
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    if (_manager) {
        // Releasing first puts the id on top of the free list, where getGroupID takes it straight
        // back: 5 is pushed, then popped.
        _manager->releaseGroupID(_renderQueueID);
        _renderQueueID = _manager->getGroupID();
    }
}

} // namespace engine
