#pragma once

// One posed instance of skeleton data: its bones with local and world
// transforms, its slots with colours and current attachments, the draw order
// and the skin in use.

#include "engine/skeleton/runtime/SkeletonData.h"

#include <vector>

struct skSkeleton;

struct skBone {
    skBoneData* data = nullptr;
    skSkeleton* skeleton = nullptr;
    skBone* parent = nullptr;
    // Local pose, relative to the parent.
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // World transform: a point (px, py) of the bone lands on
    // (a px + b py + worldX, c px + d py + worldY).
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float worldX = 0.0f;
    float worldY = 0.0f;
};

struct skSlot {
    skSlotData* data = nullptr;
    skBone* bone = nullptr;
    skColor color;
    bool hasDarkColor = false;
    skColor darkColor{0.0f, 0.0f, 0.0f, 1.0f};
    skAttachment* attachment = nullptr;
};

struct skSkeleton {
    skSkeletonData* data = nullptr;
    std::vector<skBone*> bones;
    std::vector<skSlot*> slots;
    // Slots from the back to the front.
    std::vector<skSlot*> drawOrder;
    // The skin in use; null: the default skin alone.
    skSkin* skin = nullptr;
    skColor color;
    // Seconds advanced by skSkeleton_update.
    float time = 0.0f;
};

// A skeleton in the setup pose (world transforms not yet computed).
skSkeleton* skSkeleton_create(skSkeletonData* data);
void skSkeleton_dispose(skSkeleton* skeleton);
void skSkeleton_update(skSkeleton* skeleton, float delta);
// World transforms of every bone, parents first.
void skSkeleton_updateWorldTransform(skSkeleton* skeleton);
void skSkeleton_setToSetupPose(skSkeleton* skeleton);
void skSkeleton_setBonesToSetupPose(skSkeleton* skeleton);
// Setup colours, setup attachments and the setup draw order.
void skSkeleton_setSlotsToSetupPose(skSkeleton* skeleton);
// Null selects the default skin alone. False (nothing changes) when no skin
// has that name. Slots keep showing an attachment of the same name when the
// new skin (or the default skin) has one.
bool skSkeleton_setSkinByName(skSkeleton* skeleton, const char* skinName);
// The attachment of that name for the slot: from the skin in use, else from
// the default skin; null when there is none.
skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* skeleton, int slotIndex,
                                                   const char* attachmentName);
skAttachment* skSkeleton_getAttachmentForSlotName(const skSkeleton* skeleton, const char* slotName,
                                                  const char* attachmentName);
// Shows the named attachment in the slot; a null name clears the slot.
// False (nothing changes) when the slot or the attachment does not exist.
bool skSkeleton_setAttachment(skSkeleton* skeleton, const char* slotName, const char* attachmentName);

// Poses the skeleton as the animation has it at `time` (seconds from its
// start, within its duration). Events are not fired here.
void skAnimation_apply(const skAnimation* animation, skSkeleton* skeleton, float time);
