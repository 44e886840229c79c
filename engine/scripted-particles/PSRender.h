#pragma once
// The renderers of scripted techniques: the base every renderer shares, the
// base of the renderers that build their own vertices into GL buffers, and
// the billboard renderer, which draws every live particle as one textured,
// coloured quad in a single mesh command a frame.
// Depends on: the 3-D particle base, PSParticle3D, the renderer row
// (buffers, programs, mesh command, textures).

#include "engine/renderer/MeshCommand.h"
#include "engine/scripted-particles/PSParticle3D.h"
#include "engine/three-d/ParticleSystem3D.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class GLProgramState;
class IndexBuffer;
class Texture2D;
class VertexBuffer;

class PSRender : public Particle3DRender {
public:
    virtual void prepare() {}
    virtual void unPrepare() {}
    virtual void updateRender(PSParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}
    // A new autoreleased renderer of the same kind and settings.
    virtual PSRender* clone() = 0;
    void copyAttributesTo(PSRender* render) const;

    // True when the renderer applies the system's rotation itself.
    bool isFollowsSystemRotation() const { return _followsSystemRotation; }
    const std::string& getTypeName() const { return _typeName; }
    void setTypeName(const std::string& type) { _typeName = type; }

protected:
    PSRender() = default;

    bool _followsSystemRotation = false;
    std::string _typeName;
};

// The vertex of the quad, box, sphere and chain renderers: 36 bytes.
struct ParticleVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 color;
};
static_assert(sizeof(ParticleVertex) == 36, "ParticleVertex is 36 bytes");

// The drawing parts shared by the renderers that build ParticleVertex
// meshes and by billboard chains.
// A program state for ParticleVertex meshes: the textured program when
// textureFile loads (the texture goes to *texture), the colour program
// otherwise. Autoreleased; null only when the program is missing.
GLProgramState* createParticleProgramState(const std::string& textureFile, Texture2D** texture);
// A mesh command marked transparent and skip-batching, owned by the caller.
MeshCommand* newParticleMeshCommand();
// Uploads the vertex and index counts given from the arrays and queues the
// mesh command: one draw with the blend function, the texture (0 without)
// and the transform as given.
struct ParticleMeshDraw {
    MeshCommand* command = nullptr;
    GLProgramState* programState = nullptr;
    RenderState::StateBlock* stateBlock = nullptr;
    Texture2D* texture = nullptr;
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
};
void queueParticleMesh(Renderer* renderer, const ParticleMeshDraw& draw, const std::vector<ParticleVertex>& vertices,
                       size_t vertexCount, const std::vector<uint16_t>& indices, size_t indexCount,
                       const Mat4& transform, const BlendFunc& blend);

class PSParticle3DEntityRender : public PSRender {
public:
    ~PSParticle3DEntityRender() override;

    // Sets the graphics up again with the texture file it was made with.
    void reset() override;
    // The program (textured when the file loads), its vertex layout, a new
    // mesh command, and the drawing state from the depth flags. Always true.
    bool setUpGraphics(const std::string& textureFile);

    RenderState::StateBlock* getDrawStateBlock() const { return _drawStateBlock; }
    Texture2D* getTexture() const { return _texture; }
    GLProgramState* getProgramState() const { return _glProgramState; }
    VertexBuffer* getVertexBuffer() const { return _vertexBuffer; }
    IndexBuffer* getIndexBuffer() const { return _indexBuffer; }
    const std::vector<ParticleVertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    MeshCommand* getMeshCommand() const { return _meshCommand; }

protected:
    PSParticle3DEntityRender();

    // The GL buffers for quota particles of 4 vertices and 6 indices, made at
    // the first frame with particles; false when one cannot be made.
    bool ensureBuffers(unsigned int quota);
    // Each missing GL buffer made on its own for the counts, with the CPU
    // array of the same size: one that fails is tried again the next frame
    // without replacing the other. False while one is missing;
    // *indexBufferMade tells that this call made the index buffer.
    bool ensureSizedBuffers(size_t vertexCount, size_t indexCount, bool* indexBufferMade);
    // Uploads the vertices and indices and queues one mesh command; the
    // counts default to the arrays' lengths.
    void submit(Renderer* renderer, const Mat4& transform, const BlendFunc& blend, size_t vertexCount = SIZE_MAX,
                size_t indexCount = SIZE_MAX);

    MeshCommand* _meshCommand = nullptr;
    RenderState::StateBlock* _drawStateBlock = nullptr;
    Texture2D* _texture = nullptr;
    GLProgramState* _glProgramState = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    std::vector<ParticleVertex> _vertices;
    std::vector<uint16_t> _indices;
    std::string _textureFile;
};

class PSParticle3DQuadRender : public PSParticle3DEntityRender {
public:
    enum class BillboardType {
        POINT = 0,
        ORIENTED_COMMON = 1,
        ORIENTED_SELF = 2,
        ORIENTED_SHAPE = 3,
        PERPENDICULAR_COMMON = 4,
        PERPENDICULAR_SELF = 5,
    };
    enum class BillboardOrigin {
        TOP_LEFT = 0,
        TOP_CENTER = 1,
        TOP_RIGHT = 2,
        CENTER_LEFT = 3,
        CENTER = 4,
        CENTER_RIGHT = 5,
        BOTTOM_LEFT = 6,
        BOTTOM_CENTER = 7,
        BOTTOM_RIGHT = 8,
    };
    enum class BillboardRotationType {
        TEXCOORD = 0,
        VERTEX = 1,
    };

    // 16-bit indices address 65,535 vertices: at most this many quads.
    static constexpr unsigned int kMaxQuads = 10922;

    static PSParticle3DQuadRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    PSParticle3DQuadRender* clone() override;

    // The perpendicular types turn face culling off, the others on.
    void setBillboardType(BillboardType type);
    BillboardType getBillboardType() const { return _billboardType; }
    void setOrigin(BillboardOrigin origin) { _origin = origin; }
    BillboardOrigin getOrigin() const { return _origin; }
    void setRotationType(BillboardRotationType type) { _rotationType = type; }
    BillboardRotationType getRotationType() const { return _rotationType; }
    void setCommonDirection(const Vec3& direction) { _commonDirection = direction; }
    const Vec3& getCommonDirection() const { return _commonDirection; }
    void setCommonUpVector(const Vec3& up) { _commonUpVector = up; }
    const Vec3& getCommonUpVector() const { return _commonUpVector; }
    // A count of 0 is taken as 1: the atlas has at least one row and column.
    void setTextureCoordsRows(unsigned short rows);
    void setTextureCoordsColumns(unsigned short columns);
    unsigned short getTextureCoordsRows() const { return _textureCoordsRows; }
    unsigned short getTextureCoordsColumns() const { return _textureCoordsColumns; }

    // The particle's cell of the atlas, written into its texture coordinates.
    void computeTextureCell(PSParticle3D* particle) const;

protected:
    PSParticle3DQuadRender() = default;

private:
    BillboardType _billboardType = BillboardType::POINT;
    BillboardOrigin _origin = BillboardOrigin::CENTER;
    BillboardRotationType _rotationType = BillboardRotationType::TEXCOORD;
    Vec3 _commonDirection{0.0f, 0.0f, 1.0f};
    Vec3 _commonUpVector{0.0f, 1.0f, 0.0f};
    unsigned short _textureCoordsRows = 1;
    unsigned short _textureCoordsColumns = 1;
    float _rowStep = 1.0f;
    float _columnStep = 1.0f;
    bool _reportedQuota = false;
};

} // namespace engine
