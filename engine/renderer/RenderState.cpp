/*
 * Applies layered fixed-function GL settings and records them in one shared block, _defaultState,
 * whose fields hold the values last set and whose bits mark states that may be off their default.
 * Binding a pass gathers the bits of its block and its ancestors', restores recorded states
 * outside that mask, then applies the blocks from the top down. initialize must come first:
 * without the record, restoring and applying blocks do nothing. Code that changes these GL states
 * elsewhere must update the record too, or later binds may skip calls they need.
 */
#include "engine/renderer/RenderState.h"

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Texture2D.h"

#include <new>

namespace engine {

RenderState::StateBlock* RenderState::StateBlock::_defaultState = nullptr;

// create returns an autoreleased block, so the retain keeps it alive beyond the pool's next drain.
// Repeated calls keep the existing block; after a failed allocation a later call tries again.
void RenderState::initialize() {
    if (StateBlock::_defaultState == nullptr) {
        StateBlock::_defaultState = StateBlock::create();
        if (StateBlock::_defaultState) {
            StateBlock::_defaultState->retain();
        }
    }
}

void RenderState::finalize() {
    if (StateBlock::_defaultState) {
        StateBlock::_defaultState->release();
        StateBlock::_defaultState = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The hierarchy

RenderState::RenderState() {
    _state = StateBlock::create();
    if (_state) {
        _state->retain();
    }
}

RenderState::~RenderState() {
    if (_texture) {
        _texture->release();
        _texture = nullptr;
    }
    if (_state) {
        _state->release();
        _state = nullptr;
    }
}

// The block is shared, not copied: a later change to it shows in every RenderState that holds it.
void RenderState::setStateBlock(StateBlock* state) {
    if (state) {
        replaceRetained(_state, state);
    }
}

void RenderState::setTexture(Texture2D* texture) {
    replaceRetained(_texture, texture);
}

namespace {

int64_t bitsOf(const RenderState* renderState) {
    const RenderState::StateBlock* block = renderState->getStateBlock();
    return block ? block->getBits() : 0;
}

// The blocks of the ancestors first, so that the nearer block's setting is
// the one left in GL.
void bindTopDown(RenderState* renderState) {
    if (RenderState* parent = renderState->getParent()) {
        bindTopDown(parent);
    }
    if (RenderState::StateBlock* block = renderState->getStateBlock()) {
        block->bindNoRestore();
    }
}

} // namespace

void RenderState::bind(Pass* pass) {
    // The texture comes from this object but the blocks come from the pass's chain; with a null
    // pass the chain starts here.
    RenderState* leaf = pass ? static_cast<RenderState*>(pass) : this;
    if (_texture) {
        GLStateCache::bindTexture2D(_texture->getName());
    }
    int64_t overrideBits = 0;
    // If the material sets RS_DEPTH_WRITE (0x10) and the pass RS_BLEND (0x1), the mask is 0x11. An
    // RS_CULL_FACE bit (0x4) left by an earlier draw is then undone, while the other two are not
    // switched to their defaults and back.
    for (const RenderState* node = leaf; node; node = node->_parent) {
        overrideBits |= bitsOf(node);
    }
    StateBlock::restore(overrideBits);
    bindTopDown(leaf);
}

void RenderState::cloneInto(RenderState* renderState) const {
    if (!renderState || renderState == this) {
        return;
    }
    // Values are copied into the target's own block, so separate blocks stay separate; a block
    // that both already share is left alone.
    if (_state && renderState->_state) {
        _state->cloneInto(renderState->_state);
    }
    renderState->_name = _name;
    renderState->setTexture(_texture);
    renderState->_parent = _parent;
}

// ---------------------------------------------------------------------------
// StateBlock

RenderState::StateBlock* RenderState::StateBlock::create() {
    auto* state = new (std::nothrow) StateBlock();
    if (state) {
        state->autorelease();
    }
    return state;
}

RenderState::StateBlock::StateBlock() = default;

RenderState::StateBlock::~StateBlock() = default;

void RenderState::StateBlock::bind() {
    // Everything this block does not set goes back to its default first.
    restore(_bits);
    bindNoRestore();
}

// GL is called for a state only if its bit is set here and its value differs from the record,
// which is then updated. Binding the same block twice in a row therefore makes no GL calls the
// second time.
void RenderState::StateBlock::bindNoRestore() {
    StateBlock* current = _defaultState;
    if (!current) {
        return;
    }

    if ((_bits & RS_BLEND) && _blendEnabled != current->_blendEnabled) {
        if (_blendEnabled) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        current->_blendEnabled = _blendEnabled;
    }
    if ((_bits & RS_BLEND_FUNC) && (_blendSrc != current->_blendSrc || _blendDst != current->_blendDst)) {
        GLStateCache::setBlendFunc(_blendSrc, _blendDst);
        current->_blendSrc = _blendSrc;
        current->_blendDst = _blendDst;
    }
    if ((_bits & RS_CULL_FACE) && _cullFaceEnabled != current->_cullFaceEnabled) {
        if (_cullFaceEnabled) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        current->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & RS_CULL_FACE_SIDE) && _cullFaceSide != current->_cullFaceSide) {
        glCullFace(_cullFaceSide);
        current->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & RS_FRONT_FACE) && _frontFace != current->_frontFace) {
        glFrontFace(_frontFace);
        current->_frontFace = _frontFace;
    }
    if ((_bits & RS_DEPTH_TEST) && _depthTestEnabled != current->_depthTestEnabled) {
        if (_depthTestEnabled) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        current->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & RS_DEPTH_WRITE) && _depthWriteEnabled != current->_depthWriteEnabled) {
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        current->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & RS_DEPTH_FUNC) && _depthFunction != current->_depthFunction) {
        glDepthFunc(_depthFunction);
        current->_depthFunction = _depthFunction;
    }

    // Merged even for states whose value already matched, because restore reads these bits to
    // learn what to undo.
    current->_bits |= _bits;
}

// With the record at 0x9 and overrideBits 0x1, the union 0x9 differs from 0x1, so the depth test
// (0x8) is switched back on and the blend bit stays. With the record at 0x1 there is nothing to
// undo.
void RenderState::StateBlock::restore(int64_t overrideBits) {
    StateBlock* current = _defaultState;
    if (!current) {
        return;
    }
    // Nothing is off its default beyond what the caller is about to set.
    if ((overrideBits | current->_bits) == overrideBits) {
        return;
    }

    // GL, the bit and the recorded value are reset together, or later comparisons in bindNoRestore
    // would go wrong. The values used must match the field initialisers in the header and the
    // tests in the setters.
    if (!(overrideBits & RS_BLEND) && (current->_bits & RS_BLEND)) {
        glEnable(GL_BLEND);
        current->_bits &= ~RS_BLEND;
        current->_blendEnabled = true;
    }
    if (!(overrideBits & RS_BLEND_FUNC) && (current->_bits & RS_BLEND_FUNC)) {
        // The cache may itself switch blending and record it here.
        GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);
        current->_bits &= ~RS_BLEND_FUNC;
        current->_blendSrc = GL_ONE;
        current->_blendDst = GL_ZERO;
    }
    if (!(overrideBits & RS_CULL_FACE) && (current->_bits & RS_CULL_FACE)) {
        glDisable(GL_CULL_FACE);
        current->_bits &= ~RS_CULL_FACE;
        current->_cullFaceEnabled = false;
    }
    if (!(overrideBits & RS_CULL_FACE_SIDE) && (current->_bits & RS_CULL_FACE_SIDE)) {
        glCullFace(GL_BACK);
        current->_bits &= ~RS_CULL_FACE_SIDE;
        current->_cullFaceSide = GL_BACK;
    }
    if (!(overrideBits & RS_FRONT_FACE) && (current->_bits & RS_FRONT_FACE)) {
        glFrontFace(GL_CCW);
        current->_bits &= ~RS_FRONT_FACE;
        current->_frontFace = GL_CCW;
    }
    if (!(overrideBits & RS_DEPTH_TEST) && (current->_bits & RS_DEPTH_TEST)) {
        glEnable(GL_DEPTH_TEST);
        current->_bits &= ~RS_DEPTH_TEST;
        current->_depthTestEnabled = true;
    }
    if (!(overrideBits & RS_DEPTH_WRITE) && (current->_bits & RS_DEPTH_WRITE)) {
        glDepthMask(GL_FALSE);
        current->_bits &= ~RS_DEPTH_WRITE;
        current->_depthWriteEnabled = false;
    }
    if (!(overrideBits & RS_DEPTH_FUNC) && (current->_bits & RS_DEPTH_FUNC)) {
        glDepthFunc(GL_LESS);
        current->_bits &= ~RS_DEPTH_FUNC;
        current->_depthFunction = GL_LESS;
    }
}

// Values and bits are copied together, so the mask still describes the values. GL is untouched
// until the target is bound.
void RenderState::StateBlock::cloneInto(StateBlock* state) const {
    if (!state || state == this) {
        return;
    }
    state->_cullFaceEnabled = _cullFaceEnabled;
    state->_depthTestEnabled = _depthTestEnabled;
    state->_depthWriteEnabled = _depthWriteEnabled;
    state->_depthFunction = _depthFunction;
    state->_blendEnabled = _blendEnabled;
    state->_blendSrc = _blendSrc;
    state->_blendDst = _blendDst;
    state->_cullFaceSide = _cullFaceSide;
    state->_frontFace = _frontFace;
    state->_stencilTestEnabled = _stencilTestEnabled;
    state->_stencilWrite = _stencilWrite;
    state->_stencilFunction = _stencilFunction;
    state->_stencilFunctionRef = _stencilFunctionRef;
    state->_stencilFunctionMask = _stencilFunctionMask;
    state->_stencilOpSfail = _stencilOpSfail;
    state->_stencilOpDpfail = _stencilOpDpfail;
    state->_stencilOpDppass = _stencilOpDppass;
    state->_bits = _bits;
}

// A bit marks a departure from the default, and blending is on by default, so false sets the bit.
// A block with blending on carries no bit and leaves an ancestor's disabled blending in force.
void RenderState::StateBlock::setBlend(bool enabled) {
    _blendEnabled = enabled;
    if (enabled) {
        _bits &= ~RS_BLEND;
    } else {
        _bits |= RS_BLEND;
    }
}

// The second call settles the bit: going from GL_SRC_ALPHA, GL_ONE to GL_ONE, GL_ZERO, the first
// step gives GL_ONE, GL_ONE and keeps it, the second clears it.
void RenderState::StateBlock::setBlendFunc(const BlendFunc& blendFunc) {
    setBlendSrc(blendFunc.src);
    setBlendDst(blendFunc.dst);
}

// One bit covers both factors, so the pair is tested, not just the one being set.
void RenderState::StateBlock::setBlendSrc(GLenum blend) {
    _blendSrc = blend;
    if (_blendSrc == GL_ONE && _blendDst == GL_ZERO) {
        _bits &= ~RS_BLEND_FUNC;
    } else {
        _bits |= RS_BLEND_FUNC;
    }
}

void RenderState::StateBlock::setBlendDst(GLenum blend) {
    _blendDst = blend;
    if (_blendSrc == GL_ONE && _blendDst == GL_ZERO) {
        _bits &= ~RS_BLEND_FUNC;
    } else {
        _bits |= RS_BLEND_FUNC;
    }
}

void RenderState::StateBlock::setCullFace(bool enabled) {
    _cullFaceEnabled = enabled;
    if (enabled) {
        _bits |= RS_CULL_FACE;
    } else {
        _bits &= ~RS_CULL_FACE;
    }
}

void RenderState::StateBlock::setCullFaceSide(GLenum side) {
    _cullFaceSide = side;
    if (side == GL_BACK) {
        _bits &= ~RS_CULL_FACE_SIDE;
    } else {
        _bits |= RS_CULL_FACE_SIDE;
    }
}

void RenderState::StateBlock::setDepthTest(bool enabled) {
    _depthTestEnabled = enabled;
    if (enabled) {
        _bits &= ~RS_DEPTH_TEST;
    } else {
        _bits |= RS_DEPTH_TEST;
    }
}

// Depth writes are off by default, unlike the depth test, so here true sets the bit.
void RenderState::StateBlock::setDepthWrite(bool enabled) {
    _depthWriteEnabled = enabled;
    if (enabled) {
        _bits |= RS_DEPTH_WRITE;
    } else {
        _bits &= ~RS_DEPTH_WRITE;
    }
}

// Renderer::setDepthTest records GL_LEQUAL through this setter, which sets the bit in the default
// block; the next restore without RS_DEPTH_FUNC in its mask returns GL to GL_LESS.
void RenderState::StateBlock::setDepthFunction(GLenum func) {
    _depthFunction = func;
    if (func == GL_LESS) {
        _bits &= ~RS_DEPTH_FUNC;
    } else {
        _bits |= RS_DEPTH_FUNC;
    }
}

} // namespace engine
