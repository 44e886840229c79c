/*
 * Builds small 3-D models in memory from boxes, and turns a model description into Wavefront OBJ
 * and MTL text. addBox appends vertices and indices to a mesh, and finishParts measures the parts
 * afterwards, so it has to run after the last box. Skinned models go through skinnedFromBones,
 * which derives the mesh, the skin and the node tree from one list of bones; clips are added after
 * that. Names hold the pieces together: bone names link nodes, skin and key frames, while part and
 * material ids link nodes to meshes and materials.
 */
#include "tools/models/DemoModels.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace tools {
namespace models {

using engine::AABB;
using engine::Mat4;
using engine::MeshAttribute;
using engine::MeshSourceData;
using engine::Quaternion;
using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265f;

Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// The quaternion is given radians, so the angles in the clips below can be written in degrees.
Quaternion turn(const Vec3& axis, float degrees) {
    return Quaternion(axis, degrees * kPi / 180.0f);
}

// The layout of plain and of skinned meshes.
std::vector<MeshAttribute> layout(bool skinned) {
    // Each entry starts with its number of floats and ends with its size in bytes. A plain vertex
    // is 3 + 3 + 2 = 8 floats, a skinned one 16. addBox writes its values in exactly this order,
    // so the two have to change together.
    std::vector<MeshAttribute> attributes = {{3, 5126, 0, 12}, {3, 5126, 6, 12}, {2, 5126, 2, 8}};
    if (skinned) {
        attributes.push_back({4, 5126, 7, 16});
        attributes.push_back({4, 5126, 8, 16});
    }
    return attributes;
}

// Appends a box's 24 vertices (4 a face, outward normals, the face's
// texture rectangle) and 36 indices to a part, weighted wholly to one bone
// when the mesh is skinned. The rectangle (u0, v0)..(u1, v1) is in the
// picture's own terms, v down from its top row, and each face shows it
// upright. Model files count v up from the picture's bottom row instead, as
// the 3-D programs read them (they sample at 1 - v), so the stored v is 1
// minus the picture's.
void addBox(MeshSourceData& mesh, size_t part, const Vec3& lo, const Vec3& hi, float u0, float v0, float u1, float v1,
            int bone = -1) {
    struct Face {
        Vec3 normal;
        int corners[4][3]; // 0: lo, 1: hi per axis
    };
    // Corners run counter-clockwise as seen from outside the box, which makes the triangles'
    // winding agree with the normal. The first corner pair is also the edge that gets the bottom
    // of the picture.
    static const Face faces[6] = {
        {Vec3(0, 0, 1), {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
        {Vec3(0, 0, -1), {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {Vec3(1, 0, 0), {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}},
        {Vec3(-1, 0, 0), {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
        {Vec3(0, 1, 0), {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}},
        {Vec3(0, -1, 0), {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    };
    // Corners 0 and 1 take the rectangle's bottom edge and 2 and 3 its top
    // (on the four side faces, their lower and upper edges).
    const float bottom = 1.0f - v1;
    const float top = 1.0f - v0;
    // Entry k belongs to corner k of each face. For a rectangle with v0 = 0 and v1 = 0.2, bottom
    // is 0.8 and top is 1.
    const float uv[4][2] = {{u0, bottom}, {u1, bottom}, {u1, top}, {u0, top}};
    // Counted in floats, not bytes: 8 for a plain vertex, 16 for a skinned one.
    const size_t stride = static_cast<size_t>(mesh.getVertexByteSize() / 4);
    if (mesh.partIndices.size() <= part) {
        mesh.partIndices.resize(part + 1);
    }
    for (const Face& face : faces) {
        // Taken before the face's vertices go in, so it is the number of the first of them.
        // Indices are 16 bits wide, so a mesh must not grow past 65536 vertices.
        const uint16_t first = static_cast<uint16_t>(mesh.vertices.size() / stride);
        for (int k = 0; k < 4; ++k) {
            const int* c = face.corners[k];
            mesh.vertices.insert(mesh.vertices.end(), {c[0] ? hi.x : lo.x, c[1] ? hi.y : lo.y, c[2] ? hi.z : lo.z,
                                                       face.normal.x, face.normal.y, face.normal.z, uv[k][0], uv[k][1]});
            // Four weights, then four bone indices: the first bone has all the weight and the rest
            // count for nothing. A bone must be given exactly when the mesh has the skinned
            // layout, or the vertices no longer match the stride.
            if (bone >= 0) {
                mesh.vertices.insert(mesh.vertices.end(), {1, 0, 0, 0, static_cast<float>(bone), 0, 0, 0});
            }
        }
        // Two triangles share the diagonal from corner 0 to corner 2. With first = 24 the indices
        // are 24, 25, 26 and 24, 26, 27.
        for (int k : {0, 1, 2, 0, 2, 3}) {
            mesh.partIndices[part].push_back(static_cast<uint16_t>(first + k));
        }
    }
}

// Stores each part's box, computed from its indices.
void finishParts(MeshSourceData& mesh) {
    const size_t stride = static_cast<size_t>(mesh.getVertexByteSize() / 4);
    // Starting from an empty list lets this run again after more boxes are added, as skinnedChain
    // does. Box p belongs to part p.
    mesh.partBoxes.clear();
    for (const auto& indices : mesh.partIndices) {
        AABB box;
        for (uint16_t index : indices) {
            const Vec3 p(mesh.vertices[index * stride], mesh.vertices[index * stride + 1],
                         mesh.vertices[index * stride + 2]);
            box.updateMinMax(&p, 1);
        }
        mesh.partBoxes.push_back(box);
    }
}

// The texture's id is derived from the material's, so "crate" gets "crate-diffuse".
engine::MaterialSourceData material(const std::string& id, const std::string& texture) {
    engine::MaterialSourceData result;
    result.id = id;
    engine::TextureSourceData entry;
    entry.id = id + "-diffuse";
    entry.filename = texture;
    entry.usage = engine::TextureUsage::Diffuse;
    result.textures.push_back(entry);
    return result;
}

engine::ModelData part(const std::string& meshPart, const std::string& materialId) {
    engine::ModelData result;
    result.meshPartId = meshPart;
    result.materialId = materialId;
    return result;
}

// A bone of a skinned demo: its name, parent, rest position relative to
// the parent, and the box drawn for it in its own space.
struct Bone {
    // Both names are borrowed pointers, so the strings behind them must outlive the list of bones.
    const char* name;
    // Null for the root, which must be the first bone in the list. Other bones must come after
    // their parent, because the parent's position is looked up while the list is walked.
    const char* parent;
    Vec3 offset;
    Vec3 lo;
    Vec3 hi;
};

// A skinned model from bones: one mesh part over all bones' boxes, a
// skeleton node tree and the skin with its links.
void skinnedFromBones(ModelDescription& model, const std::vector<Bone>& bones, const std::string& materialId,
                      const std::string& nodeId) {
    MeshSourceData mesh;
    mesh.attributes = layout(true);
    mesh.partIds = {nodeId};
    // Rest positions in model space by bone name. Bones have no rotation at rest, so a position is
    // the sum of the offsets down the chain: the character's head is at 1 + 0.1 + 0.6 = 1.7.
    std::map<std::string, Vec3> world;
    engine::ModelData skinnedPart = part(nodeId, materialId);
    for (size_t i = 0; i < bones.size(); ++i) {
        const Bone& bone = bones[i];
        const Vec3 base = bone.parent ? world[bone.parent] : Vec3();
        const Vec3 at = base + bone.offset;
        world[bone.name] = at;
        // The box is stored in model space, and the bone number i is the bone's place in
        // skinnedPart.bones, which grows by one in the same pass.
        addBox(mesh, 0, at + bone.lo, at + bone.hi, 0, 0, 1, 1, static_cast<int>(i));
        skinnedPart.bones.push_back(bone.name);
        // Undoes the rest position, so a vertex moved by a bone in its rest pose ends up where it
        // was stored. A pure translation is inverted by negating it.
        skinnedPart.inverseBindPoses.push_back(translation(-at.x, -at.y, -at.z));
        model.skin.bones.push_back({bone.name, translation(-at.x, -at.y, -at.z)});
        const Mat4 local = translation(bone.offset.x, bone.offset.y, bone.offset.z);
        if (!bone.parent) {
            model.skin.rootName = bone.name;
            model.skin.rootTransform = local;
        } else {
            model.skin.links.push_back({bone.name, bone.parent, local});
        }
    }
    // The skeleton's node tree, built from the root down.
    std::function<WriterNode(const Bone&)> nodeOf = [&](const Bone& bone) {
        WriterNode node;
        node.id = bone.name;
        node.transform = translation(bone.offset.x, bone.offset.y, bone.offset.z);
        for (const Bone& child : bones) {
            // The null test comes first because a std::string cannot be made from a null pointer.
            // The conversion makes this compare the text rather than the addresses.
            if (child.parent && std::string(child.parent) == bone.name) {
                node.children.push_back(nodeOf(child));
            }
        }
        return node;
    };
    WriterNode root = nodeOf(bones[0]);
    root.skeleton = true;
    model.nodes.push_back(root);
    // Has to come before the mesh is copied into the model, or the copy would lack its boxes.
    finishParts(mesh);
    model.meshes.push_back(mesh);
    model.hasSkin = true;
    // The mesh hangs on a node of its own beside the skeleton's tree; its part names the bones
    // that move it.
    WriterNode drawn;
    drawn.id = nodeId;
    drawn.parts.push_back(skinnedPart);
    model.nodes.push_back(drawn);
}

// Spreads the angles evenly over key times from 0 to 1, whatever the clip's totalTime: five angles
// fall at 0, 0.25, 0.5, 0.75 and 1. A lone angle goes to 0, which avoids dividing by zero. Keys
// are appended, so a second call for the same bone in one clip would put times out of order.
void rotationKeys(WriterClip& clip, const std::string& bone, const Vec3& axis, std::initializer_list<float> degrees) {
    const size_t count = degrees.size();
    size_t i = 0;
    for (float angle : degrees) {
        const float time = count == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(count - 1);
        clip.keys.rotationKeys[bone].push_back({time, turn(axis, angle)});
        ++i;
    }
}

// A bone a clip turns or scales without moving still needs its rest offset
// as a key: the player sets a bone wholly from the curves the clip has, and a
// bone without translation keys would sit at its parent's joint.
void holdRestOffsets(const ModelDescription& model, WriterClip& clip) {
    // Only bones with a parent have a link, so the root falls through to rootTransform. Elements
    // 12 to 14 of the matrix hold its translation.
    auto offsetOf = [&model](const std::string& bone) {
        Mat4 transform = model.skin.rootTransform;
        for (const WriterSkinLink& link : model.skin.links) {
            if (link.bone == bone) {
                transform = link.transform;
            }
        }
        return Vec3(transform.m[12], transform.m[13], transform.m[14]);
    };
    std::vector<std::string> animated;
    for (const auto& entry : clip.keys.rotationKeys) {
        animated.push_back(entry.first);
    }
    for (const auto& entry : clip.keys.scaleKeys) {
        animated.push_back(entry.first);
    }
    for (const std::string& bone : animated) {
        // Curves that are already there are kept, such as the strip's moving base. It also makes a
        // bone that is both turned and scaled harmless, since the second visit finds the keys the
        // first one added.
        if (clip.keys.translationKeys.count(bone) == 0) {
            const Vec3 offset = offsetOf(bone);
            // Two equal keys at both ends of the clip hold the bone still throughout.
            clip.keys.translationKeys[bone] = {{0.0f, offset}, {1.0f, offset}};
        }
    }
}

} // namespace

DemoModel crateCube() {
    DemoModel demo;
    demo.name = "cube";
    demo.textures = {"crate"};
    MeshSourceData mesh;
    mesh.attributes = layout(false);
    mesh.partIds = {"cube"};
    addBox(mesh, 0, Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f), 0, 0, 1, 1);
    finishParts(mesh);
    demo.model.meshes.push_back(mesh);
    demo.model.materials.push_back(material("crate", "crate.png"));
    WriterNode node;
    node.id = "cube";
    node.parts.push_back(part("cube", "crate"));
    demo.model.nodes.push_back(node);
    return demo;
}

// Two boxes of height 1 stacked on each other, with the tip's joint where they meet, so turning
// the tip bends the strip in the middle.
DemoModel bendingStrip() {
    DemoModel demo;
    demo.name = "strip";
    demo.textures = {"strip"};
    demo.model.materials.push_back(material("strip", "strip.png"));
    skinnedFromBones(demo.model,
                     {{"base", nullptr, Vec3(0, 0, 0), Vec3(-0.1f, 0, -0.1f), Vec3(0.1f, 1, 0.1f)},
                      {"tip", "base", Vec3(0, 1, 0), Vec3(-0.1f, 0, -0.1f), Vec3(0.1f, 1, 0.1f)}},
                     "strip", "strip");
    WriterClip walk;
    walk.id = "walk";
    walk.keys.totalTime = 1.0f;
    rotationKeys(walk, "tip", Vec3(0, 0, 1), {0, 30, 0, -30, 0});
    walk.keys.translationKeys["base"] = {{0.0f, Vec3(0, 0, 0)}, {0.5f, Vec3(0, 0.1f, 0)}, {1.0f, Vec3(0, 0, 0)}};
    // Runs after the clip's other keys are set, because it looks at them to see which bones need
    // an offset. Here the tip gets (0, 1, 0).
    holdRestOffsets(demo.model, walk);
    demo.model.clips.push_back(walk);
    return demo;
}

DemoModel jointedCharacter() {
    DemoModel demo;
    demo.name = "character";
    demo.textures = {"character"};
    demo.model.materials.push_back(material("body", "character.png"));
    // Limb boxes hang down from their joint, which is at y = 0, so a limb swings from its upper
    // end. The legs use limbLo * 1.5, which makes them 0.9 long: with the hips at 1 and the leg
    // joints 0.1 lower, the feet end at 0.
    const Vec3 limbLo(-0.08f, -0.6f, -0.08f);
    const Vec3 limbHi(0.08f, 0, 0.08f);
    skinnedFromBones(demo.model,
                     {{"hips", nullptr, Vec3(0, 1, 0), Vec3(-0.25f, -0.1f, -0.12f), Vec3(0.25f, 0.1f, 0.12f)},
                      {"spine", "hips", Vec3(0, 0.1f, 0), Vec3(-0.22f, 0, -0.1f), Vec3(0.22f, 0.6f, 0.1f)},
                      {"head", "spine", Vec3(0, 0.6f, 0), Vec3(-0.15f, 0, -0.15f), Vec3(0.15f, 0.3f, 0.15f)},
                      {"arm_l", "spine", Vec3(-0.3f, 0.55f, 0), limbLo, limbHi},
                      {"arm_r", "spine", Vec3(0.3f, 0.55f, 0), limbLo, limbHi},
                      {"leg_l", "hips", Vec3(-0.12f, -0.1f, 0), limbLo * 1.5f, limbHi},
                      {"leg_r", "hips", Vec3(0.12f, -0.1f, 0), limbLo * 1.5f, limbHi}},
                     "body", "character");
    WriterClip walk;
    walk.id = "walk";
    walk.keys.totalTime = 1.2f;
    // Each leg swings with the opposite arm, and each list ends on the angle it began with, so the
    // walk repeats without a jump.
    rotationKeys(walk, "leg_l", Vec3(1, 0, 0), {25, -25, 25});
    rotationKeys(walk, "leg_r", Vec3(1, 0, 0), {-25, 25, -25});
    rotationKeys(walk, "arm_l", Vec3(1, 0, 0), {-20, 20, -20});
    rotationKeys(walk, "arm_r", Vec3(1, 0, 0), {20, -20, 20});
    // The hips rise twice per cycle, at 0.25 and 0.75, when the legs pass each other halfway
    // through their swing. These keys include the rest height of 1, because they replace the
    // bone's offset rather than add to it.
    walk.keys.translationKeys["hips"] = {{0.0f, Vec3(0, 1, 0)}, {0.25f, Vec3(0, 1.05f, 0)}, {0.5f, Vec3(0, 1, 0)},
                                         {0.75f, Vec3(0, 1.05f, 0)}, {1.0f, Vec3(0, 1, 0)}};
    WriterClip wave;
    wave.id = "wave";
    wave.keys.totalTime = 2.0f;
    rotationKeys(wave, "arm_r", Vec3(0, 0, 1), {0, 150, 120, 150, 120, 0});
    // The head is only scaled, so it depends on holdRestOffsets below to stay on top of the spine.
    wave.keys.scaleKeys["head"] = {{0.0f, Vec3(1, 1, 1)}, {0.5f, Vec3(1.1f, 1.1f, 1.1f)}, {1.0f, Vec3(1, 1, 1)}};
    holdRestOffsets(demo.model, walk);
    holdRestOffsets(demo.model, wave);
    demo.model.clips = {walk, wave};
    return demo;
}

DemoModel sword() {
    DemoModel demo;
    demo.name = "sword";
    demo.textures = {"sword"};
    MeshSourceData mesh;
    mesh.attributes = layout(false);
    // The order fixes the part numbers passed to addBox: 0 is the blade, and 1 the hilt, made of a
    // guard and a grip.
    mesh.partIds = {"blade", "hilt"};
    // The blade uses the left half of the picture. The hilt has the right half, with its top fifth
    // on the guard and the rest on the grip.
    addBox(mesh, 0, Vec3(-0.05f, 0.2f, -0.01f), Vec3(0.05f, 1.2f, 0.01f), 0, 0, 0.5f, 1);
    addBox(mesh, 1, Vec3(-0.2f, 0.15f, -0.03f), Vec3(0.2f, 0.2f, 0.03f), 0.5f, 0, 1, 0.2f);
    addBox(mesh, 1, Vec3(-0.03f, -0.1f, -0.03f), Vec3(0.03f, 0.15f, 0.03f), 0.5f, 0.2f, 1, 1);
    finishParts(mesh);
    demo.model.meshes.push_back(mesh);
    demo.model.materials.push_back(material("steel", "sword.png"));
    // A second material over the same picture, so the two parts can be told apart by material
    // while sharing one texture file.
    demo.model.materials.push_back(material("leather", "sword.png"));
    WriterNode node;
    node.id = "sword";
    node.parts.push_back(part("blade", "steel"));
    node.parts.push_back(part("hilt", "leather"));
    demo.model.nodes.push_back(node);
    return demo;
}

std::vector<DemoModel> demoModels() {
    return {crateCube(), bendingStrip(), jointedCharacter(), sword()};
}

// Builds a chain of the requested size. boneCount must be at least 1, since the first bone is the
// root and the padding divides by the count. Each bone brings 24 vertices, even if that exceeds
// vertexCount.
ModelDescription skinnedChain(int vertexCount, int boneCount, float seconds) {
    ModelDescription model;
    model.materials.push_back(material("chain", "chain.png"));
    std::vector<Bone> bones;
    std::vector<std::string> names;
    // All names are stored before any pointer to them is taken: a growing vector may move its
    // strings, which would leave the bones' pointers dangling.
    for (int i = 0; i < boneCount; ++i) {
        names.push_back("bone" + std::to_string(i));
    }
    for (int i = 0; i < boneCount; ++i) {
        bones.push_back({names[static_cast<size_t>(i)].c_str(), i == 0 ? nullptr : names[static_cast<size_t>(i - 1)].c_str(),
                         Vec3(0, i == 0 ? 0.0f : 1.0f, 0), Vec3(-0.1f, 0, -0.1f), Vec3(0.1f, 1, 0.1f)});
    }
    skinnedFromBones(model, bones, "chain", "chain");
    // Pad the mesh with further boxes on the bones up to the vertex count.
    MeshSourceData& mesh = model.meshes[0];
    const size_t stride = static_cast<size_t>(mesh.getVertexByteSize() / 4);
    // Adds whole boxes only, so the mesh stops at or just below the target. For 1000 vertices and
    // 10 bones it goes from 240 to 984, as another 24 would pass 1000.
    for (int i = 0; mesh.vertices.size() / stride + 24 <= static_cast<size_t>(vertexCount); ++i) {
        // Joints are 1 apart along y, so a bone's number is also its rest height.
        const float y = static_cast<float>(i % boneCount);
        addBox(mesh, 0, Vec3(-0.2f, y, -0.2f), Vec3(0.2f, y + 0.5f, 0.2f), 0, 0, 1, 1, i % boneCount);
    }
    // Measured again, because the padding is wider than the bones' own boxes.
    finishParts(mesh);
    WriterClip clip;
    clip.id = "move";
    clip.keys.totalTime = seconds;
    for (int b = 0; b < boneCount; ++b) {
        const std::string& name = names[static_cast<size_t>(b)];
        // Eleven keys per curve at steps of 0.1. Every bone gets its offset written out here, so
        // holdRestOffsets is not needed; adding b to the phase makes neighbouring bones swing out
        // of step.
        for (int k = 0; k <= 10; ++k) {
            const float t = static_cast<float>(k) / 10.0f;
            clip.keys.rotationKeys[name].push_back({t, turn(Vec3(0, 0, 1), 10.0f * std::sin(t * 2 * kPi + b))});
            clip.keys.translationKeys[name].push_back({t, Vec3(0, b == 0 ? 0.0f : 1.0f, 0.05f * t)});
            clip.keys.scaleKeys[name].push_back({t, Vec3(1, 1, 1)});
        }
    }
    model.clips.push_back(clip);
    return model;
}

// Replaces whatever both strings held. Only the geometry and the materials' first texture are
// written; skin and clips are left out.
void writeObj(const ModelDescription& model, const std::string& mtlName, std::string* obj, std::string* mtl) {
    // Long enough for the longest line, a face of nine numbers with up to 20 digits each, which
    // stays under 200 characters.
    char line[256];
    obj->assign("# written by make_models\nmtllib " + mtlName + "\n");
    mtl->clear();
    for (const engine::MaterialSourceData& material : model.materials) {
        *mtl += "newmtl " + material.id + "\nKd 1 1 1\n";
        if (!material.textures.empty()) {
            *mtl += "map_Kd " + material.textures[0].filename + "\n";
        }
    }
    // Every mesh's vertices once, numbered across the file from 1.
    std::map<std::string, std::pair<size_t, size_t>> partOf; // part id -> mesh, part
    std::vector<size_t> firstVertex;
    size_t written = 0;
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const MeshSourceData& mesh = model.meshes[m];
        const size_t stride = static_cast<size_t>(mesh.getVertexByteSize() / 4);
        // OBJ counts vertices from 1 across the whole file. If the first mesh has 24 vertices, the
        // second starts at 25.
        firstVertex.push_back(written + 1);
        // Steps by the full stride but writes only the first 8 floats, so a skinned vertex loses
        // its weights and bone numbers. Nine significant digits are enough to read the same float
        // back.
        for (size_t v = 0; v + stride <= mesh.vertices.size(); v += stride) {
            const float* f = &mesh.vertices[v];
            std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\nvn %.9g %.9g %.9g\nvt %.9g %.9g\n", f[0], f[1], f[2],
                          f[3], f[4], f[5], f[6], f[7]);
            *obj += line;
            ++written;
        }
        for (size_t p = 0; p < mesh.partIds.size(); ++p) {
            // If two meshes use the same part id, the later one wins.
            partOf[mesh.partIds[p]] = {m, p};
        }
    }
    // Only top-level nodes are visited. A skeleton's root therefore gives an "o" line without
    // faces, and its child bones give nothing.
    for (const WriterNode& node : model.nodes) {
        *obj += "o " + node.id + "\n";
        for (const engine::ModelData& part : node.parts) {
            const auto found = partOf.find(part.meshPartId);
            // A part whose mesh part is not in the model is left out, and the rest is still
            // written.
            if (found == partOf.end()) {
                continue;
            }
            *obj += "usemtl " + part.materialId + "\n";
            const MeshSourceData& mesh = model.meshes[found->second.first];
            const std::vector<uint16_t>& indices = mesh.partIndices[found->second.second];
            const size_t base = firstVertex[found->second.first];
            // Written as t + 2 < size so that a list shorter than 3 gives no face and leftover
            // indices at the end are dropped.
            for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                const size_t a = base + indices[t];
                const size_t b = base + indices[t + 1];
                const size_t c = base + indices[t + 2];
                // Position, normal and texture coordinate were written together for each vertex,
                // so one number serves for all three.
                std::snprintf(line, sizeof line, "f %zu/%zu/%zu %zu/%zu/%zu %zu/%zu/%zu\n", a, a, a, b, b, b, c, c, c);
                *obj += line;
            }
        }
    }
}

} // namespace models
} // namespace tools
