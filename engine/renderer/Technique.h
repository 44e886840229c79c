#pragma once

#include "engine/foundation/Vector.h"
#include "engine/renderer/RenderState.h"

#include <string>

namespace engine {

class GLProgramState;
class Material;
class Pass;

// One way of drawing a material: passes drawn one after another.
class Technique : public RenderState {
public:
    // An autoreleased technique whose parent is the material, holding one
    // pass of the program state.
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);

    ~Technique() override;

    // Appends and retains.
    void addPass(Pass* pass);
    // The pass at the index, or null outside the list.
    Pass* getPassByIndex(ssize_t index) const;
    ssize_t getPassCount() const { return _passes.size(); }
    const Vector<Pass*>& getPasses() const { return _passes; }

    // A copy whose passes are copies, in order.
    Technique* clone() const;

protected:
    friend class Material;

    Technique();

    Vector<Pass*> _passes;
};

} // namespace engine
