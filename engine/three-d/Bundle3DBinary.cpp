// The binary model readers of Bundle3D: the header and reference table, and
// one reader per section kind and version family. Every count is checked
// against the bytes left before anything is reserved for it.

#include "engine/three-d/Bundle3D.h"

#include "engine/platform/FileUtils.h"

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

constexpr char kMagic[4] = {'M', '3', 'B', '\0'};

// Smallest sizes in the file of the things a count counts, so that a count
// can be checked against the bytes left.
constexpr int64_t kStringMin = 4;
constexpr int64_t kMatrixSize = 64;
constexpr int64_t kReferenceMin = kStringMin + 1 + 4 + 4;

// Whether count things of at least minSize bytes each can still be in the file.
bool countFits(const BundleReader& reader, uint64_t count, int64_t minSize) {
    return minSize <= 0 || count <= static_cast<uint64_t>(reader.remaining() / minSize);
}

bool readMatrix(BundleReader& reader, Mat4* matrix) {
    return reader.readMatrix(matrix->m);
}

// A count that "cannot be read" counts as one in these places of the format.
uint32_t countOrOne(BundleReader& reader) {
    uint32_t count = 0;
    return reader.readValue(&count) ? count : 1;
}

// Old usage codes of versions 0.1 and 0.2 and the attribute index each names.
int32_t attribIndexOfOldUsage(uint32_t usage) {
    static const int32_t indices[] = {0, 1, 2, 6, 7, 8};
    return usage < 6 ? indices[usage] : static_cast<int32_t>(usage);
}

bool versionIs(const std::string& version, std::initializer_list<const char*> versions) {
    for (const char* candidate : versions) {
        if (version == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

bool Bundle3D::loadBinary(const std::string& path) {
    clear();
    _binaryData.clear();
    _binaryData = FileUtils::getInstance()->getDataFromFile(path);
    if (_binaryData.isNull()) {
        clear();
        return false;
    }
    _reader.init(reinterpret_cast<const char*>(_binaryData.getBytes()), _binaryData.getSize());

    char magic[4] = {1, 1, 1, 1};
    if (_reader.read(magic, 1, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0) {
        clear();
        return false;
    }
    unsigned char version[2] = {0, 0};
    if (_reader.read(version, 1, 2) != 2) {
        return false;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d", version[0], version[1]);
    _version = text;

    uint32_t referenceCount = 0;
    if (!_reader.readValue(&referenceCount) || !countFits(_reader, referenceCount, kReferenceMin)) {
        clear();
        return false;
    }
    _references.clear();
    _references.resize(referenceCount);
    for (BundleReference& reference : _references) {
        reference.id = _reader.readString();
        if (reference.id.empty() || !_reader.readValue(&reference.type) || !_reader.readValue(&reference.offset)) {
            clear();
            return false;
        }
    }
    return true;
}

BundleReference* Bundle3D::seekToFirstType(uint32_t type, const std::string& id) {
    for (BundleReference& reference : _references) {
        if (reference.type == type && (id.empty() || reference.id == id)) {
            return _reader.seek(reference.offset, 0) ? &reference : nullptr;
        }
    }
    return nullptr;
}

bool Bundle3D::loadMeshDatasBinary_0_1(MeshSourceDatas& meshdatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MESH))) {
        return false;
    }
    std::unique_ptr<MeshSourceData> mesh(new MeshSourceData());
    uint32_t attributeCount = 0;
    if (!_reader.readValue(&attributeCount) || attributeCount < 1 || !countFits(_reader, attributeCount, 8)) {
        return false;
    }
    mesh->attributes.resize(attributeCount);
    for (MeshAttribute& attribute : mesh->attributes) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (!_reader.readValue(&usage) || !_reader.readValue(&size) || size < 1 || size > 4) {
            return false;
        }
        attribute.attribIndex = attribIndexOfOldUsage(usage);
        attribute.componentCount = static_cast<int32_t>(size);
        attribute.glType = 5126;
        attribute.byteSize = attribute.componentCount * 4;
    }
    uint32_t floatCount = 0;
    if (!_reader.readValue(&floatCount) || floatCount < 1 || !countFits(_reader, floatCount, 4)) {
        return false;
    }
    mesh->vertexFloatCount = static_cast<int32_t>(floatCount);
    mesh->vertices.resize(floatCount);
    if (_reader.read(mesh->vertices.data(), 4, floatCount) != floatCount) {
        return false;
    }
    uint32_t indexCount = 0;
    if (!_reader.readValue(&indexCount) || !countFits(_reader, indexCount, 2)) {
        return false;
    }
    std::vector<uint16_t> indices(indexCount);
    if (indexCount > 0 && _reader.read(indices.data(), 2, indexCount) != indexCount) {
        return false;
    }
    mesh->partBoxes.push_back(computeAABB(mesh->vertices, mesh->getVertexByteSize(), indices));
    mesh->partIndices.push_back(std::move(indices));
    meshdatas.meshDatas.push_back(mesh.release());
    return true;
}

bool Bundle3D::loadMeshDatasBinary(MeshSourceDatas& meshdatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MESH))) {
        return false;
    }
    uint32_t meshCount = 0;
    // The smallest mesh: attribute count, one attribute, float count, one
    // float, part count.
    if (!_reader.readValue(&meshCount) || !countFits(_reader, meshCount, 4 + 12 + 4 + 4 + 4)) {
        return false;
    }
    const bool partsHaveBoxes = !versionIs(_version, {"0.3", "0.4", "0.5"});
    auto fail = [&meshdatas]() {
        meshdatas.resetData();
        return false;
    };
    for (uint32_t m = 0; m < meshCount; ++m) {
        std::unique_ptr<MeshSourceData> mesh(new MeshSourceData());
        uint32_t attributeCount = 0;
        if (!_reader.readValue(&attributeCount) || attributeCount < 1 ||
            !countFits(_reader, attributeCount, 4 + 2 * kStringMin)) {
            return fail();
        }
        mesh->attributeCount = static_cast<int32_t>(attributeCount);
        mesh->attributes.resize(attributeCount);
        for (MeshAttribute& attribute : mesh->attributes) {
            uint32_t size = 0;
            if (!_reader.readValue(&size) || size < 1 || size > 4) {
                return fail();
            }
            attribute.componentCount = static_cast<int32_t>(size);
            attribute.byteSize = attribute.componentCount * 4;
            attribute.glType = parseGLType(_reader.readString());
            attribute.attribIndex = parseAttribIndex(_reader.readString());
        }
        uint32_t floatCount = 0;
        if (!_reader.readValue(&floatCount) || floatCount < 1 || !countFits(_reader, floatCount, 4)) {
            return fail();
        }
        mesh->vertexFloatCount = static_cast<int32_t>(floatCount);
        mesh->vertices.resize(floatCount);
        if (_reader.read(mesh->vertices.data(), 4, floatCount) != floatCount) {
            return fail();
        }
        const uint32_t partCount = countOrOne(_reader);
        if (!countFits(_reader, partCount, kStringMin + 4)) {
            return fail();
        }
        for (uint32_t p = 0; p < partCount; ++p) {
            mesh->partIds.push_back(_reader.readString());
            uint32_t indexCount = 0;
            if (!_reader.readValue(&indexCount) || !countFits(_reader, indexCount, 2)) {
                return fail();
            }
            std::vector<uint16_t> indices(indexCount);
            if (indexCount > 0 && _reader.read(indices.data(), 2, indexCount) != indexCount) {
                return fail();
            }
            if (partsHaveBoxes) {
                float box[6];
                if (_reader.remaining() < static_cast<int64_t>(sizeof box) || _reader.read(box, 4, 6) != 6) {
                    return fail();
                }
                mesh->partBoxes.emplace_back(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5]));
            } else {
                mesh->partBoxes.push_back(computeAABB(mesh->vertices, mesh->getVertexByteSize(), indices));
            }
            mesh->partIndices.push_back(std::move(indices));
            mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
        }
        meshdatas.meshDatas.push_back(mesh.release());
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary_0_1(MaterialSourceDatas& materialdatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MATERIAL))) {
        return false;
    }
    const std::string name = _reader.readString();
    MaterialSourceData material;
    if (name.empty() || !addDiffuseTexture(name, &material)) {
        return false;
    }
    materialdatas.materials.push_back(material);
    return true;
}

bool Bundle3D::loadMaterialsBinary_0_2(MaterialSourceDatas& materialdatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MATERIAL))) {
        return false;
    }
    const uint32_t count = countOrOne(_reader);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = _reader.readString();
        // An empty name ends the list early.
        if (name.empty()) {
            return true;
        }
        MaterialSourceData material;
        if (!addDiffuseTexture(name, &material)) {
            return false;
        }
        materialdatas.materials.push_back(material);
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary(MaterialSourceDatas& materialdatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MATERIAL))) {
        return false;
    }
    const uint32_t count = countOrOne(_reader);
    if (!countFits(_reader, count, kStringMin + 56 + 4)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        MaterialSourceData material;
        material.id = _reader.readString();
        float unused[14];
        if (_reader.read(unused, 4, 14) != 14) {
            return false;
        }
        const uint32_t textureCount = countOrOne(_reader);
        if (!countFits(_reader, textureCount, 5 * kStringMin + 16)) {
            return false;
        }
        for (uint32_t t = 0; t < textureCount; ++t) {
            TextureSourceData texture;
            texture.id = _reader.readString();
            const std::string name = _reader.readString();
            if (texture.id.empty() || name.empty() || !textureFilename(name, &texture.filename)) {
                return false;
            }
            float values[4];
            if (_reader.read(values, 4, 4) != 4) {
                return false;
            }
            texture.usage = parseTextureUsage(_reader.readString());
            texture.wrapS = parseGLType(_reader.readString());
            texture.wrapT = parseGLType(_reader.readString());
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::NODE))) {
        return false;
    }
    uint32_t count = 0;
    // The smallest node: id, skeleton byte, transform, part count, child count.
    if (!_reader.readValue(&count) || !countFits(_reader, count, kStringMin + 1 + kMatrixSize + 8)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        bool skeleton = false;
        NodeData* node = parseNodesRecursivelyBinary(skeleton, count == 1, 0);
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    return true;
}

NodeData* Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth) {
    if (depth >= kMaxNodeDepth) {
        return nullptr;
    }
    std::unique_ptr<NodeData> node(new NodeData());
    node->id = _reader.readString();
    uint8_t skeletonByte = 0;
    if (!_reader.readValue(&skeletonByte)) {
        return nullptr;
    }
    if (skeletonByte != 0) {
        skeleton = true;
    }
    if (!readMatrix(_reader, &node->transform)) {
        return nullptr;
    }
    uint32_t partCount = 0;
    if (!_reader.readValue(&partCount) || !countFits(_reader, partCount, 2 * kStringMin + 8)) {
        return nullptr;
    }
    bool skinned = false;
    for (uint32_t p = 0; p < partCount; ++p) {
        std::unique_ptr<ModelData> part(new ModelData());
        part->meshPartId = _reader.readString();
        part->materialId = _reader.readString();
        uint32_t boneCount = 0;
        if (part->meshPartId.empty() || part->materialId.empty() || !_reader.readValue(&boneCount) ||
            !countFits(_reader, boneCount, kStringMin + kMatrixSize)) {
            return nullptr;
        }
        for (uint32_t b = 0; b < boneCount; ++b) {
            part->bones.push_back(_reader.readString());
            Mat4 pose;
            if (!readMatrix(_reader, &pose)) {
                return nullptr;
            }
            part->inverseBindPoses.push_back(pose);
        }
        skinned = skinned || boneCount > 0;
        uint32_t mappingCount = 0;
        if (!_reader.readValue(&mappingCount) || !countFits(_reader, mappingCount, 4)) {
            return nullptr;
        }
        for (uint32_t u = 0; u < mappingCount; ++u) {
            uint32_t indexCount = 0;
            if (!_reader.readValue(&indexCount) || !countFits(_reader, indexCount, 4)) {
                return nullptr;
            }
            for (uint32_t k = 0; k < indexCount; ++k) {
                uint32_t textureIndex = 0;
                if (!_reader.readValue(&textureIndex)) {
                    return nullptr;
                }
            }
        }
        node->modelParts.push_back(part.release());
    }
    if (versionDropsNodeTransforms() && (singleSprite || skinned)) {
        node->transform = Mat4::IDENTITY;
    }
    uint32_t childCount = 0;
    if (!_reader.readValue(&childCount) || !countFits(_reader, childCount, kStringMin + 1 + kMatrixSize + 8)) {
        return nullptr;
    }
    for (uint32_t c = 0; c < childCount; ++c) {
        node->children.push_back(parseNodesRecursivelyBinary(skeleton, singleSprite, depth + 1));
    }
    return node.release();
}

bool Bundle3D::loadSkinDataBinary(SkinSourceData* skindata) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MESHSKIN))) {
        return false;
    }
    _reader.readString(); // the skin's id, not used
    Mat4 bindShape;
    if (!readMatrix(_reader, &bindShape)) {
        return false;
    }
    uint32_t boneCount = 0;
    if (!_reader.readValue(&boneCount) || boneCount < 1 || !countFits(_reader, boneCount, kStringMin + kMatrixSize)) {
        return false;
    }
    for (uint32_t i = 0; i < boneCount; ++i) {
        skindata->skinBoneNames.push_back(_reader.readString());
        Mat4 pose;
        if (!readMatrix(_reader, &pose)) {
            return false;
        }
        skindata->inverseBindPoses.push_back(pose);
    }
    skindata->skinBoneOrigins.assign(boneCount, Mat4::IDENTITY);

    // A bone's index; a name that is no skin bone joins the node bones, with
    // its transform when it has one.
    auto indexOf = [skindata](const std::string& name, const Mat4* transform) {
        int32_t index = skindata->getSkinBoneIndex(name);
        if (index >= 0) {
            if (transform) {
                skindata->skinBoneOrigins[static_cast<size_t>(index)] = *transform;
            }
            return index;
        }
        if (skindata->getBoneIndex(name) < 0) {
            skindata->addNodeBoneName(name);
            skindata->nodeBoneOrigins.push_back(transform ? *transform : Mat4::IDENTITY);
        } else if (transform) {
            const size_t node = static_cast<size_t>(skindata->getBoneIndex(name)) - skindata->skinBoneNames.size();
            skindata->nodeBoneOrigins[node] = *transform;
        }
        return skindata->getBoneIndex(name);
    };

    const std::string rootName = _reader.readString();
    Mat4 rootTransform;
    if (!readMatrix(_reader, &rootTransform)) {
        return false;
    }
    skindata->rootBoneIndex = indexOf(rootName, &rootTransform);

    uint32_t linkCount = 0;
    if (!_reader.readValue(&linkCount) || !countFits(_reader, linkCount, 2 * kStringMin + kMatrixSize)) {
        return false;
    }
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string boneId = _reader.readString();
        const std::string parentId = _reader.readString();
        Mat4 transform;
        if (!readMatrix(_reader, &transform)) {
            return false;
        }
        const int32_t bone = indexOf(boneId, &transform);
        const int32_t parent = indexOf(parentId, nullptr);
        skindata->boneChildren[parent].push_back(bone);
    }
    return true;
}

bool Bundle3D::readAnimationRecordBinary(AnimationSourceData* animationdata, std::string* clipId) {
    const bool hasFlags = !versionIs(_version, {"0.1", "0.2", "0.3"});
    *clipId = _reader.readString();
    uint32_t boneCount = 0;
    if (!_reader.readValue(&animationdata->totalTime) || !_reader.readValue(&boneCount) ||
        !countFits(_reader, boneCount, kStringMin + 4)) {
        return false;
    }
    for (uint32_t b = 0; b < boneCount; ++b) {
        const std::string bone = _reader.readString();
        uint32_t keyCount = 0;
        // The smallest key: its time and, with flags, the flag byte alone.
        if (!_reader.readValue(&keyCount) || !countFits(_reader, keyCount, hasFlags ? 5 : 44)) {
            return false;
        }
        std::vector<Vec3KeyFrame>& translations = animationdata->translationKeys[bone];
        std::vector<QuatKeyFrame>& rotations = animationdata->rotationKeys[bone];
        std::vector<Vec3KeyFrame>& scales = animationdata->scaleKeys[bone];
        translations.reserve(keyCount);
        rotations.reserve(keyCount);
        scales.reserve(keyCount);
        for (uint32_t k = 0; k < keyCount; ++k) {
            float time = 0.0f;
            uint8_t flags = 0x07;
            if (!_reader.readValue(&time) || (hasFlags && !_reader.readValue(&flags))) {
                return false;
            }
            if (flags & 0x01) {
                float q[4];
                if (_reader.remaining() < 16 || _reader.read(q, 4, 4) != 4) {
                    return false;
                }
                rotations.push_back({time, Quaternion(q[0], q[1], q[2], q[3])});
            }
            if (flags & 0x02) {
                float s[3];
                if (_reader.remaining() < 12 || _reader.read(s, 4, 3) != 3) {
                    return false;
                }
                scales.push_back({time, Vec3(s[0], s[1], s[2])});
            }
            if (flags & 0x04) {
                float t[3];
                if (_reader.remaining() < 12 || _reader.read(t, 4, 3) != 3) {
                    return false;
                }
                translations.push_back({time, Vec3(t[0], t[1], t[2])});
            }
        }
    }
    return true;
}

bool Bundle3D::loadAnimationDataBinary(const std::string& id, AnimationSourceData* animationdata) {
    const uint32_t type = static_cast<uint32_t>(BundleSectionType::ANIMATIONS);
    const bool oldLayout = versionIs(_version, {"0.1", "0.2", "0.3", "0.4"});
    if (oldLayout || id.empty()) {
        if (!seekToFirstType(type)) {
            return false;
        }
    } else if (!seekToFirstType(type, id + "animation")) {
        return false;
    }
    uint32_t count = 1;
    if (versionIs(_version, {"0.3", "0.4"}) && (!_reader.readValue(&count))) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        animationdata->resetData();
        std::string clipId;
        if (!readAnimationRecordBinary(animationdata, &clipId)) {
            animationdata->resetData();
            return false;
        }
        if (id.empty() || id == clipId) {
            return true;
        }
    }
    animationdata->resetData();
    return false;
}

} // namespace engine
