#pragma once

// The node that shows a 3-D model read from a model file: its meshes with
// their materials and skins, its skeleton, child sprites and plain nodes for
// the rest of the model's node tree, and attach nodes that follow bones.
// What a file builds on the GPU is cached per file name, so further sprites
// of the same file skip the loading.

#include "engine/foundation/Vector.h"
#include "engine/math/AABB.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/three-d/Bundle3DData.h"

#include <string>
#include <unordered_map>

namespace engine {

class Bone3D;
class GLProgramState;
class Mesh;
class MeshIndexData;
class MeshVertexData;
class Skeleton3D;

// A child node that follows one bone of its sprite's skeleton.
class AttachNode : public Node {
public:
    static AttachNode* create(Bone3D* attachBone);

    // The bone's world matrix times the node's own transform.
    const Mat4& getNodeToParentTransform() const override;
    // Visits as if its transform were always dirty: the bone moves every frame.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    AttachNode() = default;

    Bone3D* _attachBone = nullptr;
    mutable Mat4 _transformToParent;
};

// What the first sprite of a file built, for the sprites after it.
struct Sprite3DData {
    Sprite3DData() = default;
    Sprite3DData(const Sprite3DData&) = delete;
    Sprite3DData& operator=(const Sprite3DData&) = delete;
    ~Sprite3DData();

    Vector<MeshVertexData*> meshVertexDatas;
    Vector<GLProgramState*> glProgramStates;
    NodeDatas* nodedatas = nullptr;
    MaterialSourceDatas* materialdatas = nullptr;
};

// Program-wide, kept for the program's life: entries by the file name as given.
class Sprite3DCache {
public:
    static Sprite3DCache* getInstance();

    Sprite3DData* getSpriteData(const std::string& key) const;
    // Takes the entry; false (the caller keeps it) when the key is there already.
    bool addSprite3DData(const std::string& key, Sprite3DData* data);

private:
    Sprite3DCache() = default;

    std::unordered_map<std::string, Sprite3DData*> _spriteDatas;
};

class Sprite3D : public Node, public BlendProtocol {
public:
    static Sprite3D* create();
    // Null when the file cannot be read or its suffix is not a model's.
    static Sprite3D* create(const std::string& modelPath);

    bool init() override;
    // May be called again to replace the model.
    bool initWithFile(const std::string& path);

    // Built-in materials for every mesh, lit ones when asked and the mesh has normals.
    void genMaterial(bool useLight = false);
    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);

    // Null without skeleton or when it has no bone of that name.
    AttachNode* getAttachNode(const std::string& boneName);
    void removeAttachNode(const std::string& boneName);
    void removeAllAttachNode();

    Skeleton3D* getSkeleton() const { return _skeleton; }
    const Vector<Mesh*>& getMeshes() const { return _meshes; }
    ssize_t getMeshCount() const { return _meshes.size(); }
    Mesh* getMeshByIndex(int index) const { return _meshes.at(index); }
    const Vector<MeshVertexData*>& getMeshVertexDatas() const { return _meshVertexDatas; }
    MeshIndexData* getMeshIndexData(const std::string& indexId) const;

    // The world-space box, recomputed when the node moved or the model changed.
    const AABB& getAABB() const;
    // The world box's x-y extent.
    Rect getBoundingBox() const override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override { return _blend; }
    void setGLProgramState(GLProgramState* glProgramState) override;
    void setGLProgram(GLProgram* glprogram) override;
    void setCullFace(GLenum cullFace);
    void setCullFaceEnabled(bool enable);
    void setLightMask(unsigned int mask) { _lightMask = mask; }
    unsigned int getLightMask() const { return _lightMask; }
    bool isForceDepthWrite() const { return _forceDepthWrite; }

    // Transparent meshes of a sprite that runs actions write depth.
    Action* runAction(Action* action) override;

    ~Sprite3D() override;

protected:
    Sprite3D();

    bool loadFromCache(const std::string& path);
    bool loadFromFile(const std::string& path, NodeDatas* nodedatas, MeshSourceDatas* meshdatas,
                      MaterialSourceDatas* materialdatas);
    bool initFrom(const NodeDatas& nodedatas, const MeshSourceDatas& meshdatas,
                  const MaterialSourceDatas& materialdatas);
    void createNode(const NodeData* nodedata, Node* root, const MaterialSourceDatas& materialdatas, bool singleSprite);
    Sprite3D* createSprite3DNode(const NodeData* nodedata, const ModelData* modeldata,
                                 const MaterialSourceDatas& materialdatas);
    void createAttachSprite3DNode(const NodeData* nodedata, const MaterialSourceDatas& materialdatas);
    void setUpTextures(Mesh* mesh, const ModelData& model, const MaterialSourceDatas& materialdatas) const;
    void clearModel();

    Skeleton3D* _skeleton = nullptr;
    Vector<MeshVertexData*> _meshVertexDatas;
    std::unordered_map<std::string, AttachNode*> _attachments;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    Vector<Mesh*> _meshes;
    mutable AABB _aabb;
    mutable Mat4 _nodeToWorldTransform;
    mutable bool _aabbDirty = true;
    unsigned int _lightMask = 0xFFFFFFFFu;
    bool _shaderUsingLight = false;
    bool _forceDepthWrite = false;
};

} // namespace engine
