// Reads arbitrary bytes as a Wavefront model and its material library: the
// bytes before the first zero byte are the .obj (whose "mtllib" lines may
// name "input.mtl"), the rest the library.

#include "ModelFuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    const uint8_t* split = std::find(data, end, uint8_t{0});
    const std::string path = modelfuzz::writeInput("input.obj", data, static_cast<size_t>(split - data));
    const uint8_t* library = split == end ? end : split + 1;
    modelfuzz::writeInput("input.mtl", library, static_cast<size_t>(end - library));
    engine::MeshSourceDatas meshes;
    engine::MaterialSourceDatas materials;
    engine::NodeDatas nodes;
    if (engine::Bundle3D::loadObjFile(meshes, materials, nodes, path)) {
        for (const engine::NodeData* node : nodes.nodes) {
            modelfuzz::walkNode(node);
        }
        for (const engine::MeshSourceData* mesh : meshes.meshDatas) {
            modelfuzz::sink = static_cast<float>(mesh->vertices.size() + mesh->partIndices.size());
        }
    }
    return 0;
}
