/*
 * Shows a lit, turning cube on the left and a staircase of four coloured squares on the right,
 * both placed by nodes3dLayout from the window size. A scheduled callback turns the cube and moves
 * a point light round it. On each draw LitCubeNode reads the lights from its scene, writes them
 * into its own program state and queues one mesh command, so moved or switched lights show without
 * being reported to the cube.
 */
#include "app/pages/Nodes3dPage.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Scene.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/MeshVertexIndexData.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace demo {

using namespace engine;

// Ordered from the lowest square to the topmost; the index that picks the colour also sets the
// square's offset.
const std::array<Color4B, 4> kStackColours = {Color4B(40, 90, 200, 255), Color4B(40, 190, 190, 255),
                                              Color4B(240, 170, 40, 255), Color4B(220, 60, 60, 255)};

namespace {

constexpr float kPi = 3.14159265f;

// Degrees per second the cube turns, and seconds per orbit of the point light.
constexpr float kTurnSpeed = 40.0f;
constexpr float kOrbitSeconds = 6.0f;

// Goes to the vertex buffer byte for byte, so the order and sizes of the fields must agree with
// the attribute list in makeCube.
struct CubeVertex {
    Vec3 position;
    Vec3 normal;
};

// Four corners per face (of the eight corners of the cube, as bit patterns
// x = bit 0, y = bit 1, z = bit 2), counter-clockwise seen from outside.
const int kFaceCorners[6][4] = {
    {1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1},
};
// In the same order as the rows of kFaceCorners. Row 0 lists corners 1, 3, 7 and 5, which all have
// bit 0 set, and so pairs with the normal along +x.
const Vec3 kFaceNormals[6] = {Vec3(1, 0, 0),  Vec3(-1, 0, 0), Vec3(0, 1, 0),
                              Vec3(0, -1, 0), Vec3(0, 0, 1),  Vec3(0, 0, -1)};

// Builds a cube centred on the origin from 24 vertices and 36 indices. The eight corners cannot be
// shared between faces, because each face needs its own normal for flat lighting. Returns null
// when a buffer cannot be made.
MeshIndexData* makeCube(float size) {
    std::vector<CubeVertex> vertices;
    std::vector<unsigned short> indices;
    const float h = size * 0.5f;
    for (int face = 0; face < 6; ++face) {
        const auto first = static_cast<unsigned short>(vertices.size());
        for (int corner : kFaceCorners[face]) {
            // Each bit picks a side: corner 5 has bits 0 and 2 set and becomes (h, -h, h).
            const Vec3 position((corner & 1) ? h : -h, (corner & 2) ? h : -h, (corner & 4) ? h : -h);
            vertices.push_back({position, kFaceNormals[face]});
        }
        // Two triangles along the diagonal from 0 to 2, both keeping the winding of the face. The
        // third face starts at vertex 8 and gives 8, 9, 10 and 8, 10, 11.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(static_cast<unsigned short>(first + i));
        }
    }
    VertexBuffer* vertexBuffer = VertexBuffer::create(sizeof(CubeVertex), static_cast<int>(vertices.size()));
    IndexBuffer* indexBuffer =
        IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, static_cast<int>(indices.size()));
    if (!vertexBuffer || !indexBuffer) {
        return nullptr;
    }
    vertexBuffer->updateVertices(vertices.data(), static_cast<int>(vertices.size()), 0);
    indexBuffer->updateIndices(indices.data(), static_cast<int>(indices.size()), 0);
    // Three floats of 4 bytes each make the 12 bytes of both attributes.
    const std::vector<MeshVertexAttrib> layout = {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                                                  {3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_NORMAL, 12}};
    return MeshIndexData::create("cube", MeshVertexData::create(vertexBuffer, layout), indexBuffer);
}

// A light's colour as the lit program takes it: 0 to 1, times the intensity.
Vec3 lightColour(const BaseLight* light) {
    const Color3B& c = light->getDisplayedColor();
    return Vec3(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f) * light->getIntensity();
}

Vec3 worldPosition(const Node* node) {
    // The matrix is stored by columns, so its translation lies in elements 12 to 14.
    const Mat4 world = node->getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

Vec3 unit(Vec3 v) {
    v.normalize();
    return v;
}

} // namespace

// Scales the pieces by the shorter side so that they keep their shape in any window. For 960 x 640
// the cube is 204.8 wide about (288, 320), the squares are 140.8 wide and step by 42.24, and the
// stack starts at about (538.2, 186.2).
Nodes3dLayout nodes3dLayout(const Size& window) {
    Nodes3dLayout layout;
    const float small = std::min(window.width, window.height);
    layout.cubeCentre = Vec2(window.width * 0.3f, window.height * 0.5f);
    layout.cubeSize = small * 0.32f;
    layout.squareSize = small * 0.22f;
    layout.squareStep = layout.squareSize * 0.3f;
    // Four squares, each one step further, span one square and three steps: 140.8 + 126.72 =
    // 267.52 in the same window. Half of it is taken off below to centre the stack.
    const float stackSide = layout.squareSize + 3 * layout.squareStep;
    layout.stackOrigin =
        Vec2(window.width * 0.7f - stackSide * 0.5f, window.height * 0.5f - stackSide * 0.5f);
    return layout;
}

// ---------------------------------------------------------------------------
// The lit cube

LitCubeNode* LitCubeNode::create(float size, const Vec4& colour) {
    auto* node = new (std::nothrow) LitCubeNode();
    if (node && node->init(size, colour)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

LitCubeNode::~LitCubeNode() {
    if (_material) {
        _material->release();
    }
    if (_mesh) {
        _mesh->release();
    }
}

bool LitCubeNode::init(float size, const Vec4& colour) {
    // Written as a negated test so that a size that is not a number is refused along with zero and
    // negative ones.
    if (!(size > 0.0f) || !Node::init()) {
        return false;
    }
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
    _mesh = makeCube(size);
    if (!program || !_mesh) {
        return false;
    }
    _mesh->retain();
    // The program comes from a shared cache, but the state is this cube's own, which keeps its
    // colour and light values apart from other users of the program.
    _programState = GLProgramState::create(program);
    _material = Material::createWithGLProgramState(_programState);
    if (!_material) {
        return false;
    }
    _material->retain();
    // Set once, as the colour stays fixed; the light values are written again at every draw.
    _programState->setUniformVec4("u_color", colour);

    Pass* pass = _material->getTechnique()->getPassByIndex(0);
    // Matches the mesh's position and normal to the program's inputs, so it needs both the mesh
    // and the state to exist.
    pass->setVertexAttribBinding(VertexAttribBinding::create(_mesh, _programState));
    // A solid: its own depth, and only the faces that look at the viewer.
    pass->getStateBlock()->setDepthWrite(true);
    // Relies on the counter-clockwise corners in kFaceCorners: a face listed the other way round
    // would disappear from the outside.
    pass->getStateBlock()->setCullFace(true);

    _command.genMaterialID(0, _material, _mesh->getVertexBuffer()->getVBO(),
                           _mesh->getIndexBuffer()->getVBO(), BlendFunc::DISABLE);
    return true;
}

// Takes the first enabled directional, point and spot light in the scene's list and ignores
// further ones of those kinds, while ambient lights add up. Outside a scene the ambient and the
// other colours all stay black.
void LitCubeNode::setLightUniforms() {
    const DirectionLight* direction = nullptr;
    const PointLight* point = nullptr;
    const SpotLight* spot = nullptr;
    Vec3 ambient;
    if (Scene* scene = getScene()) {
        for (BaseLight* light : scene->getLights()) {
            // Skipped before the choice is made, so a light switched off leaves its place to the
            // next of its kind.
            if (!light->isEnabled()) {
                continue;
            }
            switch (light->getLightType()) {
            case LightType::DIRECTIONAL:
                direction = direction ? direction : static_cast<const DirectionLight*>(light);
                break;
            case LightType::POINT:
                point = point ? point : static_cast<const PointLight*>(light);
                break;
            case LightType::SPOT:
                spot = spot ? spot : static_cast<const SpotLight*>(light);
                break;
            case LightType::AMBIENT:
                ambient += lightColour(light);
                break;
            }
        }
    }
    // A kind without a light gets black, which adds nothing.
    GLProgramState* s = _programState;
    s->setUniformVec3("u_AmbientLightSourceColor", ambient);
    s->setUniformVec3("u_DirLightSourceColor", direction ? lightColour(direction) : Vec3());
    // The direction is brought to length 1, and the stand-by used without a light has that length
    // too.
    s->setUniformVec3("u_DirLightSourceDirection",
                      direction ? unit(direction->getDirectionInWorld()) : Vec3(0, 0, -1));
    s->setUniformVec3("u_PointLightSourceColor", point ? lightColour(point) : Vec3());
    s->setUniformVec3("u_PointLightSourcePosition", point ? worldPosition(point) : Vec3());
    // The program takes one over the range. A range of 512 gives about 0.00195, and a range of 0
    // gives 0 instead of a division by zero.
    s->setUniformFloat("u_PointLightSourceRangeInverse",
                       point && point->getRange() > 0 ? 1.0f / point->getRange() : 0);
    s->setUniformVec3("u_SpotLightSourceColor", spot ? lightColour(spot) : Vec3());
    s->setUniformVec3("u_SpotLightSourcePosition", spot ? worldPosition(spot) : Vec3());
    s->setUniformVec3("u_SpotLightSourceDirection",
                      spot ? unit(spot->getDirectionInWorld()) : Vec3(0, 0, -1));
    s->setUniformFloat("u_SpotLightSourceInnerAngleCos", spot ? spot->getCosInnerAngle() : 1.0f);
    s->setUniformFloat("u_SpotLightSourceOuterAngleCos", spot ? spot->getCosOuterAngle() : 1.0f);
    s->setUniformFloat("u_SpotLightSourceRangeInverse",
                       spot && spot->getRange() > 0 ? 1.0f / spot->getRange() : 0);
}

void LitCubeNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    setLightUniforms();
    // The command is a member because the renderer is handed its address and runs it later, after
    // this method has returned.
    _command.init(_globalZOrder, _material, _mesh->getVertexBuffer()->getVBO(),
                  _mesh->getIndexBuffer()->getVBO(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                  _mesh->getIndexBuffer()->getIndexNumber(), transform, flags);
    // In keeping with the disabled blending and the depth write chosen in init.
    _command.setTransparent(false);
    renderer->addCommand(&_command);
}

// ---------------------------------------------------------------------------
// The page

Scene* createNodes3dPage(const PageContext& context) {
    (void)context;
    Scene* scene = Scene::create();
    if (!scene) {
        return nullptr;
    }
    const Size window = Director::getInstance()->getWinSize();
    const Nodes3dLayout layout = nodes3dLayout(window);

    LitCubeNode* cube = LitCubeNode::create(layout.cubeSize, Vec4(0.45f, 0.75f, 1.0f, 1.0f));
    if (!cube) {
        return nullptr;
    }
    // The cube turns about its own vertical axis, tipped towards the viewer.
    Node* tilt = Node::create();
    // The tilt needs a node of its own, since the callback below overwrites the cube's whole
    // rotation on each call.
    tilt->setPosition(layout.cubeCentre);
    tilt->setRotation3D(Vec3(25.0f, 0.0f, 0.0f));
    tilt->addChild(cube);
    scene->addChild(tilt);

    // Light from the upper left front, a warm point light circling the cube
    // and a little light from everywhere.
    scene->addChild(DirectionLight::create(Vec3(0.6f, -1.0f, -1.6f), Color3B(170, 170, 170)));
    scene->addChild(AmbientLight::create(Color3B(50, 50, 60)));
    // The empty position is filled in by the first call of animate. The range of 2.5 cube sizes is
    // well beyond the orbit's radius of 0.9, so the light reaches the cube all the way round.
    PointLight* orbiter = PointLight::create(Vec3(), Color3B(255, 140, 60), layout.cubeSize * 2.5f);
    scene->addChild(orbiter);

    float time = 0.0f;
    // The clock is captured by value and mutable, so it lives inside the callback between calls.
    // The cube and the light are plain pointers; both belong to the scene that runs the callback
    // and last as long as it does.
    auto animate = [cube, orbiter, layout, time](float delta) mutable {
        time += delta;
        // Wraps at a full turn: after 10 seconds, 400 degrees become 40.
        cube->setRotation3D(Vec3(0.0f, std::fmod(time * kTurnSpeed, 360.0f), 0.0f));
        const float angle = 2.0f * kPi * time / kOrbitSeconds;
        // The cube's corners lie about 0.87 of its size from the centre, so an orbit of 0.9 stays
        // outside the cube.
        const float radius = layout.cubeSize * 0.9f;
        orbiter->setPosition3D(Vec3(layout.cubeCentre.x + radius * std::cos(angle),
                                    layout.cubeCentre.y + layout.cubeSize * 0.3f, radius * std::sin(angle)));
    };
    // Places the light before the first frame. The delta of 0 leaves the clock at its start for
    // the copy that is scheduled next.
    animate(0.0f);
    scene->schedule(animate, "nodes3d.animate");

    // Added out of order: the visit sorts both lists, and the protected
    // children land between the ordinary ones.
    ProtectedNode* stack = ProtectedNode::create();
    stack->setPosition(layout.stackOrigin);
    auto square = [&](int index) {
        LayerColor* layer = LayerColor::create(kStackColours[static_cast<size_t>(index)], layout.squareSize,
                                               layout.squareSize);
        layer->setPosition(Vec2(index * layout.squareStep, index * layout.squareStep));
        return layer;
    };
    // Drawn from the back, the squares come as 0, 1, 2, 3: ordinary at -1, protected at -1,
    // protected at 1, ordinary at 1. Each covers part of the one before, so a wrong order would
    // show at once.
    stack->addChild(square(3), 1);
    stack->addProtectedChild(square(2), 1);
    stack->addProtectedChild(square(1), -1);
    stack->addChild(square(0), -1);
    scene->addChild(stack);
    return scene;
}

} // namespace demo
