/*
 * Draws four kinds of geometry by queuing render commands, each kind from a node that owns its
 * vertices and its commands. A node's create allocates it, init checks the arguments, takes
 * references and builds the geometry, and a failed init deletes the node again. The wave and the
 * ring then change their vertices in update, from a running time. When the scene is visited, draw
 * fills the commands with addresses of those members and adds them to the renderer's queue. The
 * ring's command calls back into the node, which issues the GL calls itself, and the minimap shows
 * a texture that its child camera fills.
 */
#include "app/RenderCommandsDemo.h"

#include "engine/director/Director.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <new>

namespace demo {

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

// The state comes back with one reference added for the caller, which the destructors of the three
// textured nodes give up. Null is passed on, and makes their init fail.
GLProgramState* texturedProgramState() {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    if (state) {
        state->retain();
    }
    return state;
}

// The factors have to match how the texture's pixels are stored, so they are chosen from the
// texture itself. The texture must not be null.
BlendFunc blendFor(const Texture2D* texture) {
    return texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                            : BlendFunc::ALPHA_NON_PREMULTIPLIED;
}

// A quad over [x0, x1] x [y0, y1] in node space, in one colour.
void setQuad(V3F_C4B_T2F_Quad& quad, float x0, float y0, float x1, float y1, const Color4B& colour) {
    // Texture coordinates are left alone, so those set once in init survive each new layout of the
    // wave.
    quad.bl.vertices = Vec3(x0, y0, 0.0f);
    quad.br.vertices = Vec3(x1, y0, 0.0f);
    quad.tl.vertices = Vec3(x0, y1, 0.0f);
    quad.tr.vertices = Vec3(x1, y1, 0.0f);
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = colour;
}

// Texture coordinates for an image whose first row is its top row.
void setImageTexCoords(V3F_C4B_T2F_Quad& quad) {
    // Here v grows downward: the top corners take 0 and the bottom corners 1.
    quad.tl.texCoords = Tex2F(0.0f, 0.0f);
    quad.tr.texCoords = Tex2F(1.0f, 0.0f);
    quad.bl.texCoords = Tex2F(0.0f, 1.0f);
    quad.br.texCoords = Tex2F(1.0f, 1.0f);
}

// A hue on the colour wheel (0 to 1) at full saturation.
Color4B hue(float h) {
    // Keeps the fraction only, so a hue driven by time may grow without limit: 1.25 becomes 0.25
    // and -0.25 becomes 0.75.
    h -= std::floor(h);
    const float x = h * 6.0f;
    // The remainder keeps the sector within 0 to 5 even when rounding lifts the fraction of a tiny
    // negative hue to exactly 1.
    const int sector = static_cast<int>(x) % 6;
    const float f = x - std::floor(x);
    const auto up = static_cast<uint8_t>(255.0f * f);
    const auto down = static_cast<uint8_t>(255.0f * (1.0f - f));
    // In each sector one channel is full, one is zero and one ramps, and neighbouring sectors meet
    // in the same colour. A hue of 0.25 gives x = 1.5, so sector 1 with f = 0.5, down = 127 and
    // the colour (127, 255, 0).
    switch (sector) {
    case 0:
        return Color4B(255, up, 0, 255);
    case 1:
        return Color4B(down, 255, 0, 255);
    case 2:
        return Color4B(0, 255, up, 255);
    case 3:
        return Color4B(0, down, 255, 255);
    case 4:
        return Color4B(up, 0, 255, 255);
    default:
        return Color4B(255, 0, down, 255);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// QuadWaveNode

QuadWaveNode* QuadWaveNode::create(Texture2D* texture, int tileCount, float tileSize) {
    auto* node = new (std::nothrow) QuadWaveNode();
    if (node && node->init(texture, tileCount, tileSize)) {
        node->autorelease();
        return node;
    }
    // Deleting a half-built node is fine, as its destructor releases just the members that init
    // had set; if the allocation failed, deleting null does nothing.
    delete node;
    return nullptr;
}

QuadWaveNode::~QuadWaveNode() {
    if (_texture) {
        _texture->release();
    }
    if (_programState) {
        _programState->release();
    }
}

bool QuadWaveNode::init(Texture2D* texture, int tileCount, float tileSize) {
    // The negated comparison also turns away a NaN size, which a plain test for zero or less would
    // let through.
    if (!texture || tileCount <= 0 || tileCount > 256 || !(tileSize > 0.0f)) {
        return false;
    }
    _programState = texturedProgramState();
    if (!_programState) {
        return false;
    }
    _texture = texture;
    _texture->retain();
    _blend = blendFor(texture);
    _tileSize = tileSize;
    // Leaves a gap of a quarter tile: tiles of 40 stand 50 apart.
    _spacing = tileSize * 1.25f;
    // Both vectors get their final size here. draw hands out addresses of their elements, which a
    // later resize could move.
    _quads.resize(static_cast<size_t>(tileCount));
    _commands.resize(static_cast<size_t>(tileCount));
    for (V3F_C4B_T2F_Quad& quad : _quads) {
        setImageTexCoords(quad);
    }
    // Twice the tile size leaves room for the wave: from the middle a tile reaches at most 0.35 +
    // 0.5 = 0.85 of its size up or down.
    setContentSize(Size(_spacing * static_cast<float>(tileCount), tileSize * 2.0f));
    // Has to follow setContentSize, because getTileAnchor reads the height. It also gives the
    // quads positions before the first update.
    layOut();
    scheduleUpdate();
    return true;
}

// The anchor is the middle of the tile's column at the wave's rest height: with a spacing of 50,
// tile 0 is at x = 25 and tile 1 at x = 75.
Vec2 QuadWaveNode::getTileAnchor(int index) const {
    return Vec2((static_cast<float>(index) + 0.5f) * _spacing, _contentSize.height / 2.0f);
}

void QuadWaveNode::update(float delta) {
    // Positions are worked out from the total time and not from the last positions, so rounding
    // errors do not add up in them.
    _time += delta;
    layOut();
}

void QuadWaveNode::layOut() {
    // The wave lifts a tile by at most 0.35 of its size, so its anchor point
    // stays inside the tile's body.
    const float amplitude = _tileSize * 0.35f;
    // At a size of 40 the centre moves by up to 14 while the tile reaches 20 each way, which
    // leaves the anchor at least 6 inside.
    const float half = _tileSize / 2.0f;
    for (size_t i = 0; i < _quads.size(); ++i) {
        const Vec2 anchor = getTileAnchor(static_cast<int>(i));
        // One swing takes about 2.1 seconds (2 pi / 3). Neighbours are 0.7 radians apart, so about
        // nine tiles span a whole wave.
        const float y = anchor.y + amplitude * std::sin(_time * 3.0f + static_cast<float>(i) * 0.7f);
        setQuad(_quads[i], anchor.x - half, y - half, anchor.x + half, y + half, Color4B(255, 255, 255, 255));
    }
}

void QuadWaveNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    for (size_t i = 0; i < _quads.size(); ++i) {
        // The quad and the command are both members, since the queue is handed their addresses and
        // not copies made here.
        _commands[i].init(_globalZOrder, _texture, _programState, _blend, &_quads[i], 1, transform, flags);
        renderer->addCommand(&_commands[i]);
    }
}

// ---------------------------------------------------------------------------
// TriangleStarNode

TriangleStarNode* TriangleStarNode::create(Texture2D* white, float radius) {
    auto* node = new (std::nothrow) TriangleStarNode();
    if (node && node->init(white, radius)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

TriangleStarNode::~TriangleStarNode() {
    if (_texture) {
        _texture->release();
    }
    if (_programState) {
        _programState->release();
    }
}

bool TriangleStarNode::init(Texture2D* white, float radius) {
    if (!white || !(radius > 0.0f)) {
        return false;
    }
    _programState = texturedProgramState();
    if (!_programState) {
        return false;
    }
    _texture = white;
    _texture->retain();

    // Colours of the outer points, counter-clockwise from the top one.
    const Color4B tips[5] = {
        Color4B(255, 70, 70, 255),  Color4B(255, 190, 40, 255), Color4B(80, 210, 90, 255),
        Color4B(60, 150, 255, 255), Color4B(190, 90, 255, 255),
    };
    // Node space runs from (0, 0) to (2r, 2r); the centre vertex is in the middle.
    _vertices[0].vertices = Vec3(radius, radius, 0.0f);
    _vertices[0].colors = kCentreColour;
    _vertices[0].texCoords = Tex2F(0.5f, 0.5f);
    for (int k = 0; k < 10; ++k) {
        // The rim's ten vertices lie 36 degrees apart, starting straight up at 90 degrees. Even k
        // are the tips at the full radius, odd k the notches at 0.45 of it.
        const float angle = kPi / 2.0f + static_cast<float>(k) * kPi / 5.0f;
        const float r = (k % 2 == 0) ? radius : radius * 0.45f;
        V3F_C4B_T2F& v = _vertices[1 + k];
        v.vertices = Vec3(radius + r * std::cos(angle), radius + r * std::sin(angle), 0.0f);
        v.colors = (k % 2 == 0) ? tips[k / 2] : Color4B(255, 225, 150, 255);
        // All vertices sample the middle of the texture, so a white texture leaves just the
        // blended vertex colours.
        v.texCoords = Tex2F(0.5f, 0.5f);
        // Triangle k joins the centre, rim vertex k and the next one. The remainder closes the
        // star: k = 9 gives the indices 0, 10, 1.
        _indices[3 * k] = 0;
        _indices[3 * k + 1] = static_cast<unsigned short>(1 + k);
        _indices[3 * k + 2] = static_cast<unsigned short>(1 + (k + 1) % 10);
    }
    setContentSize(Size(2.0f * radius, 2.0f * radius));
    // Puts the node's position at the star's centre, so that it also turns and scales about that
    // point.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void TriangleStarNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    TrianglesCommand::Triangles triangles;
    triangles.verts = _vertices;
    // One centre and ten rim vertices; the 30 indices are ten triangles of three. Both counts must
    // follow the loop in init.
    triangles.vertCount = 11;
    triangles.indices = _indices;
    triangles.indexCount = 30;
    _command.init(_globalZOrder, _texture, _programState, blendFor(_texture), triangles, transform, flags);
    renderer->addCommand(&_command);
}

// ---------------------------------------------------------------------------
// CustomRingNode

CustomRingNode* CustomRingNode::create(float innerRadius, float outerRadius) {
    auto* node = new (std::nothrow) CustomRingNode();
    if (node && node->init(innerRadius, outerRadius)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool CustomRingNode::init(float innerRadius, float outerRadius) {
    // Written as negations so that NaN fails too. An inner radius of 0 is accepted and gives a
    // full disc.
    if (!(innerRadius >= 0.0f) || !(outerRadius > innerRadius)) {
        return false;
    }
    _inner = innerRadius;
    _outer = outerRadius;
    // Node space runs from (0, 0) to (2 outer, 2 outer) around the ring's centre.
    for (int i = 0; i <= kSegments; ++i) {
        // The loop includes kSegments, so the last pair lies on the first and closes the ring: 48
        // segments of 7.5 degrees need 49 pairs.
        const float angle = 2.0f * kPi * static_cast<float>(i) / kSegments;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Outer and inner vertices alternate, which is the order a triangle strip needs to fill
        // the band between the two circles.
        _strip[2 * i] = {_outer + _outer * c, _outer + _outer * s, 0.0f, Color4B()};
        _strip[2 * i + 1] = {_outer + _inner * c, _outer + _inner * s, 0.0f, Color4B()};
    }
    // Fills in the colours left blank above, so the ring is complete even if it is drawn before
    // its first update.
    colour();
    setContentSize(Size(2.0f * _outer, 2.0f * _outer));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The callback holds a plain pointer to the node. The command storing it is a member of that
    // node, so the queue must not run it after the node is gone.
    _command.drawCallback = [this] { onDraw(); };
    scheduleUpdate();
    return true;
}

void CustomRingNode::update(float delta) {
    _time += delta;
    colour();
}

void CustomRingNode::colour() {
    for (int i = 0; i <= kSegments; ++i) {
        // The hues move by a quarter of the wheel per second, a full turn in 4 seconds. The first
        // and last pairs are a whole wheel apart, which hue folds to the same colour, so no seam
        // shows.
        const Color4B c = hue(static_cast<float>(i) / kSegments + _time * 0.25f);
        _strip[2 * i].colour = c;
        // The inner edge is a darker shade of the same hue.
        _strip[2 * i + 1].colour = Color4B(c.r / 2, c.g / 2, c.b / 2, 255);
    }
}

void CustomRingNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Kept for onDraw, which takes no arguments and needs the transform for its uniforms.
    _modelView = transform;
    _command.init(_globalZOrder, transform, flags);
    renderer->addCommand(&_command);
}

void CustomRingNode::onDraw() {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    if (!program) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(_modelView);
    // Overwrites what is behind the ring; its colours are all opaque.
    GLStateCache::setBlendFunc(GL_ONE, GL_ZERO);

    // Client-side arrays: no vertex array object and no buffer bound.
    GLStateCache::bindVAO(0);
    // With a buffer bound, GL would take the pointers below as offsets into that buffer instead of
    // addresses in memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION |
                                      GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);
    const auto* base = reinterpret_cast<const unsigned char*>(_strip);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          base + offsetof(Vertex, x));
    // GL_TRUE scales the bytes to the range 0 to 1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          base + offsetof(Vertex, colour));
    // Two vertices for each of the 49 pairs, 98 in all, which make 96 triangles.
    const GLsizei count = 2 * (kSegments + 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, count);

    // The draw call above went straight to GL, so the renderer's statistics have to be told of it.
    Renderer* renderer = Director::getInstance()->getRenderer();
    if (renderer) {
        renderer->addDrawCalls(1);
        renderer->addDrawnVertices(static_cast<size_t>(count));
    }
}

// ---------------------------------------------------------------------------
// MinimapNode

const Color4F MinimapNode::kBackground{0.06f, 0.08f, 0.16f, 1.0f};

MinimapNode* MinimapNode::create(Texture2D* white, const Vec2& origin) {
    auto* node = new (std::nothrow) MinimapNode();
    if (node && node->init(white, origin)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// The camera is not released here: init adds it as a child and takes no reference of its own.
MinimapNode::~MinimapNode() {
    if (_frameBuffer) {
        _frameBuffer->release();
    }
    if (_white) {
        _white->release();
    }
    if (_programState) {
        _programState->release();
    }
}

bool MinimapNode::init(Texture2D* white, const Vec2& origin) {
    Director* director = Director::getInstance();
    if (!white || !director) {
        return false;
    }
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    // The buffer is sized in pixels, the rectangle on screen in points. A window of 1280 x 720
    // pixels gives 320 x 180; a side under 4 pixels truncates to 0 and is refused.
    const auto width = static_cast<unsigned int>(pixels.width * kScale);
    const auto height = static_cast<unsigned int>(pixels.height * kScale);
    if (width == 0 || height == 0) {
        return false;
    }
    _programState = texturedProgramState();
    if (!_programState) {
        return false;
    }
    _white = white;
    _white->retain();

    // The camera's pass draws into a frame buffer of a quarter of the
    // window; the director clears it to kBackground at the start of a frame.
    _frameBuffer = experimental::FrameBuffer::create(1, width, height);
    experimental::RenderTarget* target = experimental::RenderTarget::create(width, height);
    if (!_frameBuffer || !target || !target->getTexture()) {
        return false;
    }
    _frameBuffer->retain();
    _frameBuffer->attachRenderTarget(target);
    _frameBuffer->setClearColor(kBackground);

    _camera = Camera::create();
    if (!_camera) {
        return false;
    }
    _camera->setCameraFlag(kCameraFlag);
    _camera->setFrameBufferObject(_frameBuffer);
    // The viewport is in fractions of the target, so this one covers the whole frame buffer.
    _camera->setViewport(experimental::Viewport(0.0f, 0.0f, 1.0f, 1.0f));
    addChild(_camera);

    _picture = Rect(origin.x, origin.y, points.width * kScale, points.height * kScale);
    // The frame is a full quad 3 points larger on each side, not four strips; the picture drawn
    // over it leaves just the border visible.
    setQuad(_frameQuad, _picture.getMinX() - kFrameWidth, _picture.getMinY() - kFrameWidth,
            _picture.getMaxX() + kFrameWidth, _picture.getMaxY() + kFrameWidth, kFrameColour);
    setImageTexCoords(_frameQuad);
    setQuad(_pictureQuad, _picture.getMinX(), _picture.getMinY(), _picture.getMaxX(), _picture.getMaxY(),
            Color4B(255, 255, 255, 255));
    // The frame buffer's first row is the bottom of the picture.
    _pictureQuad.bl.texCoords = Tex2F(0.0f, 0.0f);
    // So v grows upward here, the reverse of setImageTexCoords.
    _pictureQuad.br.texCoords = Tex2F(1.0f, 0.0f);
    _pictureQuad.tl.texCoords = Tex2F(0.0f, 1.0f);
    _pictureQuad.tr.texCoords = Tex2F(1.0f, 1.0f);
    return true;
}

// With the picture's corner at (20, 30), the scene point (400, 200) appears at (20 + 100, 30 + 50)
// = (120, 80).
Vec2 MinimapNode::toPicture(const Vec2& scenePoint) const {
    return Vec2(_picture.getMinX() + scenePoint.x * kScale, _picture.getMinY() + scenePoint.y * kScale);
}

void MinimapNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Texture2D* picture =
        _frameBuffer->getRenderTarget() ? _frameBuffer->getRenderTarget()->getTexture() : nullptr;
    if (!picture) {
        // Without a texture the frame is left out as well, so no empty border appears.
        return;
    }
    _frameCommand.init(_globalZOrder, _white, _programState, BlendFunc::DISABLE, &_frameQuad, 1, transform,
                       flags);
    // Queued before the picture at the same global order, so that the picture lands on top.
    // Blending is off for both, and the alpha the camera left in the buffer has no effect.
    renderer->addCommand(&_frameCommand);
    _pictureCommand.init(_globalZOrder, picture, _programState, BlendFunc::DISABLE, &_pictureQuad, 1,
                         transform, flags);
    renderer->addCommand(&_pictureCommand);
}

} // namespace demo
