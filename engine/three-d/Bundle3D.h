#pragma once

// Reads one model file (text ".m3t", binary ".m3b") and hands out its
// contents as the records of Bundle3DData.h on request; also reads Wavefront
// .obj files. Model files are outside input: every count, length and name is
// checked before it is used, texture and material-library names must stay
// inside the resource folders, and a mesh may not have more vertices than
// 16-bit indices reach. Failures are false results, logged only when node or
// bone trees nest deeper than the engine's limit (NestingLimit.h's line).
//
// Depends on: the file utilities (reading, suffixes), the nesting limit,
// RapidJSON and tinyobjloader (both inside the .cpp files only).

#include "engine/foundation/Data.h"
#include "engine/three-d/Bundle3DData.h"
#include "engine/three-d/BundleReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Section types of a binary model file.
enum class BundleSectionType : uint32_t {
    NODE = 2,
    ANIMATIONS = 3,
    MATERIAL = 16,
    MESH = 34,
    MESHSKIN = 36,
};

// One entry of a binary file's reference table.
struct BundleReference {
    std::string id;
    uint32_t type = 0;
    uint32_t offset = 0;
};

class Bundle3D {
public:
    // A new bundle, or null when memory is exhausted.
    static Bundle3D* createBundle();
    // Deletes it; null is ignored.
    static void destroyBundle(Bundle3D* bundle);

    // Empties the buffers of the kind loaded last.
    virtual void clear();
    // Loads a full path (".m3t" or ".m3b", suffix compared lower-cased). The
    // path already loaded succeeds at once without reading.
    virtual bool load(const std::string& path);
    // The skin of the file (one a file; the id is not used).
    virtual bool loadSkin(const std::string& id, SkinSourceData* skindata);
    // The clip of that name; an empty name takes the file's first clip. Key
    // times that repeat or go backwards refuse the clip.
    virtual bool loadAnimation(const std::string& id, AnimationSourceData* animationdata);
    virtual bool loadMeshes(MeshSourceDatas& meshdatas);
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialSourceDatas& materialdatas);

    virtual ~Bundle3D();

    // A Wavefront file and its material libraries: one mesh and one node per
    // shape, parts by material, materials named "1", "2"... mtlBasePath null
    // takes the folder of fullPath.
    static bool loadObjFile(MeshSourceDatas& meshdatas, MaterialSourceDatas& materialdatas, NodeDatas& nodedatas,
                            const std::string& fullPath, const char* mtlBasePath = nullptr);

    // Words of model files: GL type and wrap words, attribute words, texture
    // usage words; unknown words give 0, -1 and Unknown.
    static uint32_t parseGLType(const std::string& word);
    static int32_t parseAttribIndex(const std::string& word);
    static TextureUsage parseTextureUsage(const std::string& word);

    // The box of the points the indices name, the position being the first
    // three floats of each vertex; indices past the vertices are skipped.
    static AABB computeAABB(const std::vector<float>& vertices, int32_t vertexByteSize,
                            const std::vector<uint16_t>& indices);

    const std::string& getVersion() const { return _version; }
    const std::string& getLoadedPath() const { return _loadedPath; }
    bool isBinary() const { return _isBinary; }
    const std::vector<BundleReference>& getReferences() const { return _references; }

    // Whether a mesh holds together: attributes of 1 to 4 components, a
    // position, a whole number of vertices, at most kMaxVertexCount of them,
    // parallel part lists and every index naming a vertex.
    static bool isMeshUsable(const MeshSourceData& mesh);

protected:
    Bundle3D();

    bool loadJson(const std::string& path);
    bool loadBinary(const std::string& path);

    // Joins the model folder and a texture name from the file; false for a
    // name that would leave the resource folders.
    bool textureFilename(const std::string& name, std::string* filename) const;
    // Appends a diffuse texture of that name (the old layouts' only kind) to
    // the material; false for a name that would leave the resource folders.
    bool addDiffuseTexture(const std::string& name, MaterialSourceData* material) const;

    // Readers of text files (Bundle3DText.cpp).
    bool loadMeshDatasJson(MeshSourceDatas& meshdatas);
    bool loadMeshDataJson_0_1(MeshSourceDatas& meshdatas);
    bool loadMaterialsJson(MaterialSourceDatas& materialdatas);
    bool loadMaterialDataJson_0_1(MaterialSourceDatas& materialdatas);
    bool loadMaterialDataJson_0_2(MaterialSourceDatas& materialdatas);
    bool loadNodesJson(NodeDatas& nodedatas);
    bool loadSkinDataJson(SkinSourceData* skindata);
    bool loadAnimationDataJson(const std::string& id, AnimationSourceData* animationdata);

    // Readers of binary files (Bundle3DBinary.cpp).
    BundleReference* seekToFirstType(uint32_t type, const std::string& id = std::string());
    bool loadMeshDatasBinary(MeshSourceDatas& meshdatas);
    bool loadMeshDatasBinary_0_1(MeshSourceDatas& meshdatas);
    bool loadMaterialsBinary(MaterialSourceDatas& materialdatas);
    bool loadMaterialsBinary_0_1(MaterialSourceDatas& materialdatas);
    bool loadMaterialsBinary_0_2(MaterialSourceDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    NodeData* parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite, int depth);
    bool loadSkinDataBinary(SkinSourceData* skindata);
    bool loadAnimationDataBinary(const std::string& id, AnimationSourceData* animationdata);
    bool readAnimationRecordBinary(AnimationSourceData* animationdata, std::string* clipId);

    // Nodes of the old versions, built from the skin.
    bool loadNodesFromSkin(NodeDatas& nodedatas);

    // Versions "0.1" to "0.6" drop the stored transform of a lone or skinned node.
    bool versionDropsNodeTransforms() const;

    std::string _modelDir;
    std::string _loadedPath;
    std::string _version;
    // A text model's parse buffers and document (RapidJSON stays inside the
    // .cpp).
    struct JsonDocument;
    std::unique_ptr<JsonDocument> _jsonDocument;
    Data _binaryData;
    BundleReader _reader;
    std::vector<BundleReference> _references;
    bool _isBinary = false;
    // Set while a binary node tree is read when a read fails.
    bool _nodeTreeBroken = false;
};

} // namespace engine
