#pragma once

// The demo's 3-D models as records: a textured cube, a two-bone strip with a
// "walk" clip, a small jointed character with "walk" and "wave" clips and a
// sword. The model generator writes them in every format; the fuzzers' seeds
// and the benchmark start from them too.

#include "tools/models/ModelWriter.h"

#include <string>
#include <vector>

namespace tools {
namespace models {

struct DemoModel {
    std::string name;
    ModelDescription model;
    // The texture drawings the model names (file name without ".svg").
    std::vector<std::string> textures;
};

DemoModel crateCube();
DemoModel bendingStrip();
DemoModel jointedCharacter();
DemoModel sword();

std::vector<DemoModel> demoModels();

// A skinned model of about vertexCount vertices and boneCount bones in a
// chain, with one clip "move" of the given length whose keys sit every tenth
// of the clip: the benchmark's load and evaluation subject.
ModelDescription skinnedChain(int vertexCount, int boneCount, float seconds);

// The .obj text and its material library of a model without skins: one
// object per node, faces grouped by part with "usemtl" of the part's
// material, and "mtllib <mtlName>".
void writeObj(const ModelDescription& model, const std::string& mtlName, std::string* obj, std::string* mtl);

} // namespace models
} // namespace tools
