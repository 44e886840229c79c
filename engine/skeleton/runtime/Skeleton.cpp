/*
 * Builds posed skeletons over shared skeleton data, poses them from the setup values or from an
 * animation, and turns the local bone poses into world transforms. Setup and animation write only
 * local bone values and slot state, so skSkeleton_updateWorldTransform has to run after them and
 * before world values are read. Bones and slots stand at the same positions as their data, which
 * lets indices from the data address them directly. Attachment names go through one lookup that
 * tries the skin in use and then the default skin.
 */
#include "engine/skeleton/runtime/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// Only the local pose is copied. The world values a to worldY keep their old contents until
// skSkeleton_updateWorldTransform runs.
void setBoneToSetup(skBone* bone) {
    const skBoneData* data = bone->data;
    bone->x = data->x;
    bone->y = data->y;
    bone->rotation = data->rotation;
    bone->scaleX = data->scaleX;
    bone->scaleY = data->scaleY;
}

// The attachment is looked up through the skeleton rather than the data, so the skin in use
// decides which one the setup name yields.
void setSlotToSetup(const skSkeleton* skeleton, skSlot* slot) {
    const skSlotData* data = slot->data;
    slot->color = data->color;
    slot->hasDarkColor = data->hasDarkColor;
    slot->darkColor = data->darkColor;
    slot->attachment = data->attachmentName.empty()
                           ? nullptr
                           : skSkeleton_getAttachmentForSlotIndex(skeleton, data->index,
                                                                  data->attachmentName.c_str());
}

// Index of the last key at or before `time`; 0 before the first key.
size_t keyAt(const std::vector<float>& times, float time) {
    // upper_bound finds the first key later than time, and the key before it is wanted. With keys
    // at 0, 0.5 and 1, time 0.5 finds position 2 and gives key 1. Of several keys at the same time
    // the last one wins. An empty list also gives 0, which is no valid key, so callers must rule
    // that out first.
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    return after == times.begin() ? 0 : static_cast<size_t>(after - times.begin()) - 1;
}

// The timeline's `width` values at `time`, into out.
void valuesAt(const skTimeline& timeline, float time, int width, float* out) {
    const size_t key = keyAt(timeline.times, time);
    // Values are packed key after key: with width 4, key 2 starts at element 8.
    const float* current = timeline.values.data() + key * static_cast<size_t>(width);
    const bool last = key + 1 >= timeline.times.size();
    // The last key has no successor to blend with, and testing that first keeps the later reads in
    // range. The time test covers times before the first key, where key is 0 and progress would
    // otherwise turn negative and run past the first value.
    if (last || timeline.stepped[key] || time <= timeline.times[key]) {
        std::copy(current, current + width, out);
        return;
    }
    const float* next = current + width;
    const float span = timeline.times[key + 1] - timeline.times[key];
    // Keys at 1 and 3 with time 1.5 give 0.5 / 2 = 0.25, so values 10 and 30 blend to 15. The test
    // on span avoids a division by zero.
    const float progress = span > 0.0f ? (time - timeline.times[key]) / span : 1.0f;
    for (int i = 0; i < width; ++i) {
        // The blend is plain linear with no wrapping of angles: a rotation keyed from 350 to 10
        // passes through 180 halfway.
        out[i] = current[i] + (next[i] - current[i]) * progress;
    }
}

} // namespace

// Bones are made before slots because each slot points at its bone. No skin is selected yet, so
// the setup attachments come from the default skin. The caller releases the result with
// skSkeleton_dispose.
skSkeleton* skSkeleton_create(skSkeletonData* data) {
    if (!data) {
        return nullptr;
    }
    auto* skeleton = new skSkeleton();
    skeleton->data = data;
    skeleton->bones.reserve(data->bones.size());
    for (skBoneData* boneData : data->bones) {
        auto* bone = new skBone();
        bone->data = boneData;
        bone->skeleton = skeleton;
        // Parents come first, so theirs is already made.
        bone->parent = boneData->parent ? skeleton->bones[static_cast<size_t>(boneData->parent->index)] : nullptr;
        setBoneToSetup(bone);
        skeleton->bones.push_back(bone);
    }
    skeleton->slots.reserve(data->slots.size());
    for (skSlotData* slotData : data->slots) {
        auto* slot = new skSlot();
        slot->data = slotData;
        // The slot must point at this skeleton's own bone, not at the shared bone data, so the
        // data's index is used to find it.
        slot->bone = skeleton->bones[static_cast<size_t>(slotData->boneData->index)];
        skeleton->slots.push_back(slot);
    }
    // Runs once all slots exist, since it also copies the slot list into the draw order.
    skSkeleton_setSlotsToSetupPose(skeleton);
    return skeleton;
}

// Frees the bones and slots made by skSkeleton_create. The draw order repeats the slot pointers
// and must not be deleted as well; the shared data, with its skins and attachments, stays alive
// for other skeletons.
void skSkeleton_dispose(skSkeleton* skeleton) {
    if (!skeleton) {
        return;
    }
    for (skSlot* slot : skeleton->slots) {
        delete slot;
    }
    for (skBone* bone : skeleton->bones) {
        delete bone;
    }
    delete skeleton;
}

// Only adds to the clock. No pose changes here, and skAnimation_apply uses the time passed to it,
// not this one.
void skSkeleton_update(skSkeleton* skeleton, float delta) {
    if (skeleton) {
        skeleton->time += delta;
    }
}

void skSkeleton_updateWorldTransform(skSkeleton* skeleton) {
    if (!skeleton) {
        return;
    }
    // A child reads its parent's world values below, so the parent must already be done in this
    // pass. In another order the child would follow the parent's previous pose.
    for (skBone* bone : skeleton->bones) {
        const float radians = bone->rotation * kDegreesToRadians;
        const float cosine = std::cos(radians);
        const float sine = std::sin(radians);
        // The local matrix scales first, then rotates. With rotation 90, scaleX 2 and scaleY 1 it
        // is about la 0, lb -1, lc 2, ld 0, so the bone's x axis points up with length 2.
        const float la = cosine * bone->scaleX;
        const float lb = -sine * bone->scaleY;
        const float lc = sine * bone->scaleX;
        const float ld = cosine * bone->scaleY;
        const skBone* parent = bone->parent;
        if (!parent) {
            bone->a = la;
            bone->b = lb;
            bone->c = lc;
            bone->d = ld;
            bone->worldX = bone->x;
            bone->worldY = bone->y;
            continue;
        }
        // Parent matrix times local matrix, so rotation and scale build up along the chain.
        bone->a = parent->a * la + parent->b * lc;
        bone->b = parent->a * lb + parent->b * ld;
        bone->c = parent->c * la + parent->d * lc;
        bone->d = parent->c * lb + parent->d * ld;
        // The position goes through the parent's matrix only; the bone's own rotation and scale
        // don't move its origin. Under a parent at (10, 0) turned by 90 degrees, a child at x 5, y
        // 0 lands at about (10, 5).
        bone->worldX = parent->a * bone->x + parent->b * bone->y + parent->worldX;
        bone->worldY = parent->c * bone->x + parent->d * bone->y + parent->worldY;
    }
}

// The skin in use, the clock and the skeleton's colour are left as they are.
void skSkeleton_setToSetupPose(skSkeleton* skeleton) {
    skSkeleton_setBonesToSetupPose(skeleton);
    skSkeleton_setSlotsToSetupPose(skeleton);
}

void skSkeleton_setBonesToSetupPose(skSkeleton* skeleton) {
    if (!skeleton) {
        return;
    }
    for (skBone* bone : skeleton->bones) {
        setBoneToSetup(bone);
    }
}

void skSkeleton_setSlotsToSetupPose(skSkeleton* skeleton) {
    if (!skeleton) {
        return;
    }
    // Copies the pointers, which undoes any reordering of drawOrder; the slots themselves are
    // shared by both lists.
    skeleton->drawOrder = skeleton->slots;
    for (skSlot* slot : skeleton->slots) {
        setSlotToSetup(skeleton, slot);
    }
}

bool skSkeleton_setSkinByName(skSkeleton* skeleton, const char* skinName) {
    if (!skeleton) {
        return false;
    }
    // Stays null for a null name, which selects the default skin alone.
    skSkin* skin = nullptr;
    if (skinName) {
        skin = skSkeletonData_findSkin(skeleton->data, skinName);
        if (!skin) {
            return false;
        }
    }
    // Must be set before the loop, because the lookup there reads the skin from the skeleton.
    skeleton->skin = skin;
    for (skSlot* slot : skeleton->slots) {
        if (!slot->attachment) {
            continue;
        }
        // When neither skin has the name, the slot keeps the attachment it shows. Slots that are
        // empty stay empty, even if the new skin has something for them.
        if (skAttachment* same = skSkeleton_getAttachmentForSlotIndex(skeleton, slot->data->index,
                                                                      slot->attachment->name.c_str())) {
            slot->attachment = same;
        }
    }
    return true;
}

skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* skeleton, int slotIndex,
                                                   const char* attachmentName) {
    if (!skeleton || !attachmentName) {
        return nullptr;
    }
    // An entry in the skin in use hides one of the same name in the default skin. A bad index or
    // an absent default skin ends in null through skSkin_getAttachment.
    if (skeleton->skin) {
        if (skAttachment* attachment = skSkin_getAttachment(skeleton->skin, slotIndex, attachmentName)) {
            return attachment;
        }
    }
    return skSkin_getAttachment(skeleton->data->defaultSkin, slotIndex, attachmentName);
}

skAttachment* skSkeleton_getAttachmentForSlotName(const skSkeleton* skeleton, const char* slotName,
                                                  const char* attachmentName) {
    if (!skeleton) {
        return nullptr;
    }
    // An unknown slot name becomes -1, which skSkin_getAttachment turns into null.
    return skSkeleton_getAttachmentForSlotIndex(skeleton, skSkeletonData_findSlotIndex(skeleton->data, slotName),
                                                attachmentName);
}

bool skSkeleton_setAttachment(skSkeleton* skeleton, const char* slotName, const char* attachmentName) {
    if (!skeleton) {
        return false;
    }
    const int slotIndex = skSkeletonData_findSlotIndex(skeleton->data, slotName);
    if (slotIndex < 0) {
        return false;
    }
    skSlot* slot = skeleton->slots[static_cast<size_t>(slotIndex)];
    if (!attachmentName) {
        slot->attachment = nullptr;
        return true;
    }
    // Looked up before the slot is touched, so a failure leaves the current attachment showing.
    skAttachment* attachment = skSkeleton_getAttachmentForSlotIndex(skeleton, slotIndex, attachmentName);
    if (!attachment) {
        return false;
    }
    slot->attachment = attachment;
    return true;
}

// Bone values are computed from the setup pose, not from the current one, so applying the same
// time twice does not add up. Whatever has no timeline here keeps its present state; reset to the
// setup pose first when changes from another animation should not linger.
void skAnimation_apply(const skAnimation* animation, skSkeleton* skeleton, float time) {
    if (!animation || !skeleton) {
        return;
    }
    // Sized for the widest timeline, the colour with its 4 values.
    float values[4];
    for (const skTimeline& timeline : animation->timelines) {
        // keyAt would answer 0 for an empty timeline, and reading that key would run outside the
        // lists.
        if (timeline.times.empty()) {
            continue;
        }
        const size_t target = static_cast<size_t>(timeline.target);
        switch (timeline.type) {
        case SK_TIMELINE_ROTATE: {
            skBone* bone = skeleton->bones[target];
            valuesAt(timeline, time, 1, values);
            // An offset in degrees: setup 30 with value 15 gives 45.
            bone->rotation = bone->data->rotation + values[0];
            break;
        }
        case SK_TIMELINE_TRANSLATE: {
            skBone* bone = skeleton->bones[target];
            valuesAt(timeline, time, 2, values);
            bone->x = bone->data->x + values[0];
            bone->y = bone->data->y + values[1];
            break;
        }
        case SK_TIMELINE_SCALE: {
            skBone* bone = skeleton->bones[target];
            valuesAt(timeline, time, 2, values);
            // A factor, so 1 keeps the setup scale.
            bone->scaleX = bone->data->scaleX * values[0];
            bone->scaleY = bone->data->scaleY * values[1];
            break;
        }
        case SK_TIMELINE_ATTACHMENT: {
            skSlot* slot = skeleton->slots[target];
            const size_t key = keyAt(timeline.times, time);
            // Names switch at their key and are never blended. A name that no skin provides clears
            // the slot here, whereas skSkeleton_setAttachment would leave it alone.
            slot->attachment = timeline.hasName[key] ? skSkeleton_getAttachmentForSlotIndex(
                                                           skeleton, timeline.target, timeline.names[key].c_str())
                                                     : nullptr;
            break;
        }
        case SK_TIMELINE_COLOR: {
            skSlot* slot = skeleton->slots[target];
            valuesAt(timeline, time, 4, values);
            // Replaces the setup colour instead of multiplying it.
            slot->color = {values[0], values[1], values[2], values[3]};
            break;
        }
        case SK_TIMELINE_DARK: {
            skSlot* slot = skeleton->slots[target];
            valuesAt(timeline, time, 3, values);
            // The three values leave the dark colour's alpha and hasDarkColor untouched.
            slot->darkColor.r = values[0];
            slot->darkColor.g = values[1];
            slot->darkColor.b = values[2];
            break;
        }
        case SK_TIMELINE_EVENT:
            break;
        }
    }
}
