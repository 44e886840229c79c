#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/RenderCommand.h"

#include <unordered_map>
#include <vector>

namespace engine {

class Renderer;

// Hands out the render-queue ids of group commands. Freed ids are reused last
// in, first out; the queue behind an id stays in the renderer for reuse.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    // A free id, or a new queue of the renderer when none is free.
    int getGroupID();
    void releaseGroupID(int groupID);

    // Called by the renderer when it goes away; ids handed out stay valid
    // numbers, but no new queue can be made.
    void detachRenderer() { _renderer = nullptr; }

protected:
    Renderer* _renderer;
    std::unordered_map<int, bool> _groupMapping;
    std::vector<int> _unusedIDs;
};

// A command that stands for a nested render queue: the owner queues it, pushes
// its queue id on the renderer, queues the nested commands and pops again.
// The renderer flushes and visits the nested queue when it reaches the command.
class GroupCommand : public RenderCommand {
public:
    // Takes a queue id from the manager of the director's renderer.
    GroupCommand();
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Stores the global order; gives the id back and takes one again, which
    // yields the same id.
    void init(float globalOrder);

    int getRenderQueueID() const { return _renderQueueID; }

protected:
    // Retained, so that the id can be given back even after the renderer is gone.
    GroupCommandManager* _manager = nullptr;
    int _renderQueueID = 0;
};

} // namespace engine
