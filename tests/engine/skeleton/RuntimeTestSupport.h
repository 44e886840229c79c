/*
 * Loads a skeleton from text through the runtime's C interface and frees it again, so tests can
 * look at bones, slots and vertices without a node or renderer. RuntimeSkeleton builds atlas,
 * loader, data and skeleton in that order, and a failed read stops before the skeleton. Lookups go
 * by name through the data, then by index into the skeleton. worldVertices turns a slot's
 * attachment into x, y pairs, which pointsNear can hold against expected numbers.
 */
#pragma once

// The fixture skeleton read by the runtime alone: the atlas without
// textures (the runtime's own hooks), the runtime's atlas loader.

#include "engine/skeleton/runtime/AnimationState.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonJson.h"
#include "tests/engine/skeleton/SkeletonFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace skeletontest {

struct RuntimeSkeleton {
    explicit RuntimeSkeleton(const std::string& json = fixtureJson(), float scale = 1.0f,
                             const std::string& atlasText = fixtureAtlas()) {
        skHooks_set(nullptr);
        atlas = skAtlas_create(atlasText.c_str(), atlasText.size(), "", nullptr);
        loader = skAtlasAttachmentLoader_create(atlas);
        skSkeletonJson* reader = skSkeletonJson_create(loader);
        reader->scale = scale;
        data = skSkeletonJson_readSkeletonData(reader, json.c_str(), json.size());
        // Taken while the reader still exists, since the next line disposes of it.
        error = reader->error;
        skSkeletonJson_dispose(reader);
        if (data) {
            skeleton = skSkeleton_create(data);
            // Gives the bones a world pose at once. A test that moves a bone must update again
            // before it reads worldVertices.
            skSkeleton_updateWorldTransform(skeleton);
        }
    }

    ~RuntimeSkeleton() {
        // Reverse order of creation, so nothing goes before what was built from it.
        skSkeleton_dispose(skeleton);
        skSkeletonData_dispose(data);
        skAttachmentLoader_dispose(loader);
        skAtlas_dispose(atlas);
    }

    // A copy would dispose of the same four pointers a second time.
    RuntimeSkeleton(const RuntimeSkeleton&) = delete;
    RuntimeSkeleton& operator=(const RuntimeSkeleton&) = delete;

    // A slot has the same index in the data and in the skeleton: "cloth" is 2 in the fixture. An
    // unknown name gives null.
    skSlot* slot(const char* name) const {
        const int index = skSkeletonData_findSlotIndex(data, name);
        return index < 0 ? nullptr : skeleton->slots[static_cast<size_t>(index)];
    }

    skBone* bone(const char* name) const {
        const skBoneData* boneData = skSkeletonData_findBone(data, name);
        return boneData ? skeleton->bones[static_cast<size_t>(boneData->index)] : nullptr;
    }

    // World x, y pairs of what the slot shows (empty for nothing or a clip).
    std::vector<float> worldVertices(const char* slotName) const {
        const skSlot* target = slot(slotName);
        std::vector<float> out;
        if (!target || !target->attachment) {
            return out;
        }
        if (target->attachment->type == SK_ATTACHMENT_REGION) {
            // Four corners of x and y make 8 floats.
            out.resize(8);
            skRegionAttachment_computeWorldVertices(static_cast<skRegionAttachment*>(target->attachment),
                                                    target->bone, out.data(), 0, 2);
        } else if (target->attachment->type == SK_ATTACHMENT_MESH) {
            const auto* mesh = static_cast<skMeshAttachment*>(target->attachment);
            // The length counts floats, not vertices: the cloth's four vertices give 8.
            out.resize(static_cast<size_t>(mesh->worldVerticesLength));
            skVertexAttachment_computeWorldVertices(mesh, target, 0, mesh->worldVerticesLength, out.data(), 0, 2);
        }
        return out;
    }

    skAtlas* atlas = nullptr;
    skAtlasAttachmentLoader* loader = nullptr;
    skSkeletonData* data = nullptr;
    skSkeleton* skeleton = nullptr;
    std::string error;
};

inline ::testing::AssertionResult pointsNear(const std::vector<float>& got, const std::vector<float>& expected,
                                             float tolerance = 1e-4f) {
    if (got.size() != expected.size()) {
        return ::testing::AssertionFailure() << got.size() << " floats, expected " << expected.size();
    }
    for (size_t i = 0; i < got.size(); ++i) {
        // Written as a negated <= so that a NaN, which fails every comparison, is reported too.
        if (!(std::abs(got[i] - expected[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "float " << i << " is " << got[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace skeletontest
