// The binary model readers of Bundle3D: the header and reference table, and
// one reader per section kind and version family. Every count is checked
// against the bytes left before anything is reserved for it.

#include "engine/three-d/Bundle3D.h"

#include "engine/foundation/NestingLimit.h"
#include "engine/platform/FileUtils.h"

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

// The closing zero is part of the mark, so loadBinary compares four raw bytes rather than a
// string.
constexpr char kMagic[4] = {'M', '3', 'B', '\0'};

// Smallest sizes in the file of the things a count counts, so that a count
// can be checked against the bytes left.
constexpr int64_t kStringMin = 4;
// Sixteen floats of four bytes each.
constexpr int64_t kMatrixSize = 64;
// An id of at least one character, since loadBinary refuses empty ids, then type and offset: 4 + 1
// + 4 + 4 = 13 bytes.
constexpr int64_t kReferenceMin = kStringMin + 1 + 4 + 4;

// Whether count things of at least minSize bytes each can still be in the file.
bool countFits(const BundleReader& reader, uint64_t count, int64_t minSize) {
    // Dividing the bytes left, rather than multiplying the count, cannot overflow on a huge count.
    // With 100 bytes left and 13 a reference, 7 fit and 8 are refused. Passing only means that the
    // smallest form would fit, so the reads that follow still need their own checks.
    return minSize <= 0 || count <= static_cast<uint64_t>(reader.remaining() / minSize);
}

bool readMatrix(BundleReader& reader, Mat4* matrix) {
    return reader.readMatrix(matrix->m);
}

// A count that "cannot be read" counts as one in these places of the format.
uint32_t countOrOne(BundleReader& reader) {
    // A stored zero stays zero; only a failed read gives one.
    uint32_t count = 0;
    return reader.readValue(&count) ? count : 1;
}

// Old usage codes of versions 0.1 and 0.2 and the attribute index each names.
int32_t attribIndexOfOldUsage(uint32_t usage) {
    // Codes 0 to 5 go through the table, so 3 becomes 6, the normal in parseAttribIndex's
    // numbering. A higher code is kept as its own index.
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

// Takes the whole file into _binaryData and reads only its front: mark, two version bytes,
// reference count, references. The sections stay unread until a load method seeks to them.
bool Bundle3D::loadBinary(const std::string& path) {
    clear();
    _binaryData.clear();
    _binaryData = FileUtils::getInstance()->getDataFromFile(path);
    if (_binaryData.isNull()) {
        clear();
        return false;
    }
    // The reader is given the bytes inside _binaryData, so that buffer has to stay in place while
    // sections are read.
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
    // Bytes 0 and 5 give "0.5", the form the version tests compare with. The longest result,
    // "255.255", needs 8 bytes with its terminator, so it fits.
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

// Leaves the reader at the section's start; the section readers call this first and then read
// straight on. Among entries of one type the first in the table wins, or the first with the given
// id. If the seek to it fails the result is null, and later entries are not tried.
BundleReference* Bundle3D::seekToFirstType(uint32_t type, const std::string& id) {
    for (BundleReference& reference : _references) {
        if (reference.type == type && (id.empty() || reference.id == id)) {
            return _reader.seek(reference.offset, 0) ? &reference : nullptr;
        }
    }
    return nullptr;
}

// This layout holds one mesh with one part: attributes, floats, then a single index list. The mesh
// stays in a unique_ptr until it is whole, so every early return frees it.
bool Bundle3D::loadMeshDatasBinary_0_1(MeshSourceDatas& meshdatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MESH))) {
        return false;
    }
    std::unique_ptr<MeshSourceData> mesh(new MeshSourceData());
    uint32_t attributeCount = 0;
    // An attribute here is two four-byte numbers, usage and size, hence the 8.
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
        // The layout stores no type, so each component is taken as a float: 5126 is what
        // parseGLType gives for GL_FLOAT, at 4 bytes a component.
        attribute.glType = 5126;
        attribute.byteSize = attribute.componentCount * 4;
    }
    uint32_t floatCount = 0;
    if (!_reader.readValue(&floatCount) || floatCount < 1 || !countFits(_reader, floatCount, 4)) {
        return false;
    }
    mesh->vertexFloatCount = static_cast<int32_t>(floatCount);
    mesh->vertices.resize(floatCount);
    if (!_reader.readWhole(mesh->vertices.data(), 4, floatCount)) {
        return false;
    }
    uint32_t indexCount = 0;
    if (!_reader.readValue(&indexCount) || !countFits(_reader, indexCount, 2)) {
        return false;
    }
    std::vector<uint16_t> indices(indexCount);
    if (!_reader.readWhole(indices.data(), 2, indexCount)) {
        return false;
    }
    // The attributes have to be filled in before this, as the vertex size comes from them, and the
    // box has to be taken before the indices are moved away.
    mesh->partBoxes.push_back(computeAABB(mesh->vertices, mesh->getVertexByteSize(), indices));
    mesh->partIndices.push_back(std::move(indices));
    meshdatas.meshDatas.push_back(mesh.release());
    return true;
}

// Nothing stored tells where a mesh ends, so each field has to be read in file order; one field
// too many or too few would shift everything after it.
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
    // Versions 0.3 to 0.5 store no box with a part, so it is computed from the part's indices.
    // Reading six floats there would eat into the next part.
    const bool partsHaveBoxes = !versionIs(_version, {"0.3", "0.4", "0.5"});
    // Drops the meshes already handed over; the one being built is freed by its unique_ptr.
    auto fail = [&meshdatas]() {
        meshdatas.resetData();
        return false;
    };
    for (uint32_t m = 0; m < meshCount; ++m) {
        std::unique_ptr<MeshSourceData> mesh(new MeshSourceData());
        uint32_t attributeCount = 0;
        // An attribute is a size and two strings, at least 4 + 2 * 4 = 12 bytes.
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
            std::string type;
            std::string usage;
            if (!_reader.readString(&type) || !_reader.readString(&usage)) {
                return fail();
            }
            // Unknown words are stored as 0 and -1 and do not stop the reading. A mesh left
            // without a position is refused later, by isMeshUsable.
            attribute.glType = parseGLType(type);
            attribute.attribIndex = parseAttribIndex(usage);
        }
        uint32_t floatCount = 0;
        if (!_reader.readValue(&floatCount) || floatCount < 1 || !countFits(_reader, floatCount, 4)) {
            return fail();
        }
        mesh->vertexFloatCount = static_cast<int32_t>(floatCount);
        mesh->vertices.resize(floatCount);
        if (!_reader.readWhole(mesh->vertices.data(), 4, floatCount)) {
            return fail();
        }
        // A stored zero gives a mesh without parts. The smallest part is an id and an index count,
        // 8 bytes; the box is left out of that figure because some versions have none.
        const uint32_t partCount = countOrOne(_reader);
        if (!countFits(_reader, partCount, kStringMin + 4)) {
            return fail();
        }
        for (uint32_t p = 0; p < partCount; ++p) {
            std::string partId;
            uint32_t indexCount = 0;
            if (!_reader.readString(&partId) || !_reader.readValue(&indexCount) || !countFits(_reader, indexCount, 2)) {
                return fail();
            }
            std::vector<uint16_t> indices(indexCount);
            if (!_reader.readWhole(indices.data(), 2, indexCount)) {
                return fail();
            }
            // Ids, boxes and index lists each grow by one entry a part, which keeps them parallel
            // as isMeshUsable demands.
            mesh->partIds.push_back(partId);
            if (partsHaveBoxes) {
                float box[6];
                if (!_reader.readWhole(box, 4, 6)) {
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

// The section is a single texture name, which makes one material whose id is left unset.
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
    // Nothing is reserved for this count; it only bounds the loop.
    const uint32_t count = countOrOne(_reader);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = _reader.readString();
        // An empty name ends the list early.
        if (name.empty()) {
            // The materials read so far are kept, and the result is true even when there are none.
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
    // The smallest material is an id, fourteen floats and a texture count: 4 + 56 + 4 = 64 bytes.
    if (!countFits(_reader, count, kStringMin + 56 + 4)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        MaterialSourceData material;
        // These are read only to move the reader past them.
        float unused[14];
        if (!_reader.readString(&material.id) || !_reader.readWhole(unused, 4, 14)) {
            return false;
        }
        const uint32_t textureCount = countOrOne(_reader);
        // The smallest texture is five strings and four floats: 5 * 4 + 16 = 36 bytes.
        if (!countFits(_reader, textureCount, 5 * kStringMin + 16)) {
            return false;
        }
        for (uint32_t t = 0; t < textureCount; ++t) {
            TextureSourceData texture;
            std::string name;
            // Unlike in version 0.2, an empty name, or an empty id, refuses the load instead of
            // ending the list.
            if (!_reader.readString(&texture.id) || !_reader.readString(&name) || texture.id.empty() || name.empty() || !textureFilename(name, &texture.filename)) {
                return false;
            }
            // Not kept either: the four floats lie between the file name and the usage word and
            // have to be passed.
            float values[4];
            if (!_reader.readWhole(values, 4, 4)) {
                return false;
            }
            std::string usage;
            std::string wrapS;
            std::string wrapT;
            if (!_reader.readString(&usage) || !_reader.readString(&wrapS) || !_reader.readString(&wrapT)) {
                return false;
            }
            texture.usage = parseTextureUsage(usage);
            texture.wrapS = parseGLType(wrapS);
            texture.wrapT = parseGLType(wrapT);
            material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

// Reads the top nodes, each with its whole subtree. Failure is reported through _nodeTreeBroken
// and not by a null node, because a discarded node is null too and is no failure.
bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::NODE))) {
        return false;
    }
    uint32_t count = 0;
    // The smallest node: id, skeleton byte, transform, part count, child count.
    if (!_reader.readValue(&count) || !countFits(_reader, count, kStringMin + 1 + kMatrixSize + 8)) {
        return false;
    }
    // The flag is a member and outlives the call, so without this one broken tree would make later
    // calls fail.
    _nodeTreeBroken = false;
    for (uint32_t i = 0; i < count && !_nodeTreeBroken; ++i) {
        // Fresh for each top node and set by any node beneath it: one skeleton byte deep in the
        // tree sends the whole tree to the skeleton list.
        bool skeleton = false;
        NodeData* node = parseNodesRecursivelyBinary(skeleton, count == 1, 0);
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(node);
    }
    if (_nodeTreeBroken) {
        nodedatas.resetData();
        return false;
    }
    return true;
}

// Reads one node in file order (id, skeleton byte, transform, parts, children) and calls itself
// for each child. The caller takes ownership of the result; until the end a unique_ptr holds the
// node, so an early return deletes it.
NodeData* Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth) {
    // A cut or malformed file marks the whole tree broken; the reading
    // unwinds with nulls.
    auto brokenNode = [this]() -> NodeData* {
        _nodeTreeBroken = true;
        return nullptr;
    };
    // depth counts from 0 at the root node.
    if (depth >= kMaxNesting) {
        logNestingRefused("model", _loadedPath);
        return brokenNode();
    }
    std::unique_ptr<NodeData> node(new NodeData());
    uint8_t skeletonByte = 0;
    if (!_reader.readString(&node->id) || !_reader.readValue(&skeletonByte)) {
        return brokenNode();
    }
    if (skeletonByte != 0) {
        skeleton = true;
    }
    if (!readMatrix(_reader, &node->transform)) {
        return brokenNode();
    }
    uint32_t partCount = 0;
    // The smallest part is two strings, a bone count and a mapping count: 2 * 4 + 8 = 16 bytes.
    if (!_reader.readValue(&partCount) || !countFits(_reader, partCount, 2 * kStringMin + 8)) {
        return brokenNode();
    }
    bool skinned = false;
    bool discarded = false;
    for (uint32_t p = 0; p < partCount; ++p) {
        std::unique_ptr<ModelData> part(new ModelData());
        uint32_t boneCount = 0;
        if (!_reader.readString(&part->meshPartId) || !_reader.readString(&part->materialId)) {
            return brokenNode();
        }
        // A part without ids discards its node, which reads as null; the
        // rest of the file goes on.
        discarded = discarded || part->meshPartId.empty() || part->materialId.empty();
        if (!_reader.readValue(&boneCount) || !countFits(_reader, boneCount, kStringMin + kMatrixSize)) {
            return brokenNode();
        }
        for (uint32_t b = 0; b < boneCount; ++b) {
            std::string bone;
            Mat4 pose;
            if (!_reader.readString(&bone) || !readMatrix(_reader, &pose)) {
                return brokenNode();
            }
            part->bones.push_back(bone);
            part->inverseBindPoses.push_back(pose);
        }
        skinned = skinned || boneCount > 0;
        // The mapping lists are read only to bring the reader to the next part; their numbers are
        // dropped.
        uint32_t mappingCount = 0;
        if (!_reader.readValue(&mappingCount) || !countFits(_reader, mappingCount, 4)) {
            return brokenNode();
        }
        for (uint32_t u = 0; u < mappingCount; ++u) {
            uint32_t indexCount = 0;
            if (!_reader.readValue(&indexCount) || !countFits(_reader, indexCount, 4)) {
                return brokenNode();
            }
            for (uint32_t k = 0; k < indexCount; ++k) {
                uint32_t textureIndex = 0;
                if (!_reader.readValue(&textureIndex)) {
                    return brokenNode();
                }
            }
        }
        node->modelParts.push_back(part.release());
    }
    // Has to wait until the parts are read, since only they tell whether the node is skinned. In
    // version 0.6 a node with bones gets the identity here; in 0.7 it keeps the stored matrix.
    if (versionDropsNodeTransforms() && (singleSprite || skinned)) {
        node->transform = Mat4::IDENTITY;
    }
    uint32_t childCount = 0;
    if (!_reader.readValue(&childCount) || !countFits(_reader, childCount, kStringMin + 1 + kMatrixSize + 8)) {
        return brokenNode();
    }
    for (uint32_t c = 0; c < childCount; ++c) {
        node->children.push_back(parseNodesRecursivelyBinary(skeleton, singleSprite, depth + 1));
    }
    // By now the children have been read too, so the reader stands at the next node even when this
    // one is dropped.
    return discarded ? nullptr : node.release();
}

// Reads the skin bones, the root and the parent links, and turns bone names into the indices that
// loadNodesFromSkin works with. The skin bones have to come first: indexOf needs their full list
// to tell them from node bones.
bool Bundle3D::loadSkinDataBinary(SkinSourceData* skindata) {
    if (!seekToFirstType(static_cast<uint32_t>(BundleSectionType::MESHSKIN))) {
        return false;
    }
    std::string skinId; // not used
    Mat4 bindShape;
    if (!_reader.readString(&skinId) || !readMatrix(_reader, &bindShape)) {
        return false;
    }
    uint32_t boneCount = 0;
    if (!_reader.readValue(&boneCount) || boneCount < 1 || !countFits(_reader, boneCount, kStringMin + kMatrixSize)) {
        return false;
    }
    for (uint32_t i = 0; i < boneCount; ++i) {
        std::string name;
        Mat4 pose;
        if (!_reader.readString(&name) || !readMatrix(_reader, &pose)) {
            return false;
        }
        skindata->skinBoneNames.push_back(name);
        skindata->inverseBindPoses.push_back(pose);
    }
    // indexOf writes into this list by index, so it needs its full length beforehand. A skin bone
    // that is neither the root nor the child of a link keeps the identity.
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
        // Origins stay parallel to the names: a parent named before its own
        // link gets the identity until then.
        skindata->addNodeBoneName(name);
        skindata->nodeBoneOrigins.resize(skindata->nodeBoneNames.size(), Mat4::IDENTITY);
        if (transform) {
            // getBoneIndex counts the skin bones first, so their number is taken off: with 20 skin
            // bones, index 22 is nodeBoneOrigins[2].
            const size_t node = static_cast<size_t>(skindata->getBoneIndex(name)) - skindata->skinBoneNames.size();
            skindata->nodeBoneOrigins[node] = *transform;
        }
        return skindata->getBoneIndex(name);
    };

    std::string rootName;
    Mat4 rootTransform;
    if (!_reader.readString(&rootName) || !readMatrix(_reader, &rootTransform)) {
        return false;
    }
    // This is the first name looked up, so a root that is no skin bone becomes the first node
    // bone, its index equal to the number of skin bones.
    skindata->rootBoneIndex = indexOf(rootName, &rootTransform);

    uint32_t linkCount = 0;
    // A link is two strings and a matrix, at least 2 * 4 + 64 = 72 bytes.
    if (!_reader.readValue(&linkCount) || !countFits(_reader, linkCount, 2 * kStringMin + kMatrixSize)) {
        return false;
    }
    for (uint32_t i = 0; i < linkCount; ++i) {
        std::string boneId;
        std::string parentId;
        Mat4 transform;
        if (!_reader.readString(&boneId) || !_reader.readString(&parentId) || !readMatrix(_reader, &transform)) {
            return false;
        }
        // The transform in a link belongs to the child, so the parent is looked up without one. A
        // bone linked twice keeps the later transform here; loadNodesFromSkin refuses such a skin.
        const int32_t bone = indexOf(boneId, &transform);
        const int32_t parent = indexOf(parentId, nullptr);
        skindata->boneChildren[parent].push_back(bone);
    }
    return true;
}

// Reads one clip from where the reader stands and leaves it behind the clip, so that
// loadAnimationDataBinary can step from one to the next. Keys are stored as they are read: after a
// failure the record is partly filled and the caller has to empty it.
bool Bundle3D::readAnimationRecordBinary(AnimationSourceData* animationdata, std::string* clipId) {
    const bool hasFlags = !versionIs(_version, {"0.1", "0.2", "0.3"});
    uint32_t boneCount = 0;
    if (!_reader.readString(clipId) || !_reader.readValue(&animationdata->totalTime) || !_reader.readValue(&boneCount) ||
        !countFits(_reader, boneCount, kStringMin + 4)) {
        return false;
    }
    for (uint32_t b = 0; b < boneCount; ++b) {
        std::string bone;
        // Without flags a key has a fixed size: 4 bytes of time, 16 of rotation, 12 of scale and
        // 12 of translation, 44 in all.
        uint32_t keyCount = 0;
        // The smallest key: its time and, with flags, the flag byte alone.
        if (!_reader.readString(&bone) || !_reader.readValue(&keyCount) || !countFits(_reader, keyCount, hasFlags ? 5 : 44)) {
            return false;
        }
        // The entry is made even if no key of that kind follows, so lists can be empty. A bone
        // named twice adds to the same lists, and loadAnimation refuses the clip if the times then
        // fail to rise.
        std::vector<Vec3KeyFrame>& translations = animationdata->translationKeys[bone];
        std::vector<QuatKeyFrame>& rotations = animationdata->rotationKeys[bone];
        std::vector<Vec3KeyFrame>& scales = animationdata->scaleKeys[bone];
        translations.reserve(keyCount);
        rotations.reserve(keyCount);
        scales.reserve(keyCount);
        for (uint32_t k = 0; k < keyCount; ++k) {
            float time = 0.0f;
            // All three bits are set in advance, so a key of a version without flag bytes reads
            // all three values.
            uint8_t flags = 0x07;
            if (!_reader.readValue(&time) || (hasFlags && !_reader.readValue(&flags))) {
                return false;
            }
            // The values lie in the order rotation, scale, translation. Flags 0x05 give a rotation
            // and a translation but no scale, so a bone's three lists can differ in length.
            if (flags & 0x01) {
                float q[4];
                if (!_reader.readWhole(q, 4, 4)) {
                    return false;
                }
                rotations.push_back({time, Quaternion(q[0], q[1], q[2], q[3])});
            }
            if (flags & 0x02) {
                float s[3];
                if (!_reader.readWhole(s, 4, 3)) {
                    return false;
                }
                scales.push_back({time, Vec3(s[0], s[1], s[2])});
            }
            if (flags & 0x04) {
                float t[3];
                if (!_reader.readWhole(t, 4, 3)) {
                    return false;
                }
                translations.push_back({time, Vec3(t[0], t[1], t[2])});
            }
        }
    }
    return true;
}

// Versions up to 0.4 are searched clip by clip in the first animation section. Later ones are
// found through the reference table, where the clip "run" is listed as "runanimation".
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
    // Only versions 0.3 and 0.4 put a clip count in front. In the others those four bytes already
    // belong to the clip, so the count stays one.
    uint32_t count = 1;
    if (versionIs(_version, {"0.3", "0.4"}) && (!_reader.readValue(&count))) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A clip that did not match has left its keys in the record.
        animationdata->resetData();
        std::string clipId;
        // Even an unwanted clip has to be read in full, as nothing stored tells where the next one
        // begins.
        if (!readAnimationRecordBinary(animationdata, &clipId)) {
            animationdata->resetData();
            return false;
        }
        // The name inside the record has to match as well, even when the section was found by
        // name.
        if (id.empty() || id == clipId) {
            return true;
        }
    }
    // No clip matched, and the keys of the last one read must not reach the caller.
    animationdata->resetData();
    return false;
}

} // namespace engine
