// Wavefront .obj models through tinyobjloader. The library hands back shared
// position, normal and texture-coordinate arrays with an index triple per
// face corner; this adapter gives each shape its own vertices (one per
// distinct triple), groups its triangles by material into parts, and names
// the materials "1", "2"... The .obj text and every material library are read
// through the file utilities, and names from the files must stay inside the
// resource folders.

#include "engine/three-d/Bundle3D.h"

#include "engine/platform/FileUtils.h"

#include <tiny_obj_loader.h>

#include <map>
#include <sstream>
#include <unordered_map>

namespace engine {

namespace {

// Reads the material libraries an .obj file names, from its folder.
class ObjMaterialReader : public tinyobj::MaterialReader {
public:
    // The base path is joined to library names as it stands, so it must end with its separator
    // unless it is empty.
    explicit ObjMaterialReader(std::string basePath) : _basePath(std::move(basePath)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* materialMap, std::string* warn, std::string* err) override {
        if (name.empty() || FileUtils::leavesResourceRoot(name)) {
            // LoadObj treats a library that fails to load as a warning and carries on, so the
            // refusal is remembered here for loadObjFile to test afterwards.
            _refused = true;
            return false;
        }
        const std::string text = FileUtils::getInstance()->getStringFromFile(_basePath + name);
        // An unreadable or empty library does not set the refusal flag, so the model can still
        // load without those materials.
        if (text.empty()) {
            return false;
        }
        std::istringstream stream(text);
        tinyobj::LoadMtl(materialMap, materials, &stream, warn, err);
        return true;
    }

    // Whether a library name pointed out of the resource folders.
    bool refused() const { return _refused; }

private:
    std::string _basePath;
    bool _refused = false;
};

// Keeps the trailing separator so that a name can be appended directly: "models/a/b.obj" gives
// "models/a/", and a bare "b.obj" gives "".
std::string folderOf(const std::string& path, const char* separators) {
    const size_t end = path.find_last_of(separators);
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// A face corner's index triple, the identity of a vertex of the shape.
struct Corner {
    int position;
    int normal;
    int texcoord;
    bool operator==(const Corner& other) const {
        return position == other.position && normal == other.normal && texcoord == other.texcoord;
    }
};

// Equal triples hash alike. The shifted fields overlap for large or negative indices, which only
// costs extra comparisons, since operator== decides identity. Casting through uint32_t keeps a -1
// from spreading its sign over the whole key.
struct CornerHash {
    size_t operator()(const Corner& c) const {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(c.position)) << 32) ^
                             (static_cast<uint64_t>(static_cast<uint32_t>(c.normal)) << 16) ^
                             static_cast<uint32_t>(c.texcoord);
        return std::hash<uint64_t>()(key);
    }
};

// One shape as a mesh; false when it names data the file does not have or
// has more vertices than 16-bit indices reach.
bool convertShape(const tinyobj::attrib_t& attrib, const tinyobj::shape_t& shape, int materialCount,
                  MeshSourceData* mesh, std::map<int, std::vector<uint16_t>>* parts) {
    const int positionCount = static_cast<int>(attrib.vertices.size() / 3);
    const int normalCount = static_cast<int>(attrib.normals.size() / 3);
    const int texcoordCount = static_cast<int>(attrib.texcoords.size() / 2);
    bool hasNormals = false;
    bool hasTexcoords = false;
    for (const tinyobj::index_t& index : shape.mesh.indices) {
        // A position is required, while a negative normal or texcoord index means the corner has
        // none. Checking every corner first lets the copying below read the arrays without bounds
        // tests, and settles the vertex layout before the first vertex is written.
        if (index.vertex_index < 0 || index.vertex_index >= positionCount || index.normal_index >= normalCount ||
            index.texcoord_index >= texcoordCount) {
            return false;
        }
        hasNormals = hasNormals || index.normal_index >= 0;
        hasTexcoords = hasTexcoords || index.texcoord_index >= 0;
    }
    // The order here must match the order in which floats are appended below: position, normal,
    // texcoord. With all three the stride is 12 + 12 + 8 = 32 bytes.
    mesh->attributes.push_back({3, 5126, 0, 12});
    if (hasNormals) {
        mesh->attributes.push_back({3, 5126, 6, 12});
    }
    if (hasTexcoords) {
        mesh->attributes.push_back({2, 5126, 2, 8});
    }

    std::unordered_map<Corner, uint16_t, CornerHash> vertexOf;
    size_t vertexCount = 0;
    size_t first = 0;
    // Corners of all faces lie end to end in one index list; `first` is where the current face
    // begins.
    for (size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
        const size_t corners = shape.mesh.num_face_vertices[face];
        if (first + corners > shape.mesh.indices.size()) {
            return false;
        }
        int material = face < shape.mesh.material_ids.size() ? shape.mesh.material_ids[face] : -1;
        // Faces with no usable material share the key -1, which later becomes a part with an empty
        // material id.
        if (material < -1 || material >= materialCount) {
            material = -1;
        }
        // Only triangles produce indices, but `first` moves past the corners of any other face
        // too, so the following faces stay aligned.
        if (corners == 3) {
            std::vector<uint16_t>& part = (*parts)[material];
            for (size_t k = 0; k < 3; ++k) {
                const tinyobj::index_t& index = shape.mesh.indices[first + k];
                const Corner corner{index.vertex_index, index.normal_index, index.texcoord_index};
                auto found = vertexOf.find(corner);
                if (found == vertexOf.end()) {
                    // Tested before the cast below: the last vertex allowed gets index 65535, and
                    // one more would wrap to 0. Corners already known can still be reused at the
                    // limit.
                    if (vertexCount >= MeshSourceData::kMaxVertexCount) {
                        return false;
                    }
                    // The index is the vertex's place in mesh->vertices, so exactly one vertex
                    // must be appended for each entry added here.
                    found = vertexOf.emplace(corner, static_cast<uint16_t>(vertexCount++)).first;
                    const size_t p = static_cast<size_t>(corner.position) * 3;
                    mesh->vertices.insert(mesh->vertices.end(), {attrib.vertices[p], attrib.vertices[p + 1],
                                                                 attrib.vertices[p + 2]});
                    if (hasNormals) {
                        if (corner.normal >= 0) {
                            const size_t n = static_cast<size_t>(corner.normal) * 3;
                            mesh->vertices.insert(mesh->vertices.end(),
                                                  {attrib.normals[n], attrib.normals[n + 1], attrib.normals[n + 2]});
                        } else {
                            // Zeros fill the gap when other corners of the shape have normals,
                            // because every vertex must have the same stride.
                            mesh->vertices.insert(mesh->vertices.end(), {0.0f, 0.0f, 0.0f});
                        }
                    }
                    if (hasTexcoords) {
                        if (corner.texcoord >= 0) {
                            const size_t t = static_cast<size_t>(corner.texcoord) * 2;
                            mesh->vertices.insert(mesh->vertices.end(), {attrib.texcoords[t], attrib.texcoords[t + 1]});
                        } else {
                            mesh->vertices.insert(mesh->vertices.end(), {0.0f, 0.0f});
                        }
                    }
                }
                // Two triangles sharing an edge with identical triples give 4 vertices and the
                // indices 0 1 2 0 2 3, if the corners come in that order.
                part.push_back(found->second);
            }
        }
        first += corners;
    }
    return true;
}

} // namespace

bool Bundle3D::loadObjFile(MeshSourceDatas& meshdatas, MaterialSourceDatas& materialdatas, NodeDatas& nodedatas,
                           const std::string& fullPath, const char* mtlBasePath) {
    // Earlier contents are freed first, so the outputs describe this file alone.
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();

    const std::string text = FileUtils::getInstance()->getStringFromFile(fullPath);
    std::istringstream stream(text);
    ObjMaterialReader materialReader(mtlBasePath ? std::string(mtlBasePath) : folderOf(fullPath, "/\\"));
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    // The order matters: the refusal flag is set only while LoadObj runs the material reader, so
    // it is tested last.
    if (text.empty() || !tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &materialReader) ||
        materialReader.refused()) {
        return false;
    }

    const std::string textureFolder = folderOf(fullPath, "/");
    for (size_t i = 0; i < materials.size(); ++i) {
        const std::string& name = materials[i].diffuse_texname;
        // The name is tested as the file gives it, before the folder is put in front. A material
        // without a texture still gets an entry, with an empty filename.
        if (!name.empty() && FileUtils::leavesResourceRoot(name)) {
            materialdatas.resetData();
            return false;
        }
        TextureSourceData texture;
        texture.filename = name.empty() ? std::string() : textureFolder + name;
        texture.usage = TextureUsage::Diffuse;
        texture.wrapS = 33071;
        texture.wrapT = 33071;
        MaterialSourceData material;
        // Ids count from 1, so material index 0 becomes "1"; the parts below add the same 1 when
        // they refer to it.
        material.id = std::to_string(i + 1);
        material.textures.push_back(texture);
        materialdatas.materials.push_back(std::move(material));
    }

    // Runs on across shapes to keep part ids unique in the whole model: if the first shape has
    // parts "1" and "2", the next starts at "3".
    int partNumber = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        std::unique_ptr<MeshSourceData> mesh(new MeshSourceData());
        std::map<int, std::vector<uint16_t>> parts;
        if (!convertShape(attrib, shape, static_cast<int>(materials.size()), mesh.get(), &parts)) {
            // One bad shape fails the whole file, so the meshes and nodes of earlier shapes are
            // dropped as well.
            meshdatas.resetData();
            materialdatas.resetData();
            nodedatas.resetData();
            return false;
        }
        std::unique_ptr<NodeData> node(new NodeData());
        node->id = shape.name;
        // The map is ordered by material index, so the part without a material, if there is one,
        // comes first.
        for (auto& entry : parts) {
            ++partNumber;
            const std::string partId = std::to_string(partNumber);
            // The box must be computed before the next line moves the indices away, or it would be
            // taken over an empty list.
            mesh->partBoxes.push_back(computeAABB(mesh->vertices, mesh->getVertexByteSize(), entry.second));
            mesh->partIndices.push_back(std::move(entry.second));
            mesh->partIds.push_back(partId);
            ModelData* model = new ModelData();
            model->meshPartId = partId;
            model->materialId = entry.first < 0 ? std::string() : std::to_string(entry.first + 1);
            node->modelParts.push_back(model);
        }
        // Ownership passes to the output lists here. A shape without triangles still adds a node
        // and a mesh, both without parts.
        nodedatas.nodes.push_back(node.release());
        meshdatas.meshDatas.push_back(mesh.release());
    }
    return true;
}

} // namespace engine
