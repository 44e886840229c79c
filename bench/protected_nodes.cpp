// Per-frame cost of the pieces widgets and 3-D meshes stand on, on an
// 800 x 600 off-screen target, one director frame per iteration (scheduler
// tick, visit through the default camera, the renderer's pass).
//
// BM_ProtectedNodes: protected nodes, each with three protected and two
// ordinary children and one component that turns its owner a little every
// update; every node is visited and every component updated each frame.
//
// BM_MeshRuns: 100 mesh commands over 10 meshes, queued run by run so that
// each run of 10 shares one material id: the renderer sets each run up once
// and then only draws.
//
// The time reported, and the counter "engine_ms", is the frame's CPU time of
// the main thread minus the time inside the GL calls where the driver does
// its work (bench/support/DriverTime.h), reported apart as "gl_ms".
// "allocs_per_frame" counts operator new calls after warm-up.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/MeshCommand.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Component.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Scene.h"
#include "tests/support/CubeMesh.h"

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <array>
#include <vector>

#include "bench/support/OffscreenBench.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The context and director shared by every run.
struct Stage : OffscreenStage {
    Stage() : OffscreenStage(kWidth, kHeight) {
        if (director) {
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

// Makes the scene the running one, draws its first frame, then times one
// director frame per iteration after five of warm-up (lists, buffers and
// caches reach their size).
void measureFrames(benchmark::State& state, Scene* scene) {
    Stage& s = stage();
    s.show(scene);
    s.director->mainLoop(1.0f / 60);
    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 5);
}

// --- protected nodes ---------------------------------------------------------

// Turns its owner a little every update, so that every frame recomputes the
// transforms below it.
class Turner : public Component {
public:
    static Turner* create() {
        auto* turner = new Turner();
        turner->setName("turner");
        turner->autorelease();
        return turner;
    }
    void update(float delta) override {
        Node* owner = getOwner();
        owner->setRotation(owner->getRotation() + delta * 10.0f);
    }
};

void BM_ProtectedNodes(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Scene* scene = Scene::create();
    scene->retain();
    const int columns = 40;
    for (int i = 0; i < count; ++i) {
        ProtectedNode* widget = ProtectedNode::create();
        widget->setPosition(Vec2(float(10 + (i % columns) * 19), float(10 + (i / columns) * 19)));
        widget->setContentSize(Size(16, 16));
        for (int z : {-1, 0, 1}) {
            widget->addProtectedChild(Node::create(), z);
        }
        widget->addChild(Node::create(), -1);
        widget->addChild(Node::create(), 1);
        widget->addComponent(Turner::create());
        scene->addChild(widget);
    }
    measureFrames(state, scene);
    state.counters["protected_nodes"] = count;
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// --- mesh commands -----------------------------------------------------------

constexpr int kMeshes = 10;
constexpr int kCommandsPerMesh = 10;

// Queues every command of its meshes each frame, mesh by mesh.
class MeshField : public Node {
public:
    static MeshField* create() {
        auto* field = new MeshField();
        field->init();
        field->autorelease();
        return field;
    }

    ~MeshField() override {
        for (Mesh& mesh : _meshes) {
            mesh.vertices->release();
            mesh.indices->release();
            mesh.programState->release();
            mesh.stateBlock->release();
        }
    }

    bool init() override {
        const std::vector<testsupport::CubeVertex> vertices = testsupport::cubeVertices(20.0f);
        const std::vector<unsigned short> indices = testsupport::cubeIndices();
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION);
        for (int m = 0; m < kMeshes; ++m) {
            Mesh& mesh = _meshes[static_cast<size_t>(m)];
            mesh.vertices = VertexBuffer::create(sizeof(testsupport::CubeVertex), int(vertices.size()));
            mesh.indices = IndexBuffer::create(IndexBuffer::IndexType::SHORT_16, int(indices.size()));
            mesh.vertices->updateVertices(vertices.data(), int(vertices.size()), 0);
            mesh.indices->updateIndices(indices.data(), int(indices.size()), 0);
            mesh.programState = GLProgramState::create(program);
            mesh.programState->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, GL_FLOAT,
                                                      GL_FALSE, sizeof(testsupport::CubeVertex), nullptr);
            mesh.programState->setUniformVec4("u_color", Vec4(0.1f * float(m), 0.5f, 1.0f, 1.0f));
            mesh.stateBlock = RenderState::StateBlock::create();
            mesh.stateBlock->setDepthWrite(true);
            mesh.vertices->retain();
            mesh.indices->retain();
            mesh.programState->retain();
            mesh.stateBlock->retain();
            for (int c = 0; c < kCommandsPerMesh; ++c) {
                MeshCommand& command = _commands[static_cast<size_t>(m * kCommandsPerMesh + c)];
                command.genMaterialID(0, mesh.programState, mesh.vertices->getVBO(), mesh.indices->getVBO(),
                                      BlendFunc::DISABLE);
                Mat4::createTranslation(float(40 + c * 70), float(40 + m * 55), 0.0f,
                                        &_transforms[static_cast<size_t>(m * kCommandsPerMesh + c)]);
            }
        }
        return Node::init();
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        for (int m = 0; m < kMeshes; ++m) {
            const Mesh& mesh = _meshes[static_cast<size_t>(m)];
            for (int c = 0; c < kCommandsPerMesh; ++c) {
                const size_t i = static_cast<size_t>(m * kCommandsPerMesh + c);
                _commands[i].init(_globalZOrder, 0, mesh.programState, mesh.stateBlock,
                                  mesh.vertices->getVBO(), mesh.indices->getVBO(), GL_TRIANGLES,
                                  GL_UNSIGNED_SHORT, 36, transform * _transforms[i], flags);
                _commands[i].setTransparent(false);
                renderer->addCommand(&_commands[i]);
            }
        }
    }

    // Commands that a run's set-up gave a vertex array object: one per run.
    int countSetUps() const {
        int setUps = 0;
        for (const MeshCommand& command : _commands) {
            setUps += command.getVAO() != 0 ? 1 : 0;
        }
        return setUps;
    }

private:
    struct Mesh {
        VertexBuffer* vertices = nullptr;
        IndexBuffer* indices = nullptr;
        GLProgramState* programState = nullptr;
        RenderState::StateBlock* stateBlock = nullptr;
    };

    MeshField() = default;

    std::array<Mesh, kMeshes> _meshes;
    std::array<MeshCommand, kMeshes * kCommandsPerMesh> _commands;
    std::array<Mat4, kMeshes * kCommandsPerMesh> _transforms;
};

void BM_MeshRuns(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Scene* scene = Scene::create();
    scene->retain();
    MeshField* field = MeshField::create();
    scene->addChild(field);
    measureFrames(state, scene);
    state.counters["set_ups"] = field->countSetUps();
    state.counters["mesh_commands"] = kMeshes * kCommandsPerMesh;
    scene->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace

BENCHMARK(BM_ProtectedNodes)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
