/*
 * Writes fuzz input to disk and then reads back what a bundle loaded from it offers, so that bad
 * data shows up as a bad read. walkBundle drives the walk: it goes through meshes, materials,
 * nodes and skin, then hands clips to walkClip, which samples their curves through evaluate.
 * Values read on the way end in one shared volatile.
 */
#pragma once

// What the model fuzzers share: a folder for the files they write, and a
// walk over everything a loaded model hands out, clips evaluated as the
// animation action would.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/three-d/AnimationCurve.h"
#include "engine/three-d/Bundle3D.h"

#include <stdlib.h>

#include <fstream>
#include <string>

namespace modelfuzz {

// A folder of its own under /tmp, ending with "/", made once.
inline const std::string& folder() {
    static const std::string path = [] {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal. If it fails, files go straight into /tmp/.
        char pattern[] = "/tmp/model-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return path;
}

inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = folder() + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller opens the path. Truncation matters when a name is reused: 10 bytes written after
    // 100 leave a 10-byte file.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    return path;
}

// Volatile stores cannot be optimised away, which keeps the reads that feed them.
inline volatile float sink;

// Flattens the keys into parallel arrays and samples the curve built from them. valuesOf must
// append exactly N floats per key: 3 keys with N = 3 give 3 times and 9 values.
template <int N, class Key, class Values>
void evaluate(const std::vector<Key>& keys, Values valuesOf) {
    if (keys.empty()) {
        return;
    }
    std::vector<float> times;
    std::vector<float> values;
    for (const Key& key : keys) {
        times.push_back(key.time);
        valuesOf(key, &values);
    }
    engine::AnimationCurve<N>* curve =
        engine::AnimationCurve<N>::create(times.data(), values.data(), static_cast<int>(keys.size()));
    if (!curve) {
        return;
    }
    // Times before 0 and after 1 are included to try sampling beyond the ends.
    for (float time : {-1.0f, 0.0f, 0.1f, 0.5f, 0.99f, 1.0f, 2.0f}) {
        for (engine::CurveEvaluateType type : {engine::CurveEvaluateType::Linear, engine::CurveEvaluateType::Nearest,
                                               engine::CurveEvaluateType::QuatSlerp,
                                               engine::CurveEvaluateType::UserFunction}) {
            // Four floats fit the largest N used here, the quaternion's; zeroing keeps the read
            // below defined even if nothing is written.
            float out[4] = {};
            curve->evaluate(time, out, type);
            sink = out[0] + out[N - 1];
        }
    }
}

// Reads the clip and samples each of its curves.
inline void walkClip(engine::Bundle3D& bundle, const std::string& name) {
    engine::AnimationSourceData keys;
    if (!bundle.loadAnimation(name, &keys)) {
        return;
    }
    auto vec3 = [](const engine::Vec3KeyFrame& key, std::vector<float>* out) {
        out->insert(out->end(), {key.value.x, key.value.y, key.value.z});
    };
    auto quat = [](const engine::QuatKeyFrame& key, std::vector<float>* out) {
        out->insert(out->end(), {key.value.x, key.value.y, key.value.z, key.value.w});
    };
    for (const auto& entry : keys.translationKeys) evaluate<3>(entry.second, vec3);
    for (const auto& entry : keys.rotationKeys) evaluate<4>(entry.second, quat);
    for (const auto& entry : keys.scaleKeys) evaluate<3>(entry.second, vec3);
}

// Visits the node before its children; recursion goes as deep as the tree.
inline void walkNode(const engine::NodeData* node) {
    if (!node) {
        return;
    }
    sink = node->transform.m[12] + static_cast<float>(node->id.size());
    for (const engine::ModelData* part : node->modelParts) {
        sink = static_cast<float>(part->bones.size() + part->inverseBindPoses.size());
    }
    for (const engine::NodeData* child : node->children) {
        walkNode(child);
    }
}

// Every section of a loaded bundle, and the given clips.
inline void walkBundle(engine::Bundle3D& bundle, const std::vector<std::string>& clips) {
    engine::MeshSourceDatas meshes;
    if (bundle.loadMeshes(meshes)) {
        for (const engine::MeshSourceData* mesh : meshes.meshDatas) {
            for (size_t p = 0; p < mesh->partIndices.size(); ++p) {
                // The box is recomputed from the part's indices, so each index is followed into
                // the vertices. partBoxes is read at the same p and so needs an entry for every
                // part.
                const engine::AABB box =
                    engine::Bundle3D::computeAABB(mesh->vertices, mesh->getVertexByteSize(), mesh->partIndices[p]);
                sink = box.min.x + mesh->partBoxes[p].max.y;
            }
        }
    }
    engine::MaterialSourceDatas materials;
    bundle.loadMaterials(materials);
    engine::NodeDatas nodes;
    bundle.loadNodes(nodes);
    for (const engine::NodeData* node : nodes.skeleton) walkNode(node);
    for (const engine::NodeData* node : nodes.nodes) walkNode(node);
    engine::SkinSourceData skin;
    bundle.loadSkin("", &skin);
    walkClip(bundle, "");
    for (const std::string& clip : clips) {
        walkClip(bundle, clip);
    }
    // Clearing comes last, because objects autoreleased during the walk may be in use until here;
    // without it they would pile up from input to input.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace modelfuzz
