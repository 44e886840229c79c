// Feeds arbitrary bytes to the skeleton reader over the test fixture's atlas
// (the runtime's own hooks: no textures). Every skeleton read is posed in its
// setup pose and through each skin, played on tracks with its events, and its
// attachments are turned into world vertices and clipped as a draw would.

#include "engine/skeleton/runtime/AnimationState.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonClipping.h"
#include "engine/skeleton/runtime/SkeletonJson.h"
#include "tests/engine/skeleton/SkeletonFixtures.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Each input gets its own loader, skeleton data, skeleton, clipper and animation state, released
// before the call returns; the fixture atlas alone is kept between inputs. Bytes pass through the
// JSON reader into a skeleton, whose world transforms must be up to date before drawOnce turns its
// slots into vertices. Sums of the results land in this volatile, so the compiler can't drop the
// reads that produce them.
volatile float sink;

// Built on the first call and shared by every later input, so the per-input cleanup must leave it
// alone.
skAtlas* fixtureAtlas() {
    static skAtlas* atlas = [] {
        const char* text = skeletontest::fixtureAtlas();
        return skAtlas_create(text, std::strlen(text), "", nullptr);
    }();
    return atlas;
}

// The event may be null, for notifications that carry none; the entry is read unchecked and must
// be valid.
void noteEvent(skAnimationState*, skEventType, skTrackEntry* entry, skEvent* event) {
    sink = entry->trackTime + (event ? static_cast<float>(event->intValue) : 0.0f);
}

// World vertices of every attachment shown, clipped as a draw clips them.
void drawOnce(skSkeleton* skeleton, skSkeletonClipping* clipper) {
    // Shared by all slots: assign resizes and zeroes it for each region or mesh.
    std::vector<float> positions;
    for (skSlot* slot : skeleton->drawOrder) {
        skAttachment* attachment = slot->attachment;
        if (!attachment) {
            // A slot showing nothing can still be the one where a clip ends; skipping this call
            // would let the clip run on into later slots.
            skSkeletonClipping_clipEnd(clipper, slot);
            continue;
        }
        // Staying null marks a slot with no triangles, as for clipping attachments, and skips both
        // summing branches below.
        const unsigned short* triangles = nullptr;
        int trianglesLength = 0;
        const float* uvs = nullptr;
        // Two triangles over a region's four corners, sharing the edge from 0 to 2.
        static const unsigned short quad[6] = {0, 1, 2, 2, 3, 0};
        if (attachment->type == SK_ATTACHMENT_CLIPPING) {
            skSkeletonClipping_clipStart(clipper, slot, static_cast<skClippingAttachment*>(attachment));
        } else if (attachment->type == SK_ATTACHMENT_REGION) {
            auto* region = static_cast<skRegionAttachment*>(attachment);
            positions.assign(8, 0.0f);
            skRegionAttachment_computeWorldVertices(region, slot->bone, positions.data(), 0, 2);
            triangles = quad;
            trianglesLength = 6;
            uvs = region->uvs;
        } else if (attachment->type == SK_ATTACHMENT_MESH) {
            auto* mesh = static_cast<skMeshAttachment*>(attachment);
            // The length counts floats, not vertices: 3 vertices need 6.
            positions.assign(static_cast<size_t>(mesh->worldVerticesLength), 0.0f);
            skVertexAttachment_computeWorldVertices(mesh, slot, 0, mesh->worldVerticesLength, positions.data(), 0, 2);
            triangles = mesh->triangles.data();
            trianglesLength = static_cast<int>(mesh->triangles.size());
            uvs = mesh->uvs.data();
        }
        if (triangles && skSkeletonClipping_isClipping(clipper)) {
            skSkeletonClipping_clipTriangles(clipper, positions.data(), static_cast<int>(positions.size()), triangles,
                                             trianglesLength, uvs, 2);
            float sum = 0.0f;
            for (int i = 0; i < clipper->clippedTriangles->size; ++i) {
                // Clipping yields its own vertex list, so these indices go with the clipper's
                // arrays, not with positions. Index 3 reads vertex float 6 (x) and UV float 7 (v).
                const int index = clipper->clippedTriangles->items[i];
                sum += clipper->clippedVertices->items[index * 2] + clipper->clippedUVs->items[index * 2 + 1];
            }
            sink = sum;
        } else if (triangles) {
            float sum = 0.0f;
            for (int i = 0; i < trianglesLength; ++i) {
                sum += positions[static_cast<size_t>(triangles[i]) * 2] + uvs[triangles[i] * 2];
            }
            sink = sum;
        }
        skSkeletonClipping_clipEnd(clipper, slot);
    }
    // Ends a clip whose end slot never came up, so that it can't leak into the next draw with the
    // same clipper.
    skSkeletonClipping_clipEnd2(clipper);
}

} // namespace

// Refused files are logged on standard output: not while fuzzing (libFuzzer
// reports on standard error).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::fclose(stdout);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    skAtlasAttachmentLoader* loader = skAtlasAttachmentLoader_create(fixtureAtlas());
    skSkeletonJson* json = skSkeletonJson_create(loader);
    skSkeletonData* skeletonData = skSkeletonJson_readSkeletonData(json, reinterpret_cast<const char*>(data), size);
    // The reader is done once the data is built, but the loader stays until the end, on the
    // refused path too.
    skSkeletonJson_dispose(json);
    if (skeletonData) {
        skSkeleton* skeleton = skSkeleton_create(skeletonData);
        skSkeletonClipping* clipper = skSkeletonClipping_create();
        skSkeleton_updateWorldTransform(skeleton);
        drawOnce(skeleton, clipper);
        for (skSkin* skin : skeletonData->skins) {
            skSkeleton_setSkinByName(skeleton, skin->name.c_str());
            // Looks the setup attachments up again, now through the skin just set.
            skSkeleton_setSlotsToSetupPose(skeleton);
        }
        skSkeleton_setSkinByName(skeleton, nullptr);

        skAnimationStateData* stateData = skAnimationStateData_create(skeletonData);
        skAnimationState* state = skAnimationState_create(stateData);
        // Set before any animation starts, so that the first notifications are heard too.
        state->listener = noteEvent;
        int track = 0;
        for (skAnimation* animation : skeletonData->animations) {
            // Animations share three tracks, and a later one takes over its track: with five,
            // number 3 replaces 0 without looping and 4 replaces 1 looping.
            skAnimationState_setAnimation(state, track % 3, animation, track % 2 == 0);
            ++track;
        }
        // Six steps of 0.3 cover 1.8 seconds. Time moves first, then the pose, then the world
        // transforms that the draw reads.
        for (int frame = 0; frame < 6; ++frame) {
            skAnimationState_update(state, 0.3f);
            skAnimationState_apply(state, skeleton);
            skSkeleton_updateWorldTransform(skeleton);
            drawOnce(skeleton, clipper);
        }
        // Users go before what they point to: the state before its state data, the skeleton before
        // its skeleton data.
        skAnimationState_clearTracks(state);
        skAnimationState_dispose(state);
        skAnimationStateData_dispose(stateData);
        skSkeletonClipping_dispose(clipper);
        skSkeleton_dispose(skeleton);
        skSkeletonData_dispose(skeletonData);
    }
    skAttachmentLoader_dispose(loader);
    return 0;
}
