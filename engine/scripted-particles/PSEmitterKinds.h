#pragma once
// Emitters that place particles from data rather than a shape: at listed
// positions, on the surface of a named mesh, and where the particles of a
// master technique start.
// Depends on: PSEmitter, PSParticle3D (listener), PSBehaviours.

#include "engine/scripted-particles/PSEmitter.h"

#include <string>
#include <vector>

namespace engine {

// "Position": particles at the listed positions, in turn once per start or
// at random entries for as long as the emitter runs.
class PSPositionEmitter : public PSEmitter {
public:
    static PSPositionEmitter* create();
    PSPositionEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    unsigned short calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PSParticle3D* particle) override;

    void addPosition(const Vec3& position) { _positions.push_back(position); }
    const std::vector<Vec3>& getPositions() const { return _positions; }
    void setRandomized(bool randomized) { _randomized = randomized; }
    bool isRandomized() const { return _randomized; }

private:
    std::vector<Vec3> _positions;
    bool _randomized = true;
    size_t _index = 0;
};

enum class PSMeshSurfaceDistribution : uint32_t {
    HOMOGENEOUS = 0,
    HETEROGENEOUS_1 = 1,
    HETEROGENEOUS_2 = 2,
    VERTEX = 3,
    EDGE = 4,
};

struct PSMeshTriangle {
    float squareSurface = 0.0f;
    Vec3 surfaceNormal;
    Vec3 vertex1;
    Vec3 vertex2;
    Vec3 vertex3;
    Vec3 vertexNormal1;
    Vec3 vertexNormal2;
    Vec3 vertexNormal3;
    // Of the edges 1-2, 2-3 and 3-1.
    Vec3 edgeNormal1;
    Vec3 edgeNormal2;
    Vec3 edgeNormal3;

    // Uniform over the triangle.
    Vec3 getRandomTrianglePosition() const;
    void getRandomEdgePositionAndNormal(Vec3& position, Vec3& normal) const;
    void getRandomVertexAndNormal(Vec3& position, Vec3& normal) const;
};

struct PSMeshInfo {
    std::vector<PSMeshTriangle> triangles;
    PSMeshSurfaceDistribution distribution = PSMeshSurfaceDistribution::HOMOGENEOUS;

    // The caller makes sure the list is not empty. The homogeneous kinds
    // favour the first triangles (a half-normal spread over the list).
    size_t getRandomTriangleIndex() const;
    void getRandomPositionAndNormal(size_t index, Vec3& position, Vec3& normal) const;
};

// "MeshSurface": particles on the triangles of a mesh info, aimed along the
// surface normal with automatic direction. Nothing here loads a mesh: the
// info holds the triangles it is given.
class PSMeshSurfaceEmitter : public PSEmitter {
public:
    static PSMeshSurfaceEmitter* create();
    ~PSMeshSurfaceEmitter() override;
    PSMeshSurfaceEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void prepare() override;
    unsigned short calculateRequestedParticles(float timeElapsed) override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void setMeshName(const std::string& name, bool build = true);
    const std::string& getMeshName() const { return _meshName; }
    // A new, empty mesh info with the current distribution.
    void buildMeshInfo();
    PSMeshInfo* getMeshInfo() const { return _meshInfo; }
    void setDistribution(PSMeshSurfaceDistribution distribution) { _distribution = distribution; }
    PSMeshSurfaceDistribution getDistribution() const { return _distribution; }
    void setScale(const Vec3& scale) { _scale = scale; }
    const Vec3& getScale() const { return _scale; }
    void setOrientation(const Quaternion& orientation) { _orientation = orientation; }
    size_t getTriangleIndex() const { return _triangleIndex; }

private:
    PSMeshSurfaceEmitter() = default;

    std::string _meshName;
    Quaternion _orientation;
    Vec3 _scale{1.0f, 1.0f, 1.0f};
    PSMeshSurfaceDistribution _distribution = PSMeshSurfaceDistribution::HOMOGENEOUS;
    PSMeshInfo* _meshInfo = nullptr;
    size_t _triangleIndex = 0;
    bool _directionSet = false;
};

// "Slave": one particle for every particle a master technique of the same
// system emits, where and as that one starts; the new particle's "Slave"
// behaviours follow the master particle. Emits nothing by itself.
class PSSlaveEmitter : public PSEmitter, public PSListener {
public:
    static PSSlaveEmitter* create();
    PSSlaveEmitter* clone() override;
    void copyAttributesTo(PSEmitter* emitter) override;
    void notifyStart() override;
    void prepare() override;
    void unPrepare() override;
    void initParticlePosition(PSParticle3D* particle) override;
    void initParticleDirection(PSParticle3D* particle) override;

    void particleEmitted(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;

    void setMasterTechniqueName(const std::string& name) { _masterTechniqueName = name; }
    const std::string& getMasterTechniqueName() const { return _masterTechniqueName; }
    // Only the particles of this emitter of the master technique count from now on.
    void setMasterEmitterName(const std::string& name);
    const std::string& getMasterEmitterName() const { return _masterEmitterName; }
    PSParticle3D* getMasterParticle() const { return _masterParticle; }

private:
    PSSlaveEmitter() = default;
    // The sibling technique named as master, or null.
    PSParticleSystem3D* findMasterTechnique() const;

    PSParticle3D* _masterParticle = nullptr;
    std::string _masterTechniqueName;
    std::string _masterEmitterName;
    Vec3 _masterPosition;
    Vec3 _masterDirection;
    bool _masterEmitterNameSet = false;
};

} // namespace engine
