/*
 * Holds back changes to a physics world until it can take them. A request runs at once when the
 * world is free; otherwise it waits in one list shared by all worlds, each entry tagged with its
 * world, and applyPendingWorldChanges() later runs that world's entries in the order they were
 * asked for. A second list names the worlds being queried, which Box2D's own lock does not cover.
 */
#include "game/levels/board/WorldChanges.h"

#include "engine/foundation/Ref.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

struct PendingChange {
    b2World* world;
    engine::Ref* holder;
    std::function<void()> change;
};

// Engine thread only, like every level object.
std::vector<PendingChange>& pendingChanges() {
    static std::vector<PendingChange> changes;
    return changes;
}

std::vector<b2World*>& worldsInQuery() {
    static std::vector<b2World*> worlds;
    return worlds;
}

} // namespace

bool isWorldFree(b2World* world) {
    if (!world || world->IsLocked()) return false;
    const auto& querying = worldsInQuery();
    return std::find(querying.begin(), querying.end(), world) == querying.end();
}

void whenWorldIsFree(b2World* world, engine::Ref* holder, std::function<void()> change) {
    if (!world || !change) return;
    if (isWorldFree(world)) {
        change();
        return;
    }
    if (holder) holder->retain();
    pendingChanges().push_back(PendingChange{world, holder, std::move(change)});
}

void applyPendingWorldChanges(b2World* world) {
    if (!isWorldFree(world)) return;
    auto& changes = pendingChanges();
    // A change may ask for more: those join the list and run in this walk.
    for (size_t i = 0; i < changes.size();) {
        if (changes[i].world != world) {
            ++i;
            continue;
        }
        // Taken out of the list before it runs, because the change may itself alter the list, as
        // when a query scope ends inside it. The index stays, since the next entry moves into this
        // place.
        PendingChange next = std::move(changes[i]);
        changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(i));
        next.change();
        if (next.holder) next.holder->release();
    }
}

void dropPendingWorldChanges(b2World* world) {
    auto& changes = pendingChanges();
    std::vector<engine::Ref*> holders;
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [world, &holders](const PendingChange& pending) {
                                     if (pending.world != world) return false;
                                     if (pending.holder) holders.push_back(pending.holder);
                                     return true;
                                 }),
                  changes.end());
    // Released only after the list is settled: a holder's destructor may ask for further changes
    // and add to it.
    for (engine::Ref* holder : holders) holder->release();
}

void destroyBodyWhenFree(b2World* world, b2Body* body) {
    if (!world || !body) return;
    body->GetUserData().pointer = 0;
    whenWorldIsFree(world, nullptr, [world, body] { world->DestroyBody(body); });
}

WorldQueryScope::WorldQueryScope(b2World* world) : _world(world) {
    if (world) worldsInQuery().push_back(world);
}

WorldQueryScope::~WorldQueryScope() {
    if (!_world) return;
    auto& querying = worldsInQuery();
    // One entry goes per scope: with two nested scopes the inner end leaves one, so the world
    // still counts as busy and the waiting changes run when the outer one ends.
    auto it = std::find(querying.begin(), querying.end(), _world);
    if (it != querying.end()) querying.erase(it);
    applyPendingWorldChanges(_world);
}
