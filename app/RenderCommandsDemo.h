#pragma once

// The nodes of the demo that queue render commands of their own: textured
// quads merged by the renderer, an indexed triangle mesh, a callback that
// draws with GL directly, and a minimap filled by a second camera.

#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {
class Camera;
class GLProgramState;
class Texture2D;
namespace experimental {
class FrameBuffer;
}
} // namespace engine

namespace demo {

// A row of tiles of one texture bobbing on a wave. Each tile is queued as a
// quad command of its own; as they share texture, program and blending, the
// renderer draws the whole row with one draw call.
class QuadWaveNode : public engine::Node {
public:
    // Autoreleased; null without a texture, with no tiles or no tile size.
    static QuadWaveNode* create(engine::Texture2D* texture, int tileCount, float tileSize);

    ~QuadWaveNode() override;

    void update(float delta) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    int getTileCount() const { return static_cast<int>(_quads.size()); }
    // A point of the node that tile i covers wherever the wave carries it.
    engine::Vec2 getTileAnchor(int index) const;

private:
    QuadWaveNode() = default;
    using engine::Node::init;
    bool init(engine::Texture2D* texture, int tileCount, float tileSize);
    void layOut();

    engine::Texture2D* _texture = nullptr;
    engine::GLProgramState* _programState = nullptr;
    engine::BlendFunc _blend = engine::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    float _tileSize = 0.0f;
    float _spacing = 0.0f;
    float _time = 0.0f;
    std::vector<engine::V3F_C4B_T2F_Quad> _quads;
    std::vector<engine::QuadCommand> _commands;
};

// A five-pointed star of ten triangles around a centre vertex, coloured per
// vertex, queued as one triangles command over a white texture.
class TriangleStarNode : public engine::Node {
public:
    // Autoreleased; null without a texture or with a radius of 0 or less.
    static TriangleStarNode* create(engine::Texture2D* white, float radius);

    ~TriangleStarNode() override;

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    // The colour of the centre vertex.
    static constexpr engine::Color4B kCentreColour{255, 246, 190, 255};

private:
    TriangleStarNode() = default;
    using engine::Node::init;
    bool init(engine::Texture2D* white, float radius);

    engine::Texture2D* _texture = nullptr;
    engine::GLProgramState* _programState = nullptr;
    engine::V3F_C4B_T2F _vertices[11];
    unsigned short _indices[30];
    engine::TrianglesCommand _command;
};

// A ring of colours that turn around it, drawn by a custom command whose
// callback sets up a program and vertex arrays and calls glDrawArrays itself.
class CustomRingNode : public engine::Node {
public:
    static constexpr int kSegments = 48;

    // Autoreleased; null unless 0 <= innerRadius < outerRadius.
    static CustomRingNode* create(float innerRadius, float outerRadius);

    void update(float delta) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    float getInnerRadius() const { return _inner; }
    float getOuterRadius() const { return _outer; }

private:
    struct Vertex {
        float x, y, z;
        engine::Color4B colour;
    };

    CustomRingNode() = default;
    using engine::Node::init;
    bool init(float innerRadius, float outerRadius);
    void colour();
    void onDraw();

    float _inner = 0.0f;
    float _outer = 0.0f;
    float _time = 0.0f;
    engine::Mat4 _modelView;
    Vertex _strip[2 * (kSegments + 1)];
    engine::CustomCommand _command;
};

// A picture-in-picture of the scene. A second camera, with its own flag,
// renders every node whose camera mask holds that flag into a frame buffer
// whose texture this node then shows, framed, in a corner of the screen.
// The node itself must stay out of the second camera's mask, and it must sit
// at the scene's origin untransformed (its rectangle is in scene points).
class MinimapNode : public engine::Node {
public:
    // The flag of the minimap camera.
    static constexpr unsigned short kCameraFlag = 1 << 1;
    // The minimap shows the window at this fraction of its size.
    static constexpr float kScale = 0.25f;

    // Autoreleased; null without a window, a frame buffer or a texture.
    // white is the texture the frame is drawn with.
    static MinimapNode* create(engine::Texture2D* white, const engine::Vec2& origin);

    ~MinimapNode() override;

    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    engine::Camera* getCamera() const { return _camera; }
    engine::experimental::FrameBuffer* getFrameBuffer() const { return _frameBuffer; }
    // Where the picture is shown, in scene points (the frame lies around it).
    const engine::Rect& getPictureRect() const { return _picture; }
    // Where a scene point appears in the picture.
    engine::Vec2 toPicture(const engine::Vec2& scenePoint) const;

    static const engine::Color4F kBackground;
    static constexpr engine::Color4B kFrameColour{250, 250, 250, 255};
    static constexpr float kFrameWidth = 3.0f;

private:
    MinimapNode() = default;
    using engine::Node::init;
    bool init(engine::Texture2D* white, const engine::Vec2& origin);

    engine::Camera* _camera = nullptr;
    engine::experimental::FrameBuffer* _frameBuffer = nullptr;
    engine::Texture2D* _white = nullptr;
    engine::GLProgramState* _programState = nullptr;
    engine::Rect _picture;
    engine::V3F_C4B_T2F_Quad _frameQuad;
    engine::V3F_C4B_T2F_Quad _pictureQuad;
    engine::QuadCommand _frameCommand;
    engine::QuadCommand _pictureCommand;
};

} // namespace demo
