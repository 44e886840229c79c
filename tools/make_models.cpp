// Writes the demo's 3-D models and prints model files' records.
//
//   make_models SVG_DIR OUT_DIR   every demo model as NAME.m3t and NAME.m3b
//                                 (and, for those without skins, NAME.obj
//                                 with NAME.mtl), and their textures drawn
//                                 from SVG_DIR/NAME.svg as PNG files
//   make_models --dump FILE       the records a model file loads into; a
//                                 text file and its binary twin print alike

#include "engine/platform/FileUtils.h"
#include "engine/three-d/Bundle3D.h"
#include "tools/ToolArguments.h"
#include "tools/art/ArtKit.h"
#include "tools/models/DemoModels.h"

#include <rapidjson/document.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

using namespace engine;

namespace {

// Hands back the stream's own state: a failed open already marks it bad and turns the write into a
// no-op, so the single test at the end covers that case too. Binary mode keeps the bytes of an
// .m3b as given, and an existing file is replaced.
bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// Prints the values in the order the matrix stores them, six significant digits each, on one line.
void printMatrix(const char* indent, const Mat4& m) {
    std::printf("%stransform", indent);
    for (float value : m.m) {
        std::printf(" %.6g", value);
    }
    std::printf("\n");
}

// Walks the tree parent first. The indent grows by two spaces a level, starting at two: depth 0
// gives 2, depth 1 gives 4, and a node's own transform and parts sit two further in.
void printNode(const NodeData* node, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 2 + 2, ' ');
    // A null entry gets a line of its own, so its place among its siblings still shows, and the
    // recursion below needs no check before each child.
    if (!node) {
        std::printf("%snode <discarded>\n", indent.c_str());
        return;
    }
    std::printf("%snode \"%s\"\n", indent.c_str(), node->id.c_str());
    printMatrix((indent + "  ").c_str(), node->transform);
    for (const ModelData* part : node->modelParts) {
        std::printf("%s  part \"%s\" material \"%s\" bones %zu:", indent.c_str(), part->meshPartId.c_str(),
                    part->materialId.c_str(), part->bones.size());
        for (const std::string& bone : part->bones) {
            std::printf(" %s", bone.c_str());
        }
        std::printf("\n");
    }
    for (const NodeData* child : node->children) {
        printNode(child, depth + 1);
    }
}

// The clip names a file holds: from the reference table of a binary file,
// from the "animations" array of a text one.
std::set<std::string> clipNames(const Bundle3D& bundle, const std::string& path) {
    // A set drops repeated names and sorts the rest, so the order in which the file stores its
    // clips has no effect on the printout.
    std::set<std::string> names;
    if (bundle.isBinary()) {
        for (const BundleReference& reference : bundle.getReferences()) {
            const std::string suffix = "animation";
            // The id must be longer than the suffix: "walkanimation" gives the clip "walk", while
            // a bare "animation" would give an empty name and is passed over. The length test also
            // keeps the subtraction in compare from wrapping below zero.
            if (reference.type == 3 && reference.id.size() > suffix.size() &&
                reference.id.compare(reference.id.size() - suffix.size(), suffix.size(), suffix) == 0) {
                names.insert(reference.id.substr(0, reference.id.size() - suffix.size()));
            }
        }
        return names;
    }
    rapidjson::Document document;
    // The iterative parser keeps its stack on the heap, so deeply nested text cannot exhaust the
    // call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(FileUtils::getInstance()->getStringFromFile(path).c_str());
    // Text that does not parse leaves the document null, so IsObject covers that case as well and
    // no names come back. It must come first, because HasMember may be asked of an object only.
    if (document.IsObject() && document.HasMember("animations") && document["animations"].IsArray()) {
        for (const auto& clip : document["animations"].GetArray()) {
            if (clip.IsObject() && clip.HasMember("id") && clip["id"].IsString()) {
                names.insert(clip["id"].GetString());
            }
        }
    }
    return names;
}

// Resolves the path, loads everything into the source structures, then prints meshes, materials,
// skeleton, nodes and clips in that fixed order, so that two dumps can be compared line by line.
int dump(const std::string& given) {
    char resolved[PATH_MAX];
    // realpath yields an absolute path with links resolved and fails when the file does not exist.
    // It runs before the bundle is created, so this early return has nothing to destroy.
    if (!realpath(given.c_str(), resolved)) {
        std::fprintf(stderr, "make_models: cannot find %s\n", given.c_str());
        return 1;
    }
    const std::string path = resolved;
    MeshSourceDatas meshes;
    MaterialSourceDatas materials;
    NodeDatas nodes;
    Bundle3D* bundle = Bundle3D::createBundle();
    bool loaded = false;
    std::set<std::string> clips;
    // An .obj is read by a static loader without the bundle object, so clips stays empty and the
    // animation loop at the end does nothing.
    if (FileUtils::getInstance()->getFileExtension(path) == ".obj") {
        loaded = Bundle3D::loadObjFile(meshes, materials, nodes, path);
    } else if (bundle->load(path)) {
        // The first loader to fail stops the chain, and the partly filled structures are then
        // dropped without being printed.
        loaded = bundle->loadMeshes(meshes) && bundle->loadMaterials(materials) && bundle->loadNodes(nodes);
        clips = clipNames(*bundle, path);
    }
    if (!loaded) {
        std::fprintf(stderr, "make_models: cannot read %s\n", given.c_str());
        Bundle3D::destroyBundle(bundle);
        return 1;
    }
    for (size_t m = 0; m < meshes.meshDatas.size(); ++m) {
        const MeshSourceData& mesh = *meshes.meshDatas[m];
        std::printf("mesh %zu: %zu floats, %d bytes a vertex, attributes", m, mesh.vertices.size(),
                    mesh.getVertexByteSize());
        for (const MeshAttribute& attribute : mesh.attributes) {
            std::printf(" %d:%dx%u", attribute.attribIndex, attribute.componentCount, attribute.glType);
        }
        // The sum stands in for the full vertex list: two files with differing values will
        // normally differ here. A double keeps rounding from building up over many floats.
        double sum = 0;
        for (float value : mesh.vertices) {
            sum += value;
        }
        std::printf(", vertex sum %.6g\n", sum);
        for (size_t p = 0; p < mesh.partIndices.size(); ++p) {
            // Boxes are read by the index of the part, so there must be one for each entry of
            // partIndices. Ids may be fewer, and a part without one prints as "".
            const AABB& box = mesh.partBoxes[p];
            std::printf("  part \"%s\": %zu indices, box %.6g %.6g %.6g .. %.6g %.6g %.6g\n",
                        p < mesh.partIds.size() ? mesh.partIds[p].c_str() : "", mesh.partIndices[p].size(), box.min.x,
                        box.min.y, box.min.z, box.max.x, box.max.y, box.max.z);
        }
    }
    for (const MaterialSourceData& material : materials.materials) {
        std::printf("material \"%s\"\n", material.id.c_str());
        for (const TextureSourceData& texture : material.textures) {
            std::printf("  texture %s usage %d wrap %u %u\n", texture.filename.c_str(), static_cast<int>(texture.usage),
                        texture.wrapS, texture.wrapT);
        }
    }
    std::printf("skeleton\n");
    for (const NodeData* node : nodes.skeleton) {
        printNode(node, 0);
    }
    std::printf("nodes\n");
    for (const NodeData* node : nodes.nodes) {
        printNode(node, 0);
    }
    // The bundle has to live until this loop ends, since keys are loaded clip by clip. A clip that
    // fails is reported and the loop goes on, leaving the exit status at 0.
    for (const std::string& name : clips) {
        AnimationSourceData keys;
        if (!bundle->loadAnimation(name, &keys)) {
            std::printf("clip \"%s\": unreadable\n", name.c_str());
            continue;
        }
        std::printf("clip \"%s\": %.6g s\n", name.c_str(), keys.totalTime);
        // The bones listed are those with an entry in rotationKeys; their translation and scale
        // keys are then looked up under the same name.
        for (const auto& entry : keys.rotationKeys) {
            std::printf("  %s: %zu rotation, %zu translation, %zu scale keys\n", entry.first.c_str(),
                        entry.second.size(), keys.translationKeys[entry.first].size(),
                        keys.scaleKeys[entry.first].size());
        }
    }
    Bundle3D::destroyBundle(bundle);
    return 0;
}

int generate(const std::string& svgDir, const std::string& outDir) {
    if (!artkit::makeFolders(outDir)) {
        std::fprintf(stderr, "make_models: cannot make %s\n", outDir.c_str());
        return 1;
    }
    // Textures already drawn in this run, so one shared by several models is rendered once.
    std::set<std::string> drawn;
    for (const tools::models::DemoModel& demo : tools::models::demoModels()) {
        const std::string base = outDir + "/" + demo.name;
        const std::vector<uint8_t> binary = tools::models::writeBinary(demo.model, 0, 6);
        // The binary form is copied into the string by its iterators, not as a C string, so zero
        // bytes inside it survive.
        if (!writeFile(base + ".m3t", tools::models::writeText(demo.model, "0.6")) ||
            !writeFile(base + ".m3b", std::string(binary.begin(), binary.end()))) {
            std::fprintf(stderr, "make_models: cannot write %s\n", base.c_str());
            return 1;
        }
        // The OBJ format has no place for bones or weights, so a skinned model gets only the other
        // two forms.
        if (!demo.model.hasSkin) {
            std::string obj;
            std::string mtl;
            // The material file is passed by bare name, without OUT_DIR, while both files are
            // written side by side under the same base.
            tools::models::writeObj(demo.model, demo.name + ".mtl", &obj, &mtl);
            if (!writeFile(base + ".obj", obj) || !writeFile(base + ".mtl", mtl)) {
                std::fprintf(stderr, "make_models: cannot write %s.obj\n", base.c_str());
                return 1;
            }
        }
        for (const std::string& texture : demo.textures) {
            // insert reports false for a name already in the set. The name goes in before its
            // picture exists, which does no harm because a failure below ends the whole run.
            if (!drawn.insert(texture).second) {
                continue;
            }
            std::string svg;
            std::string error;
            artkit::Image image;
            if (!artkit::readTextFile(svgDir + "/" + texture + ".svg", &svg) || !artkit::renderSvg(svg, 1.0, &image, &error) ||
                !artkit::writePng(outDir + "/" + texture + ".png", image, &error)) {
                std::fprintf(stderr, "make_models: cannot draw %s: %s\n", texture.c_str(), error.c_str());
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_models",
                            "usage: make_models SVG_DIR OUT_DIR | make_models --dump FILE\n"
                            "  SVG_DIR OUT_DIR  writes every demo model into OUT_DIR, its textures drawn from SVG_DIR\n"
                            "  --dump FILE      prints the records a model file loads into\n",
                            {"--dump"});
    if (!line.read(argc, argv)) return line.exitStatus();
    // --dump counts only as the sole item and the two folders only without it; every other mix
    // falls through to the refusal.
    if (line.has("--dump") && line.items().size() == 1) return dump(line.value("--dump"));
    if (!line.has("--dump") && line.operands().size() == 2) return generate(line.operands()[0], line.operands()[1]);
    return line.refuse("takes a drawings folder and an output folder, or --dump FILE");
}
