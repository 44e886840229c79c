#pragma once

// What the play-through's parts ask of the scene alike: the nodes of a
// class below a node, whether a node shows, and the name a piece goes by in
// what the play-through prints.

#include "engine/scene/Node.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Weight.h"

#include <string>
#include <vector>

namespace playthrough {

// Every node below `root` of that class, depth first.
template <class T> void collectAll(engine::Node* root, std::vector<T*>& found) {
    if (!root) return;
    for (engine::Node* child : root->getChildren()) {
        if (auto* each = dynamic_cast<T*>(child)) found.push_back(each);
        collectAll(child, found);
    }
}

// Shown, with every node above it.
inline bool shows(engine::Node* node) {
    for (engine::Node* up = node; up; up = up->getParent()) {
        if (!up->isVisible()) return false;
    }
    return node != nullptr;
}

// "the block 7", "the weight 5", "the balloon 3": a piece in a move's name.
inline std::string valueOf(UserInputObject* object) {
    const char* kind = dynamic_cast<FlyingWeight*>(object)                ? "balloon"
                       : object->getType() == UserInputObject::kTypeWeight ? "weight"
                                                                           : "block";
    return std::string("the ") + kind + " " + std::to_string(object->getValue());
}

} // namespace playthrough
