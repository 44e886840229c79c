/*
 * Loads a model file into a sprite made of meshes, a skeleton and child nodes, and draws it.
 * initWithFile first tries the shared cache; otherwise it parses the file, builds vertex data,
 * skeleton, nodes and materials in that order, and caches the reusable parts under the path.
 * Skinned parts become meshes of the sprite itself, other parts usually become child sprites, and
 * parts found under skeleton records hang from attach nodes that follow a bone. On each draw the
 * sprite culls itself, updates its skeleton and swaps materials when lighting starts or stops
 * affecting it.
 */
#include "engine/three-d/Sprite3D.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/three-d/Bundle3D.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/Mesh.h"
#include "engine/three-d/MeshSkin.h"
#include "engine/three-d/MeshVertexIndexData.h"
#include "engine/three-d/Skeleton3D.h"
#include "engine/three-d/Sprite3DMaterial.h"

#include <cstring>
#include <memory>
#include <new>

namespace engine {

namespace {

// Both low bits, 1 and 2, set together.
constexpr uint32_t kTransformAndContentSizeDirty = 3;
constexpr uint32_t kRender3DFlag = 8;

// A node takes a record's transform as position, rotation and scale.
void applyTransform(Node* node, const Mat4& transform) {
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    transform.decompose(&scale, &rotation, &translation);
    node->setPosition3D(translation);
    node->setRotationQuat(rotation);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
    node->setScaleZ(scale.z);
}

// The result points into the material's own texture list, so it is valid only while that material
// stays in place.
const TextureSourceData* firstTexture(const MaterialSourceData& material, TextureUsage usage) {
    for (const TextureSourceData& texture : material.textures) {
        if (texture.usage == usage) {
            return &texture;
        }
    }
    return nullptr;
}

// Filtering is linear without mipmaps for every texture; just the wrap modes come from the model's
// record.
Texture2D::TexParams linearParams(const TextureSourceData& entry) {
    return Texture2D::TexParams{GL_LINEAR, GL_LINEAR, static_cast<GLenum>(entry.wrapS),
                                static_cast<GLenum>(entry.wrapT)};
}

} // namespace

// ---------------------------------------------------------------------------
// AttachNode

AttachNode* AttachNode::create(Bone3D* attachBone) {
    return autoreleasedIfInitialised(new (std::nothrow) AttachNode(), [&](AttachNode* node) {
        node->_attachBone = attachBone;
        return node->init();
    });
}

// The bone moves without the node being told, so the product is formed anew on every call. The
// node's own transform is applied within the bone's space. If the bone is dirty, getWorldMat also
// consumes its pending animation values.
const Mat4& AttachNode::getNodeToParentTransform() const {
    const Mat4& own = Node::getNodeToParentTransform();
    _transformToParent = _attachBone ? _attachBone->getWorldMat() * own : own;
    return _transformToParent;
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    (void)parentFlags;
    // The parent's flags may say that nothing moved although the bone did. Forcing the dirty bits
    // makes the subtree refresh its transforms on every visit.
    Node::visit(renderer, parentTransform, kTransformAndContentSizeDirty);
}

// ---------------------------------------------------------------------------
// Sprite3DCache

Sprite3DData::~Sprite3DData() {
    // The records are owned here, handed over by initWithFile, and must outlive each loadFromCache
    // that reads them.
    delete nodedatas;
    delete materialdatas;
}

Sprite3DCache* Sprite3DCache::getInstance() {
    // Made on the first call and kept for the rest of the process.
    static Sprite3DCache* instance = new Sprite3DCache();
    return instance;
}

Sprite3DData* Sprite3DCache::getSpriteData(const std::string& key) const {
    auto found = _spriteDatas.find(key);
    return found == _spriteDatas.end() ? nullptr : found->second;
}

// An existing entry wins: on a duplicate key nothing is stored, false is returned and the caller
// still owns the data.
bool Sprite3DCache::addSprite3DData(const std::string& key, Sprite3DData* data) {
    return _spriteDatas.emplace(key, data).second;
}

// ---------------------------------------------------------------------------
// Sprite3D: creation and loading

Sprite3D::Sprite3D() = default;

Sprite3D::~Sprite3D() {
    clearModel();
    // The attach nodes are children: the node's own destruction releases them.
    _attachments.clear();
}

Sprite3D* Sprite3D::create() {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite3D(), [](Sprite3D* sprite) { return sprite->init(); });
}

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite3D(), [&](Sprite3D* sprite) {
        if (!sprite->initWithFile(modelPath)) {
            return false;
        }
        // Covers the cached route too, where initWithFile returns before it sets the content size.
        sprite->_contentSize = sprite->getBoundingBox().size;
        return true;
    });
}

bool Sprite3D::init() {
    return Node::init();
}

// Attach nodes are not touched here. They refer to bones of the skeleton released below, so
// initWithFile removes them as well when it loads another model.
void Sprite3D::clearModel() {
    _meshes.clear();
    _meshVertexDatas.clear();
    if (_skeleton) {
        _skeleton->release();
        _skeleton = nullptr;
    }
}

bool Sprite3D::initWithFile(const std::string& path) {
    // The new meshes may sit under an unchanged world transform, and getAABB would then return the
    // previous model's box.
    _aabbDirty = true;
    clearModel();
    removeAllAttachNode();

    if (loadFromCache(path)) {
        return true;
    }
    // Held by unique_ptr so that a failed load frees whatever was read. The mesh records are
    // dropped on return, since the vertex data built from them is what gets cached.
    auto meshdatas = std::make_unique<MeshSourceDatas>();
    auto materialdatas = std::make_unique<MaterialSourceDatas>();
    auto nodedatas = std::make_unique<NodeDatas>();
    if (!loadFromFile(path, nodedatas.get(), meshdatas.get(), materialdatas.get())) {
        return false;
    }
    initFrom(*nodedatas, *meshdatas, *materialdatas);

    auto* data = new Sprite3DData();
    // Taken after initFrom, which fills the vertex data and gives the meshes their materials.
    // Parts that became child sprites are not in this mesh list; they generate their own
    // materials.
    data->meshVertexDatas = _meshVertexDatas;
    for (Mesh* mesh : _meshes) {
        if (GLProgramState* state = mesh->getGLProgramState()) {
            data->glProgramStates.pushBack(state);
        }
    }
    data->nodedatas = nodedatas.release();
    data->materialdatas = materialdatas.release();
    // Ownership of the records passes to the cache only when the insert succeeds.
    if (!Sprite3DCache::getInstance()->addSprite3DData(path, data)) {
        delete data;
    }
    _contentSize = getBoundingBox().size;
    return true;
}

bool Sprite3D::loadFromFile(const std::string& path, NodeDatas* nodedatas, MeshSourceDatas* meshdatas,
                            MaterialSourceDatas* materialdatas) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    // The extension alone picks the parser; a path with another ending fails without the file
    // being opened here.
    const std::string ext = files->getFileExtension(path);
    if (ext == ".obj") {
        return Bundle3D::loadObjFile(*meshdatas, *materialdatas, *nodedatas, fullPath);
    }
    if (ext == ".m3b" || ext == ".m3t") {
        Bundle3D* bundle = Bundle3D::createBundle();
        if (!bundle) {
            return false;
        }
        // The chain stops at the first failing stage. The result is stored so that the bundle is
        // destroyed on success and failure alike.
        const bool ok = bundle->load(fullPath) && bundle->loadMeshes(*meshdatas) &&
                        bundle->loadMaterials(*materialdatas) && bundle->loadNodes(*nodedatas);
        Bundle3D::destroyBundle(bundle);
        return ok;
    }
    return false;
}

bool Sprite3D::loadFromCache(const std::string& path) {
    Sprite3DData* data = Sprite3DCache::getInstance()->getSpriteData(path);
    // The nodes are rebuilt from the records, so an entry without them counts as a miss and the
    // file is read again.
    if (!data || !data->nodedatas || !data->materialdatas) {
        return false;
    }
    // Vertex data is shared between sprites of the same model, but the skeleton is built anew so
    // that each sprite has its own pose.
    _meshVertexDatas = data->meshVertexDatas;
    _skeleton = Skeleton3D::create(data->nodedatas->skeleton);
    if (_skeleton) {
        _skeleton->retain();
    }
    const bool single = data->nodedatas->nodes.size() == 1;
    for (const NodeData* node : data->nodedatas->nodes) {
        if (node) {
            createNode(node, this, *data->materialdatas, single);
        }
    }
    for (const NodeData* node : data->nodedatas->skeleton) {
        if (node) {
            createAttachSprite3DNode(node, *data->materialdatas);
        }
    }
    // This route does not call genMaterial for the sprite's own meshes. They receive the states
    // saved at the first load, which were generated unlit. Each is cloned so that sprites do not
    // share one state object, and the loop ends at the shorter list.
    for (ssize_t i = 0; i < _meshes.size() && i < data->glProgramStates.size(); ++i) {
        _meshes.at(i)->setGLProgramState(data->glProgramStates.at(i)->clone());
    }
    return true;
}

bool Sprite3D::initFrom(const NodeDatas& nodedatas, const MeshSourceDatas& meshdatas,
                        const MaterialSourceDatas& materialdatas) {
    // Vertex data comes first because createNode looks mesh parts up in it.
    for (const MeshSourceData* meshdata : meshdatas.meshDatas) {
        if (!meshdata) {
            continue;
        }
        if (MeshVertexData* data = MeshVertexData::create(*meshdata)) {
            _meshVertexDatas.pushBack(data);
        }
    }
    // Needed before the nodes: skins are bound to it in createNode, and getAttachNode finds bones
    // in it by name.
    _skeleton = Skeleton3D::create(nodedatas.skeleton);
    if (_skeleton) {
        _skeleton->retain();
    }
    // A model with a single top record is folded into this sprite instead of getting a child
    // sprite for its mesh.
    const bool single = nodedatas.nodes.size() == 1;
    for (const NodeData* node : nodedatas.nodes) {
        if (node) {
            createNode(node, this, materialdatas, single);
        }
    }
    for (const NodeData* node : nodedatas.skeleton) {
        if (node) {
            createAttachSprite3DNode(node, materialdatas);
        }
    }
    // Last, because it hands materials to the meshes the steps above collected. It starts unlit;
    // draw switches over when a light applies.
    genMaterial(false);
    return true;
}

// Part ids are searched across all vertex data, and the first match wins.
MeshIndexData* Sprite3D::getMeshIndexData(const std::string& indexId) const {
    for (MeshVertexData* data : _meshVertexDatas) {
        if (MeshIndexData* part = data->getMeshIndexDataById(indexId)) {
            return part;
        }
    }
    return nullptr;
}

void Sprite3D::setUpTextures(Mesh* mesh, const ModelData& model, const MaterialSourceDatas& materialdatas) const {
    // A part naming no material borrows the diffuse texture of the first one, without sampler
    // settings or a normal map.
    if (model.materialId.empty() && !materialdatas.materials.empty()) {
        if (const TextureSourceData* diffuse = firstTexture(materialdatas.materials.front(), TextureUsage::Diffuse)) {
            mesh->setTexture(diffuse->filename);
        }
        return;
    }
    const MaterialSourceData* material = nullptr;
    for (const MaterialSourceData& candidate : materialdatas.materials) {
        if (candidate.id == model.materialId) {
            material = &candidate;
            break;
        }
    }
    if (!material) {
        return;
    }
    if (const TextureSourceData* diffuse = firstTexture(*material, TextureUsage::Diffuse)) {
        mesh->setTexture(diffuse->filename);
        if (Texture2D* texture = mesh->getTexture()) {
            // The parameters are set on the texture object itself, so meshes using the same object
            // share them.
            texture->setTexParameters(linearParams(*diffuse));
        }
        // Checked only within the diffuse branch: a material with a transparency entry but no
        // diffuse one leaves the mesh's setting alone.
        if (firstTexture(*material, TextureUsage::Transparency)) {
            mesh->setTransparent(true);
        }
    }
    if (const TextureSourceData* normal = firstTexture(*material, TextureUsage::Normal)) {
        Texture2D* texture = services().textureCache->addImage(normal->filename);
        if (texture) {
            texture->setTexParameters(linearParams(*normal));
        }
        mesh->setTexture(texture, TextureUsage::Normal);
    }
}

// Turns one record and its subtree into meshes or nodes. The variable node ends up as the parent
// for the child records: this sprite, the last child sprite made, or a plain node.
void Sprite3D::createNode(const NodeData* nodedata, Node* root, const MaterialSourceDatas& materialdatas,
                          bool singleSprite) {
    Node* node = nullptr;
    for (const ModelData* model : nodedata->modelParts) {
        if (!model) {
            continue;
        }
        // Skinned parts stay in this sprite because it owns the skeleton they deform with, and its
        // draw updates that skeleton. An unskinned part joins it only when its record is the sole
        // one at its level.
        if (!model->bones.empty() || singleSprite) {
            if (singleSprite && root) {
                root->setName(nodedata->id);
            }
            Mesh* mesh = Mesh::create(getMeshIndexData(model->meshPartId), nullptr);
            if (mesh) {
                _meshes.pushBack(mesh);
                if (_skeleton && !model->bones.empty()) {
                    mesh->setSkin(MeshSkin::create(_skeleton, model->bones, model->inverseBindPoses));
                }
                setUpTextures(mesh, *model, materialdatas);
                applyTransform(this, nodedata->transform);
            }
            // The children hang from this sprite, since the folded record has no node of its own.
            node = this;
        } else {
            Sprite3D* sprite = createSprite3DNode(nodedata, model, materialdatas);
            if (sprite && root) {
                root->addChild(sprite);
            }
            // With two unskinned parts there are two sibling sprites, and the record's children go
            // under the second.
            node = sprite;
        }
    }
    // A record without parts still becomes a node, because its transform must apply to its
    // children.
    if (nodedata->modelParts.empty()) {
        node = Node::create();
        if (node) {
            node->setName(nodedata->id);
            applyTransform(node, nodedata->transform);
            if (root) {
                root->addChild(node);
            }
        }
    }
    // The folding rule is applied afresh at each level, by the number of child records there.
    const bool singleChild = nodedata->children.size() == 1;
    for (const NodeData* child : nodedata->children) {
        // A child record that failed to read is left out.
        if (child) {
            createNode(child, node, materialdatas, singleChild);
        }
    }
}

// Makes an autoreleased sprite for one part, so the caller must add it to a parent to keep it. Its
// skin binds to this sprite's skeleton; the new sprite gets no skeleton of its own.
Sprite3D* Sprite3D::createSprite3DNode(const NodeData* nodedata, const ModelData* modeldata,
                                       const MaterialSourceDatas& materialdatas) {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) {
        return nullptr;
    }
    sprite->init();
    sprite->setName(nodedata->id);
    Mesh* mesh = Mesh::create(getMeshIndexData(modeldata->meshPartId), nullptr);
    if (mesh && _skeleton && !modeldata->bones.empty()) {
        mesh->setSkin(MeshSkin::create(_skeleton, modeldata->bones, modeldata->inverseBindPoses));
    }
    if (mesh) {
        setUpTextures(mesh, *modeldata, materialdatas);
    }
    applyTransform(sprite, nodedata->transform);
    if (mesh) {
        if (mesh->getMeshIndexData()) {
            // genMaterial derives its materials from the sprite's vertex data list, so this must
            // be filled before the call below.
            sprite->_meshVertexDatas.pushBack(mesh->getMeshIndexData()->getMeshVertexData());
        }
        sprite->_meshes.pushBack(mesh);
    }
    sprite->autorelease();
    sprite->genMaterial(false);
    return sprite;
}

// Skeleton records can carry meshes too, such as an item held in a hand. The record's id doubles
// as the bone name; where no such bone exists, the part is skipped.
void Sprite3D::createAttachSprite3DNode(const NodeData* nodedata, const MaterialSourceDatas& materialdatas) {
    for (const ModelData* model : nodedata->modelParts) {
        if (!model) {
            continue;
        }
        // The node is created for the first part and found again for later ones, so all parts on a
        // bone share it.
        if (AttachNode* attach = getAttachNode(nodedata->id)) {
            if (Sprite3D* sprite = createSprite3DNode(nodedata, model, materialdatas)) {
                attach->addChild(sprite);
            }
        }
    }
    for (const NodeData* child : nodedata->children) {
        if (child) {
            createAttachSprite3DNode(child, materialdatas);
        }
    }
}

// Picks one built-in material for each vertex data from its attributes and then hands them to the
// meshes that use it.
void Sprite3D::genMaterial(bool useLight) {
    // Remembered so that draw rebuilds materials only when the lighting state changes.
    _shaderUsingLight = useLight;
    std::unordered_map<const MeshVertexData*, Sprite3DMaterial*> materials;
    for (MeshVertexData* data : _meshVertexDatas) {
        const bool textured = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        // Skinning needs both bone indices and weights; either one alone leaves the unskinned
        // variant.
        const bool skinned = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_INDEX) &&
                             data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT);
        const bool lit = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_NORMAL) && useLight;
        const bool tangentSpace = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TANGENT) &&
                                  data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BINORMAL);
        using Type = Sprite3DMaterial::MaterialType;
        Type type;
        if (textured) {
            // With texture coordinates, normals, tangents and binormals, useLight true gives
            // BumpedDiffuse and false gives Unlit. Without tangents or binormals the lit choice is
            // Diffuse.
            type = lit ? (tangentSpace ? Type::BumpedDiffuse : Type::Diffuse) : Type::Unlit;
        } else {
            type = lit ? Type::DiffuseNoTexture : Type::UnlitNoTexture;
        }
        materials[data] = Sprite3DMaterial::createBuiltInMaterial(type, skinned);
    }
    for (Mesh* mesh : _meshes) {
        MeshIndexData* part = mesh->getMeshIndexData();
        // A mesh without index data, or whose vertex data is not listed in this sprite, keeps the
        // material it has.
        auto found = part ? materials.find(part->getMeshVertexData()) : materials.end();
        if (found == materials.end() || !found->second) {
            continue;
        }
        Sprite3DMaterial* material = found->second;
        // The mesh's culling, depth and blend settings carry over to the new
        // material through its old state block.
        if (Material* old = mesh->getMaterial()) {
            material->setStateBlock(old->getStateBlock());
        }
        // A count of 1 means that no mesh has taken the material yet. Of three meshes on one
        // vertex data, the first takes it and the other two get clones.
        if (material->getReferenceCount() == 1) {
            mesh->setMaterial(material);
        } else {
            mesh->setMaterial(material->clone());
        }
    }
}

void Sprite3D::setTexture(const std::string& texFile) {
    setTexture(services().textureCache->addImage(texFile));
}

// Reaches only the sprite's own meshes; child sprites made for other parts keep their textures.
void Sprite3D::setTexture(Texture2D* texture) {
    for (Mesh* mesh : _meshes) {
        mesh->setTexture(texture);
    }
}

// Creates the node on first request and returns the same one afterwards. It returns null when
// there is no skeleton or no bone of that name, and stores nothing in that case.
AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found != _attachments.end()) {
        return found->second;
    }
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    if (!bone) {
        return nullptr;
    }
    AttachNode* attach = AttachNode::create(bone);
    addChild(attach);
    _attachments[boneName] = attach;
    return attach;
}

void Sprite3D::removeAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found != _attachments.end()) {
        // The child is removed while the map entry still supplies its pointer; the entry goes
        // afterwards, so the next request makes a new node.
        removeChild(found->second, true);
        _attachments.erase(found);
    }
}

void Sprite3D::removeAllAttachNode() {
    for (auto& entry : _attachments) {
        removeChild(entry.second, true);
    }
    // Cleared after the loop, because removing entries inside it would invalidate the iteration.
    _attachments.clear();
}

// ---------------------------------------------------------------------------
// Sprite3D: bounds, drawing and render state

const AABB& Sprite3D::getAABB() const {
    const Mat4 nodeToWorld = getNodeToWorldTransform();
    // A bitwise comparison of all matrix elements: any difference at all just costs a
    // recomputation, while an exact match reuses the stored box.
    if (std::memcmp(nodeToWorld.m, _nodeToWorldTransform.m, sizeof(nodeToWorld.m)) == 0 && !_aabbDirty) {
        return _aabb;
    }
    // Merging only grows a box, so the old extent has to be dropped first.
    _aabb.reset();
    if (!_meshes.empty()) {
        for (Mesh* mesh : _meshes) {
            _aabb.merge(mesh->getAABB());
        }
        // The mesh boxes are merged in the sprite's own space and moved to world space once, at
        // the end. A sprite without meshes skips this, stays dirty and returns the reset box.
        _aabb.transform(nodeToWorld);
        _nodeToWorldTransform = nodeToWorld;
        _aabbDirty = false;
    }
    return _aabb;
}

Rect Sprite3D::getBoundingBox() const {
    const AABB& box = getAABB();
    // The world box with its depth dropped: min (-1, -2) and max (3, 4) give origin (-1, -2) and
    // size 4 by 6.
    return Rect(box.min.x, box.min.y, box.max.x - box.min.x, box.max.y - box.min.y);
}

void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The node's visit, with every flag it hands on marking 3-D rendering.
    Node::visit(renderer, parentTransform, parentFlags | kRender3DFlag);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A sprite with children is never culled: they may reach outside its box.
    if (_children.empty()) {
        // Outside a camera's visit there is nothing to test against, so the sprite is drawn.
        if (const Camera* camera = Camera::getVisitingCamera()) {
            if (!camera->isVisibleInFrustum(getAABB())) {
                return;
            }
        }
    }
    if (_skeleton) {
        // Comes after culling, so a culled sprite spends no time here and its pending animation
        // values stay unconsumed. It must precede the mesh draws, which would otherwise show the
        // previous pose.
        _skeleton->updateBoneWorldMatrix();
    }
    const Color3B& color = getDisplayedColor();
    // Byte channels become the range 0 to 1: 51 turns into 0.2 and 255 into 1.
    const Vec4 colour(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, getDisplayedOpacity() / 255.0f);

    if (Scene* scene = services().runningScene) {
        bool useLight = false;
        for (const BaseLight* light : scene->getLights()) {
            // One shared bit is enough: flag 2 passes mask 6 but not mask 5. A disabled light
            // never counts.
            if (light->isEnabled() && (static_cast<unsigned int>(light->getLightFlag()) & _lightMask) != 0) {
                useLight = true;
                break;
            }
        }
        // Materials are rebuilt only on a change between lit and unlit. Without a running scene
        // the current ones stay.
        if (useLight != _shaderUsingLight) {
            genMaterial(useLight);
        }
    }
    for (Mesh* mesh : _meshes) {
        mesh->draw(renderer, _globalZOrder, transform, flags, _lightMask, colour, _forceDepthWrite);
    }
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    // An unchanged value returns without touching the meshes.
    if (_blend != blendFunc) {
        _blend = blendFunc;
        for (Mesh* mesh : _meshes) {
            mesh->setBlendFunc(blendFunc);
        }
    }
}

// The meshes receive the same state as the node. A later genMaterial, for instance when draw sees
// the lighting change, gives them built-in materials again.
void Sprite3D::setGLProgramState(GLProgramState* glProgramState) {
    Node::setGLProgramState(glProgramState);
    for (Mesh* mesh : _meshes) {
        mesh->setGLProgramState(glProgramState);
    }
}

void Sprite3D::setGLProgram(GLProgram* glprogram) {
    // Wraps the program in a new state, which then goes to the node and all its meshes.
    setGLProgramState(GLProgramState::create(glprogram));
}

// Written to the material's state block, which genMaterial carries over when it replaces the
// material. Meshes without a material are passed over.
void Sprite3D::setCullFace(GLenum cullFace) {
    for (Mesh* mesh : _meshes) {
        if (Material* material = mesh->getMaterial()) {
            material->getStateBlock()->setCullFaceSide(cullFace);
        }
    }
}

// Switches culling on or off separately from the side chosen in setCullFace, through the same
// state block.
void Sprite3D::setCullFaceEnabled(bool enable) {
    for (Mesh* mesh : _meshes) {
        if (Material* material = mesh->getMaterial()) {
            material->getStateBlock()->setCullFace(enable);
        }
    }
}

Action* Sprite3D::runAction(Action* action) {
    // Set before the action starts; draw passes the flag to every mesh from then on.
    _forceDepthWrite = true;
    return Node::runAction(action);
}

} // namespace engine
