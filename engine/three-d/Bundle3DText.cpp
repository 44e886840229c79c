// The text model readers of Bundle3D (JSON through RapidJSON) and the parts of
// the bundle that must see the parsed document's type: construction,
// destruction and clearing. Every value's type is tested before it is read;
// a missing or mistyped key the format needs, or an array longer than the
// record it fills, fails the reader.

#include "engine/three-d/Bundle3D.h"

#include "engine/foundation/NestingLimit.h"
#include "engine/platform/FileUtils.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace engine {

namespace {

// The parser's value stack, sized from the text: a model file is mostly long
// arrays of numbers, whose values all sit on the stack until their array
// closes, and growing it step by step from a small start made parsing several
// times slower.
size_t parseStackFor(size_t textSize) {
    constexpr size_t kSmallest = 1024;
    constexpr size_t kLargest = size_t(64) << 20;
    return std::min(std::max(textSize * 2, kSmallest), kLargest);
}

// Room for the document's values: every number of the text becomes a 16-byte
// value, and a number takes at least two characters with its comma.
size_t valueSpaceFor(size_t textSize) {
    return parseStackFor(textSize) + 4096;
}

// A workspace retained beyond this is given back rather than kept idle.
constexpr size_t kLargestIdleWorkspace = size_t(96) << 20;

// Raw bytes left uninitialised: the pools write before they read, and zeroing
// would touch every page of space that a smaller model never uses.
struct RawSpace {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;

    void ensure(size_t wanted) {
        if (size < wanted) {
            bytes.reset(new char[wanted]);
            size = wanted;
        }
    }
};

using ValuePool = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
using ParseDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, ValuePool, ValuePool>;

} // namespace

// The buffers of one text model: the file's text (parsed in place, so the
// document's strings point into it), the document's values and the parser's
// stack. A big model's buffers run to megabytes, and making them anew on every
// load cost more in first touches of fresh memory than the parse itself, so a
// bundle keeps its workspace between its loads and hands it to the next
// bundle when it goes (one idle workspace is kept, process-wide).
struct Bundle3D::JsonDocument {
    std::string text;
    RawSpace valueSpace;
    RawSpace stackSpace;
    std::unique_ptr<ValuePool> values;
    std::unique_ptr<ValuePool> stack;
    std::unique_ptr<ParseDocument> parsed;
    // Stands for the document while nothing is parsed.
    rapidjson::Value empty;

    const rapidjson::Value& document() const {
        return parsed ? static_cast<const rapidjson::Value&>(*parsed) : empty;
    }

    // Forgets the document; the buffers stay for the next parse.
    void reset() {
        parsed.reset();
        stack.reset();
        values.reset();
        text.clear();
    }

    // Parses the text now held, with pools laid over the retained space.
    bool parse() {
        resetPools();
        const size_t stackCapacity = parseStackFor(text.size());
        parsed.reset(new ParseDocument(values.get(), stackCapacity, stack.get()));
        // Iterative: deeply nested input must not exhaust the call stack.
        parsed->ParseInsitu<rapidjson::kParseIterativeFlag>(&text[0]);
        if (parsed->HasParseError() || !parsed->IsObject()) {
            parsed.reset();
            return false;
        }
        return true;
    }

    size_t retained() const {
        return text.capacity() + valueSpace.size + stackSpace.size;
    }

    static std::unique_ptr<JsonDocument> take();
    static void giveBack(std::unique_ptr<JsonDocument> workspace);

private:
    struct IdleSlot {
        std::mutex mutex;
        std::unique_ptr<JsonDocument> workspace;
    };

    static IdleSlot& idle() {
        static IdleSlot* const slot = new IdleSlot();  // outlives bundles destroyed at exit
        return *slot;
    }

    void resetPools() {
        parsed.reset();
        valueSpace.ensure(valueSpaceFor(text.size()));
        stackSpace.ensure(parseStackFor(text.size()) + 4096);
        // Beyond the retained space the pools take ordinary chunks, which
        // they free again when they go.
        values.reset(new ValuePool(valueSpace.bytes.get(), valueSpace.size));
        stack.reset(new ValuePool(stackSpace.bytes.get(), stackSpace.size));
    }
};

std::unique_ptr<Bundle3D::JsonDocument> Bundle3D::JsonDocument::take() {
    IdleSlot& slot = idle();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.workspace) {
        return std::move(slot.workspace);
    }
    return std::unique_ptr<JsonDocument>(new JsonDocument());
}

void Bundle3D::JsonDocument::giveBack(std::unique_ptr<JsonDocument> workspace) {
    if (!workspace) {
        return;
    }
    workspace->reset();
    if (workspace->retained() > kLargestIdleWorkspace) {
        return;
    }
    IdleSlot& slot = idle();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.workspace) {
        slot.workspace = std::move(workspace);
    }
}

namespace {

using JsonValue = rapidjson::Value;

const JsonValue* member(const JsonValue& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

const JsonValue* arrayMember(const JsonValue& object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->IsArray() ? value : nullptr;
}

// A string member: false when present with another type; absent gives "".
bool readString(const JsonValue& object, const char* key, std::string* out) {
    const JsonValue* value = member(object, key);
    if (!value) {
        out->clear();
        return true;
    }
    if (!value->IsString()) {
        return false;
    }
    out->assign(value->GetString(), value->GetStringLength());
    return true;
}

bool readNumbers(const JsonValue& array, float* out, rapidjson::SizeType count) {
    if (!array.IsArray() || array.Size() != count) {
        return false;
    }
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        if (!array[i].IsNumber()) {
            return false;
        }
        out[i] = static_cast<float>(array[i].GetDouble());
    }
    return true;
}

// A matrix member of exactly 16 numbers; absent leaves the identity.
bool readMatrix(const JsonValue& object, const char* key, Mat4* out) {
    *out = Mat4::IDENTITY;
    const JsonValue* value = member(object, key);
    return !value || readNumbers(*value, out->m, 16);
}

bool readIndices(const JsonValue& array, std::vector<uint16_t>* out) {
    if (!array.IsArray()) {
        return false;
    }
    out->reserve(array.Size());
    for (const JsonValue& value : array.GetArray()) {
        if (!value.IsInt64() && !value.IsUint64()) {
            return false;
        }
        // The low 16 bits, as the format defines; the mesh check refuses
        // indices past the vertices afterwards.
        out->push_back(static_cast<uint16_t>(value.IsInt64() ? value.GetInt64() : value.GetUint64()));
    }
    return true;
}

bool readAttributes(const JsonValue& mesh, MeshSourceData* data) {
    const JsonValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes) {
        return false;
    }
    data->attributeCount = static_cast<int32_t>(attributes->Size());
    for (const JsonValue& entry : attributes->GetArray()) {
        const JsonValue* size = member(entry, "size");
        std::string type;
        std::string attribute;
        if (!size || !size->IsInt() || size->GetInt() < 1 || size->GetInt() > 4 ||
            !readString(entry, "type", &type) || !readString(entry, "attribute", &attribute)) {
            return false;
        }
        MeshAttribute meshAttribute;
        meshAttribute.componentCount = size->GetInt();
        meshAttribute.byteSize = meshAttribute.componentCount * 4;
        meshAttribute.glType = Bundle3D::parseGLType(type);
        meshAttribute.attribIndex = Bundle3D::parseAttribIndex(attribute);
        data->attributes.push_back(meshAttribute);
    }
    return true;
}

} // namespace

// Here, where the document's type is complete.
Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D() {
    clear();
    JsonDocument::giveBack(std::move(_jsonDocument));
}

void Bundle3D::clear() {
    if (_isBinary) {
        _binaryData.clear();
        _references.clear();
    } else if (_jsonDocument) {
        _jsonDocument->reset();
    }
}

bool Bundle3D::loadJson(const std::string& path) {
    clear();
    if (!_jsonDocument) {
        _jsonDocument = JsonDocument::take();
    }
    JsonDocument& workspace = *_jsonDocument;
    ResizableBufferAdapter<std::string> text(&workspace.text);
    // The document is parsed without recursion, but the node and bone readers
    // recurse: deeper text is refused before it is parsed.
    if (FileUtils::getInstance()->getContents(path, &text) != FileUtils::Status::OK ||
        workspace.text.empty() ||
        !jsonNestingAllowed("model", path, workspace.text.data(), workspace.text.size()) ||
        !workspace.parse()) {
        clear();
        return false;
    }
    const rapidjson::Value& document = workspace.document();
    const JsonValue* version = member(document, "version");
    if (version && version->IsArray()) {
        _version = "1.2";
    } else if (version && version->IsString()) {
        _version.assign(version->GetString(), version->GetStringLength());
    } else {
        clear();
        return false;
    }
    return true;
}

bool Bundle3D::loadMeshDatasJson(MeshSourceDatas& meshdatas) {
    const JsonValue* meshes = arrayMember(_jsonDocument->document(), "meshes");
    if (!meshes) {
        // No meshes at all: an empty list.
        return !member(_jsonDocument->document(), "meshes");
    }
    for (const JsonValue& meshValue : meshes->GetArray()) {
        std::unique_ptr<MeshSourceData> mesh(new MeshSourceData());
        if (!readAttributes(meshValue, mesh.get())) {
            return false;
        }
        const JsonValue* vertices = arrayMember(meshValue, "vertices");
        if (!vertices || vertices->Size() > MeshSourceData::kMaxVertexCount * 64) {
            return false;
        }
        mesh->vertexFloatCount = static_cast<int32_t>(vertices->Size());
        mesh->vertices.resize(vertices->Size());
        if (!readNumbers(*vertices, mesh->vertices.data(), vertices->Size())) {
            return false;
        }
        const bool meshHasBox = member(meshValue, "aabb") != nullptr;
        const JsonValue* parts = member(meshValue, "parts");
        if (parts && !parts->IsArray()) {
            return false;
        }
        if (parts) {
            for (const JsonValue& partValue : parts->GetArray()) {
                std::string id;
                const JsonValue* indices = arrayMember(partValue, "indices");
                if (!readString(partValue, "id", &id) || !indices) {
                    return false;
                }
                std::vector<uint16_t> partIndices;
                if (!readIndices(*indices, &partIndices)) {
                    return false;
                }
                const JsonValue* box = arrayMember(partValue, "aabb");
                float corners[6];
                if (meshHasBox && box && box->Size() == 6 && readNumbers(*box, corners, 6)) {
                    mesh->partBoxes.emplace_back(Vec3(corners[0], corners[1], corners[2]),
                                                 Vec3(corners[3], corners[4], corners[5]));
                } else {
                    mesh->partBoxes.push_back(computeAABB(mesh->vertices, mesh->getVertexByteSize(), partIndices));
                }
                mesh->partIds.push_back(id);
                mesh->partIndices.push_back(std::move(partIndices));
                mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
            }
        }
        meshdatas.meshDatas.push_back(mesh.release());
    }
    return true;
}

bool Bundle3D::loadMeshDataJson_0_1(MeshSourceDatas& meshdatas) {
    const JsonValue* meshes = arrayMember(_jsonDocument->document(), "mesh");
    if (!meshes || meshes->Empty()) {
        return false;
    }
    const JsonValue& meshValue = (*meshes)[0];
    std::unique_ptr<MeshSourceData> mesh(new MeshSourceData());
    const JsonValue* body = arrayMember(meshValue, "body");
    if (!readAttributes(meshValue, mesh.get()) || !body || body->Empty()) {
        return false;
    }
    const JsonValue& first = (*body)[0];
    const JsonValue* vertexSize = member(first, "vertexsize");
    const JsonValue* vertices = arrayMember(first, "vertices");
    const JsonValue* indexNum = member(first, "indexnum");
    const JsonValue* indices = arrayMember(first, "indices");
    // The stated sizes must be what the arrays hold: a count above them would
    // pad the mesh with made-up values, surplus values would overflow it.
    if (!vertexSize || !vertexSize->IsUint() || !vertices || vertices->Size() != vertexSize->GetUint() ||
        !indexNum || !indexNum->IsUint() || !indices || indices->Size() != indexNum->GetUint()) {
        return false;
    }
    mesh->vertexFloatCount = static_cast<int32_t>(vertexSize->GetUint());
    mesh->vertices.resize(vertices->Size());
    if (!readNumbers(*vertices, mesh->vertices.data(), vertices->Size())) {
        return false;
    }
    std::vector<uint16_t> partIndices;
    if (!readIndices(*indices, &partIndices)) {
        return false;
    }
    mesh->partBoxes.push_back(computeAABB(mesh->vertices, mesh->getVertexByteSize(), partIndices));
    mesh->partIndices.push_back(std::move(partIndices));
    meshdatas.meshDatas.push_back(mesh.release());
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialSourceDatas& materialdatas) {
    const JsonValue* materials = arrayMember(_jsonDocument->document(), "materials");
    if (!materials) {
        return false;
    }
    for (const JsonValue& materialValue : materials->GetArray()) {
        MaterialSourceData material;
        if (!readString(materialValue, "id", &material.id)) {
            return false;
        }
        const JsonValue* textures = member(materialValue, "textures");
        if (textures && !textures->IsArray()) {
            return false;
        }
        if (textures) {
            for (const JsonValue& textureValue : textures->GetArray()) {
                TextureSourceData texture;
                std::string name;
                std::string usage;
                std::string wrapS;
                std::string wrapT;
                if (!readString(textureValue, "filename", &name) || !readString(textureValue, "type", &usage) ||
                    !readString(textureValue, "wrapModeU", &wrapS) || !readString(textureValue, "wrapModeV", &wrapT) ||
                    !textureFilename(name, &texture.filename)) {
                    return false;
                }
                texture.usage = parseTextureUsage(usage);
                texture.wrapS = parseGLType(wrapS);
                texture.wrapT = parseGLType(wrapT);
                material.textures.push_back(texture);
            }
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_1(MaterialSourceDatas& materialdatas) {
    const JsonValue* materials = arrayMember(_jsonDocument->document(), "material");
    if (!materials) {
        return false;
    }
    if (materials->Empty()) {
        return true;
    }
    const JsonValue* base = member((*materials)[0], "base");
    if (!base) {
        return true;
    }
    std::string name;
    MaterialSourceData material;
    if (!base->IsArray() || base->Empty() || !readString((*base)[0], "filename", &name) ||
        !addDiffuseTexture(name, &material)) {
        return false;
    }
    materialdatas.materials.push_back(material);
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_2(MaterialSourceDatas& materialdatas) {
    const JsonValue* materials = arrayMember(_jsonDocument->document(), "material");
    if (!materials) {
        return false;
    }
    MaterialSourceData material;
    for (const JsonValue& materialValue : materials->GetArray()) {
        std::string name;
        if (!readString(materialValue, "textures", &name) || !addDiffuseTexture(name, &material)) {
            return false;
        }
    }
    materialdatas.materials.push_back(material);
    return true;
}

namespace {

struct TextNodeReader {
    bool dropsTransforms = false;
    bool singleSprite = false;

    // False for a malformed node (the load fails); a node the format
    // discards (a part without ids, a bone without a name) gives true and null.
    bool read(const JsonValue& value, int depth, NodeData** out) const {
        *out = nullptr;
        // Bounded by the text's own nesting, checked before it was parsed.
        if (!value.IsObject() || depth >= kMaxNesting) {
            return false;
        }
        std::unique_ptr<NodeData> node(new NodeData());
        if (!readString(value, "id", &node->id) || !readMatrix(value, "transform", &node->transform)) {
            return false;
        }
        bool discarded = false;
        bool skinned = false;
        const JsonValue* parts = member(value, "parts");
        if (parts && !parts->IsArray()) {
            return false;
        }
        if (parts) {
            for (const JsonValue& partValue : parts->GetArray()) {
                std::unique_ptr<ModelData> part(new ModelData());
                if (!partValue.IsObject() || !readString(partValue, "meshpartid", &part->meshPartId) ||
                    !readString(partValue, "materialid", &part->materialId)) {
                    return false;
                }
                if (part->meshPartId.empty() || part->materialId.empty()) {
                    discarded = true;
                }
                const JsonValue* bones = member(partValue, "bones");
                if (bones && !bones->IsArray()) {
                    return false;
                }
                if (bones) {
                    for (const JsonValue& boneValue : bones->GetArray()) {
                        const JsonValue* name = member(boneValue, "node");
                        Mat4 pose;
                        if ((name && !name->IsString()) || !readMatrix(boneValue, "transform", &pose)) {
                            return false;
                        }
                        if (!name) {
                            discarded = true;
                            continue;
                        }
                        part->bones.emplace_back(name->GetString(), name->GetStringLength());
                        part->inverseBindPoses.push_back(pose);
                        skinned = true;
                    }
                }
                node->modelParts.push_back(part.release());
            }
        }
        if (dropsTransforms && (singleSprite || skinned)) {
            node->transform = Mat4::IDENTITY;
        }
        const JsonValue* children = member(value, "children");
        if (children && !children->IsArray()) {
            return false;
        }
        if (children) {
            for (const JsonValue& childValue : children->GetArray()) {
                NodeData* child = nullptr;
                if (!read(childValue, depth + 1, &child)) {
                    return false;
                }
                node->children.push_back(child);
            }
        }
        if (!discarded) {
            *out = node.release();
        }
        return true;
    }
};

} // namespace

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    const JsonValue* nodes = arrayMember(_jsonDocument->document(), "nodes");
    if (!nodes) {
        return false;
    }
    TextNodeReader reader;
    reader.dropsTransforms = versionDropsNodeTransforms();
    reader.singleSprite = nodes->Size() == 1;
    for (const JsonValue& value : nodes->GetArray()) {
        const JsonValue* skeleton = member(value, "skeleton");
        if (skeleton && !skeleton->IsBool()) {
            return false;
        }
        NodeData* node = nullptr;
        if (!reader.read(value, 0, &node)) {
            nodedatas.resetData();
            return false;
        }
        (skeleton && skeleton->GetBool() ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

namespace {

// Reads one bone of the skin hierarchy and, depth first, its children.
bool readSkinBone(const JsonValue& bone, SkinSourceData* skin, int depth) {
    // Bounded by the text's own nesting, checked before it was parsed.
    if (!bone.IsObject() || depth >= kMaxNesting) {
        return false;
    }
    Mat4 transform;
    std::string id;
    // "tansform" is the key's spelling in the files; kept as it is.
    if (!readMatrix(bone, "tansform", &transform) || !readString(bone, "id", &id)) {
        return false;
    }
    int32_t index = skin->getSkinBoneIndex(id);
    if (index < 0) {
        // Its parent may have named it already; origins stay parallel to names.
        skin->addNodeBoneName(id);
        index = skin->getBoneIndex(id);
        skin->nodeBoneOrigins.resize(skin->nodeBoneNames.size(), Mat4::IDENTITY);
        skin->nodeBoneOrigins[static_cast<size_t>(index) - skin->skinBoneNames.size()] = transform;
    } else if (static_cast<size_t>(index) < skin->skinBoneOrigins.size()) {
        skin->skinBoneOrigins[static_cast<size_t>(index)] = transform;
    }
    if (skin->rootBoneIndex < 0) {
        skin->rootBoneIndex = index;
    }
    const JsonValue* children = member(bone, "children");
    if (!children) {
        return true;
    }
    if (!children->IsArray()) {
        return false;
    }
    for (const JsonValue& child : children->GetArray()) {
        std::string childId;
        if (!readString(child, "id", &childId)) {
            return false;
        }
        int32_t childIndex = skin->getSkinBoneIndex(childId);
        if (childIndex < 0) {
            skin->addNodeBoneName(childId);
            childIndex = skin->getBoneIndex(childId);
            skin->nodeBoneOrigins.resize(skin->nodeBoneNames.size(), Mat4::IDENTITY);
        }
        skin->boneChildren[index].push_back(childIndex);
        if (!readSkinBone(child, skin, depth + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Bundle3D::loadSkinDataJson(SkinSourceData* skindata) {
    const JsonValue* skin = arrayMember(_jsonDocument->document(), "skin");
    if (!skin || skin->Size() < 2) {
        return false;
    }
    const JsonValue* bones = arrayMember((*skin)[0], "bones");
    if (!bones) {
        return false;
    }
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        Mat4 bindShape;
        if (!readString(bone, "node", &name) || !readMatrix(bone, "bindshape", &bindShape)) {
            return false;
        }
        skindata->addSkinBoneName(name);
        skindata->inverseBindPoses.push_back(bindShape);
    }
    skindata->skinBoneOrigins.assign(skindata->skinBoneNames.size(), Mat4::IDENTITY);
    return readSkinBone((*skin)[1], skindata, 0);
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, AnimationSourceData* animationdata) {
    const char* key = (_version == "1.2" || _version == "0.2") ? "animation" : "animations";
    const JsonValue* clips = arrayMember(_jsonDocument->document(), key);
    if (!clips || clips->Empty()) {
        return false;
    }
    const JsonValue* chosen = nullptr;
    if (id.empty()) {
        chosen = &(*clips)[0];
    } else {
        for (const JsonValue& clip : clips->GetArray()) {
            std::string clipId;
            if (readString(clip, "id", &clipId) && clipId == id) {
                chosen = &clip;
            }
        }
    }
    if (!chosen || !chosen->IsObject()) {
        return false;
    }
    const JsonValue* length = member(*chosen, "length");
    const JsonValue* bones = arrayMember(*chosen, "bones");
    if (!length || !length->IsNumber() || !bones) {
        return false;
    }
    animationdata->totalTime = static_cast<float>(length->GetDouble());
    for (const JsonValue& bone : bones->GetArray()) {
        std::string boneId;
        if (!bone.IsObject() || !readString(bone, "boneId", &boneId)) {
            return false;
        }
        const JsonValue* keyframes = member(bone, "keyframes");
        if (!keyframes) {
            continue;
        }
        if (!keyframes->IsArray()) {
            return false;
        }
        std::vector<Vec3KeyFrame>& translations = animationdata->translationKeys[boneId];
        std::vector<QuatKeyFrame>& rotations = animationdata->rotationKeys[boneId];
        std::vector<Vec3KeyFrame>& scales = animationdata->scaleKeys[boneId];
        translations.reserve(keyframes->Size());
        rotations.reserve(keyframes->Size());
        scales.reserve(keyframes->Size());
        for (const JsonValue& keyframe : keyframes->GetArray()) {
            const JsonValue* keytime = member(keyframe, "keytime");
            if (!keytime || !keytime->IsNumber()) {
                return false;
            }
            const float time = static_cast<float>(keytime->GetDouble());
            float values[4];
            if (const JsonValue* translation = member(keyframe, "translation")) {
                if (!readNumbers(*translation, values, 3)) {
                    return false;
                }
                translations.push_back({time, Vec3(values[0], values[1], values[2])});
            }
            if (const JsonValue* rotation = member(keyframe, "rotation")) {
                if (!readNumbers(*rotation, values, 4)) {
                    return false;
                }
                rotations.push_back({time, Quaternion(values[0], values[1], values[2], values[3])});
            }
            if (const JsonValue* scale = member(keyframe, "scale")) {
                if (!readNumbers(*scale, values, 3)) {
                    return false;
                }
                scales.push_back({time, Vec3(values[0], values[1], values[2])});
            }
        }
    }
    return true;
}

} // namespace engine
