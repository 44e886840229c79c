/*
 * Builds and copies a technique as an ordered list of passes, each pointing back to its technique.
 * Both factories return an autoreleased object, so a caller that keeps it must retain it.
 */
#include "engine/renderer/Technique.h"

#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"

#include <new>

namespace engine {

Technique::Technique() = default;

Technique::~Technique() = default;

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state) {
    auto* technique = new (std::nothrow) Technique();
    if (!technique) {
        return nullptr;
    }
    technique->_parent = parent;
    Pass* pass = Pass::createWithGLProgramState(technique, state);
    if (!pass) {
        // Not yet autoreleased, so nothing else will free it.
        delete technique;
        return nullptr;
    }
    technique->addPass(pass);
    technique->autorelease();
    return technique;
}

void Technique::addPass(Pass* pass) {
    if (pass) {
        _passes.pushBack(pass);
    }
}

Pass* Technique::getPassByIndex(ssize_t index) const {
    // The index is signed, so a negative one is caught here before it reaches the list.
    if (index < 0 || index >= _passes.size()) {
        return nullptr;
    }
    return _passes.at(index);
}

Technique* Technique::clone() const {
    auto* technique = new (std::nothrow) Technique();
    if (!technique) {
        return nullptr;
    }
    cloneInto(technique);
    for (Pass* pass : _passes) {
        Pass* copy = pass->clone();
        if (copy) {
            // Points the copy at the new technique instead of the one it was cloned for. A pass
            // that fails to clone is skipped, which leaves the copy with fewer passes.
            copy->_parent = technique;
            technique->_passes.pushBack(copy);
        }
    }
    technique->autorelease();
    return technique;
}

} // namespace engine
