#pragma once

#include "engine/math/Mat4.h"

#include <cstdint>

namespace engine {

// Bit of the visit flags that makes a command drawn as 3-D geometry.
constexpr uint32_t kFlagRenderAs3D = 8;

// The unit of work a drawable node hands to the renderer during its visit:
// what the renderer needs to order it (type, global order, 3-D and
// transparency flags, depth). Commands are members of the nodes that queue
// them; the renderer neither owns nor retains them.
class RenderCommand {
public:
    enum class Type : int {
        UNTYPED_COMMAND = 0,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    RenderCommand() = default;
    virtual ~RenderCommand();

    // Stores the global order. With kFlagRenderAs3D the command becomes 3-D
    // and, while a camera is visiting, takes that camera's depth of the
    // transform's origin; without it the command is 2-D with depth 0.
    // Inline: every drawn node calls it every frame, nearly always for 2-D.
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags) {
        _globalOrder = globalZOrder;
        if (flags & kFlagRenderAs3D) {
            init3D(modelViewTransform);
        } else {
            _is3D = false;
            _depth = 0.0f;
        }
    }

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool isTransparent) { _isTransparent = isTransparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool value) { _skipBatching = value; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    void init3D(const Mat4& modelViewTransform);

    Type _type = Type::UNTYPED_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

} // namespace engine
