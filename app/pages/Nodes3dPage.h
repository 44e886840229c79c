#pragma once

// The "nodes3d" page: a turning cube drawn by a mesh command through a
// material on the lit built-in program, lit by a direction light, a point
// light circling it and an ambient light; beside it a protected node whose
// protected children are drawn between its ordinary ones.

#include "app/DemoPages.h"

#include "engine/math/Geometry.h"
#include "engine/foundation/Types.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/scene/Node.h"

#include <array>

namespace engine {
class GLProgramState;
class Material;
class MeshIndexData;
} // namespace engine

namespace demo {

// Where the page puts things in a window of the given size (points).
struct Nodes3dLayout {
    engine::Vec2 cubeCentre;
    float cubeSize = 0.0f;
    // The lower-left corner of the stack of squares, the side of a square
    // and the step from one square to the next along both axes.
    engine::Vec2 stackOrigin;
    float squareSize = 0.0f;
    float squareStep = 0.0f;
};
Nodes3dLayout nodes3dLayout(const engine::Size& window);

// The stack's squares in the order they are drawn: ordinary child at z -1,
// protected child at z -1, protected child at z 1, ordinary child at z 1.
// Square i lies at stackOrigin + i x squareStep on both axes.
extern const std::array<engine::Color4B, 4> kStackColours;

// A cube centred on the node, drawn by a mesh command through a material
// on the lit built-in program. Each draw it sets the program's light
// uniforms from its scene's lights: the first enabled direction, point and
// spot light and the sum of the ambient ones, in world space, which is what
// the lit program's eye space is under the scene's cameras.
class LitCubeNode : public engine::Node {
public:
    // Autoreleased; null for a size of 0 or less or without GL resources.
    static LitCubeNode* create(float size, const engine::Vec4& colour);

    ~LitCubeNode() override;

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    engine::Material* getMaterial() const { return _material; }

private:
    LitCubeNode() = default;
    using engine::Node::init;
    bool init(float size, const engine::Vec4& colour);
    void setLightUniforms();

    engine::MeshIndexData* _mesh = nullptr;
    engine::Material* _material = nullptr;
    engine::GLProgramState* _programState = nullptr;
    engine::MeshCommand _command;
};

engine::Scene* createNodes3dPage(const PageContext& context);

} // namespace demo
