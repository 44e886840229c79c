#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

namespace engine {

class Pass;
class Texture2D;

// Fixed-function GL state (a state block), an optional texture and a parent
// to inherit from: the common part of materials, techniques and passes. A
// pass's parent is its technique and a technique's parent its material, so
// binding a pass applies the blocks of all three. The process-wide default
// block, which records what GL currently has, exists between initialize and
// finalize.
class RenderState : public Ref {
public:
    // A record of fixed-function settings (blending, culling, depth) with a
    // mask of the states that differ from those of a new block.
    class StateBlock : public Ref {
    public:
        // Bits of the mask.
        enum Bits : int64_t {
            RS_NONE = 0,
            RS_BLEND = 0x1,
            RS_BLEND_FUNC = 0x2,
            RS_CULL_FACE = 0x4,
            RS_DEPTH_TEST = 0x8,
            RS_DEPTH_WRITE = 0x10,
            RS_DEPTH_FUNC = 0x20,
            RS_CULL_FACE_SIDE = 0x40,
            RS_FRONT_FACE = 0x800,
        };

        // What GL currently has; null outside initialize .. finalize.
        static StateBlock* _defaultState;

        // A new autoreleased block with the default values.
        static StateBlock* create();

        ~StateBlock() override;

        // restore(this block's bits), then bindNoRestore().
        void bind();
        // Applies the states whose bits are set here and differ from GL's.
        void bindNoRestore();
        // Returns every state not in overrideBits to its new-block value.
        static void restore(int64_t overrideBits);

        // Copies every field, the bits included.
        void cloneInto(StateBlock* state) const;

        void setBlend(bool enabled);
        void setBlendFunc(const BlendFunc& blendFunc);
        void setBlendSrc(GLenum blend);
        void setBlendDst(GLenum blend);
        void setCullFace(bool enabled);
        void setCullFaceSide(GLenum side);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(GLenum func);

        bool isBlend() const { return _blendEnabled; }
        GLenum getBlendSrc() const { return _blendSrc; }
        GLenum getBlendDst() const { return _blendDst; }
        bool isCullFace() const { return _cullFaceEnabled; }
        GLenum getCullFaceSide() const { return _cullFaceSide; }
        GLenum getFrontFace() const { return _frontFace; }
        bool isDepthTest() const { return _depthTestEnabled; }
        bool isDepthWrite() const { return _depthWriteEnabled; }
        GLenum getDepthFunction() const { return _depthFunction; }
        int64_t getBits() const { return _bits; }

    protected:
        StateBlock();

        bool _cullFaceEnabled = false;
        bool _depthTestEnabled = true;
        bool _depthWriteEnabled = false;
        GLenum _depthFunction = GL_LESS;
        bool _blendEnabled = true;
        GLenum _blendSrc = GL_ONE;
        GLenum _blendDst = GL_ZERO;
        GLenum _cullFaceSide = GL_BACK;
        GLenum _frontFace = GL_CCW;
        bool _stencilTestEnabled = false;
        uint32_t _stencilWrite = 0xFFFFFFFF;
        GLenum _stencilFunction = GL_ALWAYS;
        int _stencilFunctionRef = 0;
        uint32_t _stencilFunctionMask = 0xFFFFFFFF;
        GLenum _stencilOpSfail = GL_KEEP;
        GLenum _stencilOpDpfail = GL_KEEP;
        GLenum _stencilOpDppass = GL_KEEP;
        int64_t _bits = 0;
    };

    // Creates the default state block once.
    static void initialize();
    // Releases the default state block.
    static void finalize();

    ~RenderState() override;

    StateBlock* getStateBlock() const { return _state; }
    // Retains the new block and releases the old one; null is refused.
    void setStateBlock(StateBlock* state);
    // Bound on texture unit 0 when a pass of this hierarchy is bound.
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    RenderState* getParent() const { return _parent; }

    // Binds this object's texture, returns every state that no block of the
    // pass's hierarchy sets to its default, then applies the blocks from the
    // topmost ancestor down to the pass, so that the nearest setting wins.
    void bind(Pass* pass);

protected:
    // A new block of its own.
    RenderState();

    // Copies the block's values, the name, the texture (retained) and the parent.
    void cloneInto(RenderState* renderState) const;

    StateBlock* _state = nullptr;
    // Not retained: set by creation and cloning only, and never a cycle.
    RenderState* _parent = nullptr;
    std::string _name;
    Texture2D* _texture = nullptr;
};

} // namespace engine
