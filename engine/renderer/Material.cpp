/*
 * Builds a material around one program state and makes deep copies of it. Creation hangs a
 * technique under the material and makes it current; a pass without a program state climbs back
 * through those parents to reach the target node's. That last step goes through one function
 * pointer shared by all materials, so the hook must be registered before such a pass can draw.
 */
#include "engine/renderer/Material.h"

#include "engine/renderer/Technique.h"

#include <new>

namespace engine {

Material::Material() = default;

Material::~Material() = default;

Material* Material::createWithGLProgramState(GLProgramState* programState) {
    auto* material = new (std::nothrow) Material();
    if (!material) {
        return nullptr;
    }
    if (!material->initWithGLProgramState(programState)) {
        delete material;
        return nullptr;
    }
    material->autorelease();
    return material;
}

bool Material::initWithGLProgramState(GLProgramState* programState) {
    Technique* technique = Technique::createWithGLProgramState(this, programState);
    if (!technique) {
        return false;
    }
    addTechnique(technique);
    // Not retained separately: the reference held by _techniques keeps the current technique
    // alive.
    _currentTechnique = technique;
    return true;
}

void Material::addTechnique(Technique* technique) {
    if (technique) {
        _techniques.pushBack(technique);
    }
}

Technique* Material::getTechniqueByName(const std::string& name) const {
    for (Technique* technique : _techniques) {
        if (technique->getName() == name) {
            return technique;
        }
    }
    return nullptr;
}

Material* Material::clone() const {
    auto* material = new (std::nothrow) Material();
    if (!material) {
        return nullptr;
    }
    copyContentsInto(material);
    // The name belongs to the source.
    material->_name.clear();
    material->autorelease();
    return material;
}

void Material::copyContentsInto(Material* material) const {
    cloneInto(material);
    for (Technique* technique : _techniques) {
        // A technique that cannot be cloned is left out, so the copy may hold fewer than its
        // source.
        Technique* copy = technique->clone();
        if (copy) {
            copy->_parent = material;
            material->_techniques.pushBack(copy);
        }
    }
    if (_currentTechnique) {
        // With two techniques named "a" and the second one current, the copy's current technique
        // is its first "a".
        material->_currentTechnique = material->getTechniqueByName(_currentTechnique->getName());
    }
}

namespace {

GLProgramState* (*s_targetProgramState)(Node* target) = nullptr;

} // namespace

GLProgramState* Material::getTargetProgramState() const {
    // A target exists, so the node's code is part of the program and registered the hook.
    return _target && s_targetProgramState ? s_targetProgramState(_target) : nullptr;
}

bool Material::setTargetProgramStateHook(GLProgramState* (*programState)(Node* target)) {
    // The new hook replaces the old one for every material; null makes getTargetProgramState
    // return null.
    s_targetProgramState = programState;
    return true;
}

} // namespace engine
