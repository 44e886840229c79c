#pragma once

#include "engine/foundation/Vector.h"
#include "engine/renderer/RenderState.h"

#include <string>

namespace engine {

class GLProgramState;
class Node;
class Technique;

// How a mesh is drawn: alternative techniques, one of them current, each a
// list of passes. Built in code; there is no material file.
class Material : public RenderState {
public:
    // An autoreleased material with one technique of one pass of the state,
    // that technique current.
    static Material* createWithGLProgramState(GLProgramState* programState);

    ~Material() override;
    // One technique of one pass of the state, made current; false when it
    // cannot be built.
    bool initWithGLProgramState(GLProgramState* programState);

    // Appends and retains.
    void addTechnique(Technique* technique);
    // The first technique of that name, or null.
    Technique* getTechniqueByName(const std::string& name) const;
    const Vector<Technique*>& getTechniques() const { return _techniques; }
    // The current technique: null when a clone did not find its source's.
    Technique* getTechnique() const { return _currentTechnique; }

    // The node drawn with the material (not retained); passes without a
    // program state of their own draw with its program state.
    void setTargetNode(Node* node) { _target = node; }
    Node* getTargetNode() const { return _target; }
    // The target node's program state, or null without a target. Nodes live
    // in the scene graph's row above, whose code registers how to ask one.
    GLProgramState* getTargetProgramState() const;
    static bool setTargetProgramStateHook(GLProgramState* (*programState)(Node* target));

    // A deep copy without the name and the target node; its current
    // technique is the copy's first technique of the current one's name.
    virtual Material* clone() const;

protected:
    Material();
    // The render state, then a deep copy of every technique with the current
    // one chosen by name: what every kind of material's clone shares.
    void copyContentsInto(Material* material) const;

    Vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
    Node* _target = nullptr;
};

} // namespace engine
