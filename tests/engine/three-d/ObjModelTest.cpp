/*
 * Writes small .obj and .mtl files into a scratch resource folder, loads them with
 * Bundle3D::loadObjFile and checks the meshes, materials and nodes that come out. Each shape
 * becomes one mesh and one node at the same position in their lists, and the faces of a shape are
 * split into parts by material. A node's model part names its mesh part and its material by id, so
 * the tests follow those ids across the three records. Further tests cover how texture and library
 * paths are resolved, which files are refused and how many vertices a shape may have.
 */
#include "ModelTestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace engine {
namespace modeltest {
namespace {

class ObjModelTest : public ModelFixture {
protected:
    // The loader fills the three records through references, so every load in these tests gets a
    // fresh instance and results cannot mix.
    struct Loaded {
        bool ok = false;
        MeshSourceDatas meshes;
        MaterialSourceDatas materials;
        NodeDatas nodes;
    };
    // With the default null base, material libraries are looked up next to the .obj file, which is
    // why the tests write both into one folder.
    void load(const std::string& path, Loaded* out, const char* mtlBase = nullptr) {
        out->ok = Bundle3D::loadObjFile(out->meshes, out->materials, out->nodes, path, mtlBase);
    }
};

// The triangles of a part as position triples, in a set: the adapter's vertex
// order is its own, so tests compare geometry.
std::multiset<std::vector<float>> triangles(const MeshSourceData& mesh, size_t part) {
    // The byte size divided by four is the number of floats per vertex, for example 32 / 4 = 8
    // with position, normal and texture coordinate.
    const size_t stride = static_cast<size_t>(mesh.getVertexByteSize() / 4);
    std::multiset<std::vector<float>> result;
    const std::vector<uint16_t>& indices = mesh.partIndices[part];
    // The bound t + 2 keeps the loop from reading past the end if the index count is not a
    // multiple of three.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::vector<float> triangle;
        for (size_t k = 0; k < 3; ++k) {
            // Relies on the position being the first attribute. With a stride of 8, index 2 starts
            // at float 16 and the three floats from there are x, y and z.
            const float* v = &mesh.vertices[indices[t + k] * stride];
            triangle.insert(triangle.end(), v, v + 3);
        }
        // A multiset keeps duplicates, so a triangle emitted twice would show. The order of the
        // corners inside a triangle is kept as well, so a flipped winding fails the comparison.
        result.insert(triangle);
    }
    return result;
}

// Face corners are position/texture/normal, counted from 1 across the whole file, so the second
// shape can reuse positions listed before the first. "blue" is used by both shapes, which shows
// that parts are split per shape as well as per material.
const char* const kTwoShapes = R"(mtllib pair.mtl
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
v 0 0 1
vt 0 0
vt 1 0
vt 1 1
vn 0 0 1
o first
usemtl red
f 1/1/1 2/2/1 3/3/1
usemtl blue
f 1/1/1 3/3/1 4/1/1
o second
usemtl blue
f 1/1/1 2/2/1 5/3/1
f 2/2/1 3/3/1 5/3/1
)";

const char* const kPairMtl = R"(newmtl red
Kd 1 0 0
map_Kd tex/red.png
newmtl blue
Kd 0 0 1
map_Kd tex\blue.png
)";

TEST_F(ObjModelTest, ShapesBecomeMeshesWithPartsByMaterialNumberedAcrossTheFile) {
    // The library has to be on disk before the load, because the loader opens it while it reads
    // the .obj file.
    write("models/pair.mtl", kPairMtl);
    Loaded loaded;
    load(write("models/pair.obj", kTwoShapes), &loaded);
    ASSERT_TRUE(loaded.ok);

    ASSERT_EQ(loaded.materials.materials.size(), 2u);
    const std::string folderPath = folder() + "models/";
    struct MaterialCase {
        const char* id;
        std::string texture;
    };
    // Material ids are running numbers from 1, not the names "red" and "blue". The texture name is
    // appended to the folder as written, so the backslash in the second one survives.
    const std::vector<MaterialCase> materials = {{"1", folderPath + "tex/red.png"}, {"2", folderPath + "tex\\blue.png"}};
    for (size_t i = 0; i < materials.size(); ++i) {
        const MaterialSourceData& material = loaded.materials.materials[i];
        EXPECT_EQ(material.id, materials[i].id);
        ASSERT_EQ(material.textures.size(), 1u);
        EXPECT_EQ(material.textures[0].filename, materials[i].texture);
        EXPECT_TRUE(material.textures[0].id.empty());
        EXPECT_EQ(material.textures[0].usage, TextureUsage::Diffuse);
        // 33071 is the code that Bundle3D::parseGLType gives for "CLAMP", so textures from .obj
        // files do not repeat.
        EXPECT_EQ(material.textures[0].wrapS, 33071u);
        EXPECT_EQ(material.textures[0].wrapT, 33071u);
    }

    EXPECT_EQ(idsOf(loaded.nodes.nodes), (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(loaded.meshes.meshDatas.size(), 2u);
    struct PartCase {
        size_t mesh;
        size_t part;
        const char* id;
        const char* material;
        std::multiset<std::vector<float>> triangles;
    };
    // Part numbers run on across shapes: the first shape takes 1 and 2, so the second starts at 3.
    // That part uses material "2", so a part id and a material id need not agree.
    const std::vector<PartCase> parts = {
        {0, 0, "1", "1", {{0, 0, 0, 1, 0, 0, 1, 1, 0}}},
        {0, 1, "2", "2", {{0, 0, 0, 1, 1, 0, 0, 1, 0}}},
        {1, 0, "3", "2", {{0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 1, 1, 0, 0, 0, 1}}},
    };
    for (const PartCase& c : parts) {
        const MeshSourceData& mesh = *loaded.meshes.meshDatas[c.mesh];
        EXPECT_EQ(mesh.partIds.at(c.part), c.id);
        EXPECT_EQ(triangles(mesh, c.part), c.triangles) << c.id;
        const ModelData* model = loaded.nodes.nodes[c.mesh]->modelParts.at(c.part);
        EXPECT_EQ(model->meshPartId, c.id);
        EXPECT_EQ(model->materialId, c.material);
    }
    const MeshSourceData& second = *loaded.meshes.meshDatas[1];
    EXPECT_EQ(second.partIndices.size(), 1u);
    expectBox(second.partBoxes.at(0), AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)), "second mesh's box");
    // Position, normal, texture coordinate; one vertex per distinct corner.
    ASSERT_EQ(second.attributes.size(), 3u);
    EXPECT_EQ(second.attributes[1].attribIndex, 6);
    EXPECT_EQ(second.attributes[2].attribIndex, 2);
    // Three position, three normal and two texture floats make 8 x 4 = 32 bytes.
    EXPECT_EQ(second.getVertexByteSize(), 32);
    // The two faces have six corners, but 2/2/1 and 5/3/1 each appear twice, which leaves four
    // distinct vertices of eight floats.
    EXPECT_EQ(second.vertices.size(), 4u * 8u);
    // The loader leaves the count fields at 0, so sizes have to be taken from the lists
    // themselves.
    EXPECT_EQ(second.vertexFloatCount, 0);
    EXPECT_EQ(second.partCount, 0);
}

TEST_F(ObjModelTest, TrianglesWithoutAMaterialAndFilesWithoutNormalsOrTextureCoordinates) {
    const std::string path = write("plain.obj", "v 0 0 0\nv 2 0 0\nv 0 2 0\nv 0 0 2\nf 1 2 3\nf 1 3 4\n");
    Loaded loaded;
    load(path, &loaded);
    ASSERT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.materials.materials.empty());
    ASSERT_EQ(loaded.meshes.meshDatas.size(), 1u);
    const MeshSourceData& mesh = *loaded.meshes.meshDatas[0];
    ASSERT_EQ(mesh.attributes.size(), 1u);
    EXPECT_EQ(mesh.getVertexByteSize(), 12);
    // Without normals and texture coordinates a vertex is just its position, so the six corners of
    // the two faces share four vertices of three floats.
    EXPECT_EQ(mesh.vertices.size(), 4u * 3u);
    ASSERT_EQ(mesh.partIndices.size(), 1u);
    EXPECT_EQ(triangles(mesh, 0), (std::multiset<std::vector<float>>{{0, 0, 0, 2, 0, 0, 0, 2, 0}, {0, 0, 0, 0, 2, 0, 0, 0, 2}}));
    ASSERT_EQ(loaded.nodes.nodes.size(), 1u);
    // An empty material id stands for faces that name no material. The part is still made and
    // numbered.
    EXPECT_EQ(loaded.nodes.nodes[0]->modelParts.at(0)->materialId, "");
    EXPECT_EQ(loaded.nodes.nodes[0]->modelParts.at(0)->meshPartId, "1");
}

TEST_F(ObjModelTest, TextureFoldersEndAtTheLastSlashAndMaterialLibrariesAtEitherSeparator) {
    // A path whose only separators are backslashes: no texture folder, while
    // the material libraries are looked up up to its last backslash.
    write("dir\\lib.mtl", "newmtl only\nmap_Kd skin.png\n");
    // Both folders get the same .obj text, so any difference between the two results comes from
    // the path alone.
    const std::string obj = "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl only\nf 1 2 3\n";
    struct Case {
        std::string path;
        std::string texture;
    };
    const std::vector<Case> cases = {
        {write("dir\\model.obj", obj), ""},
    };
    write("sub/lib.mtl", "newmtl only\nmap_Kd skin.png\n");
    const std::string slashPath = write("sub/model.obj", obj);
    Loaded slashed;
    load(slashPath, &slashed);
    ASSERT_TRUE(slashed.ok);
    ASSERT_EQ(slashed.materials.materials.size(), 1u);
    EXPECT_EQ(slashed.materials.materials[0].textures[0].filename, folder() + "sub/skin.png");

    // The relative form: "<resources>/dir\model.obj" has a '/' before the
    // backslash, so its folder is the resource folder itself and its
    // material libraries are found at "<resources>/dir\lib.mtl".
    Loaded backslashed;
    load(cases[0].path, &backslashed);
    ASSERT_TRUE(backslashed.ok);
    ASSERT_EQ(backslashed.materials.materials.size(), 1u);
    EXPECT_EQ(backslashed.materials.materials[0].textures[0].filename, folder() + "skin.png");
}

TEST_F(ObjModelTest, NamesThatLeaveTheResourceFoldersAndBrokenFilesFail) {
    // The first ".." leads from lib to the resource folder and the second one above it.
    write("lib/escape.mtl", "newmtl m\nmap_Kd ../../outside.png\n");
    write("lib/fine.mtl", "newmtl m\nmap_Kd fine.png\n");
    struct Case {
        const char* what;
        std::string obj;
        bool loads;
    };
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n";
    // "../lib/fine.mtl" would lead back to a file that exists inside the folder and is refused all
    // the same, so it is the upward step that counts and not where it ends. A library that is
    // simply absent does not stop the load, even though the face uses a material from it. In the
    // index case there is one position, and the face asks for three.
    const std::vector<Case> cases = {
        {"a fine library", "mtllib fine.mtl\n" + triangle, true},
        {"a library up the tree", "mtllib ../lib/fine.mtl\n" + triangle, false},
        {"an absolute library", "mtllib /etc/fine.mtl\n" + triangle, false},
        {"a texture up the tree", "mtllib escape.mtl\n" + triangle, false},
        {"a missing library", "mtllib none.mtl\n" + triangle, true},
        {"an index past the positions", "v 0 0 0\nf 1 2 3\n", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        Loaded loaded;
        load(write("lib/case.obj", c.obj), &loaded);
        EXPECT_EQ(loaded.ok, c.loads) << c.what;
        // A refused file must leave no meshes or materials behind, even when the fault is found
        // late, as with a texture name.
        if (!c.loads) {
            EXPECT_TRUE(loaded.meshes.meshDatas.empty()) << c.what;
            EXPECT_TRUE(loaded.materials.materials.empty()) << c.what;
        }
    }
    Loaded missing;
    load(folder() + "no-such.obj", &missing);
    EXPECT_FALSE(missing.ok);
}

TEST_F(ObjModelTest, AShapeOfMoreThan65536DistinctVerticesIsRefused) {
    // Part indices are uint16_t, so they can address 65536 vertices, 0 to 65535. With three
    // vertices per triangle, these two counts are the nearest ones on either side of that limit.
    for (int triangles : {21845, 21846}) {
        std::string obj;
        obj.reserve(static_cast<size_t>(triangles) * 60);
        // Every vertex gets its own x, so no two corners can be merged and the number of distinct
        // vertices is exactly three per triangle.
        for (int i = 0; i < triangles * 3; ++i) {
            obj += "v " + std::to_string(i) + " 0 0\n";
        }
        for (int t = 0; t < triangles; ++t) {
            // Indices in .obj files start at 1, so triangle 0 uses 1, 2 and 3.
            obj += "f " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + " " + std::to_string(3 * t + 3) + "\n";
        }
        Loaded loaded;
        load(write("big.obj", obj), &loaded);
        // 21845 triangles use 65535 vertices; one more makes 65538.
        EXPECT_EQ(loaded.ok, triangles == 21845) << triangles;
    }
}

} // namespace
} // namespace modeltest
} // namespace engine
