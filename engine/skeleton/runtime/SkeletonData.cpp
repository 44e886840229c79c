/*
 * Frees skeleton data and answers lookups in it by name or slot index. Searches run through the
 * lists in order, so the first of several equal names wins, and a failed search gives null or -1
 * instead of an error.
 */
#include "engine/skeleton/runtime/SkeletonData.h"

#include <cstring>

// Skeletons point into this data, so none may be used afterwards. Attachments go before the skin
// whose lists hold them.
void skSkeletonData_dispose(skSkeletonData* data) {
    if (!data) {
        return;
    }
    for (skSkin* skin : data->skins) {
        for (auto& slotEntries : skin->attachments) {
            for (skSkinEntry& entry : slotEntries) {
                skAttachment_dispose(entry.attachment);
            }
        }
        delete skin;
    }
    for (skAnimation* animation : data->animations) {
        delete animation;
    }
    for (skEventData* event : data->events) {
        delete event;
    }
    for (skSlotData* slot : data->slots) {
        delete slot;
    }
    for (skBoneData* bone : data->bones) {
        delete bone;
    }
    delete data;
}

namespace {

template <class T> T* findByName(const std::vector<T*>& items, const char* name) {
    // Comparing a std::string with a null pointer is undefined, so null is turned away first.
    if (!name) {
        return nullptr;
    }
    for (T* item : items) {
        if (item->name == name) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

skAnimation* skSkeletonData_findAnimation(const skSkeletonData* data, const char* name) {
    return data ? findByName(data->animations, name) : nullptr;
}

skSkin* skSkeletonData_findSkin(const skSkeletonData* data, const char* name) {
    return data ? findByName(data->skins, name) : nullptr;
}

int skSkeletonData_findSlotIndex(const skSkeletonData* data, const char* name) {
    const skSlotData* slot = data ? findByName(data->slots, name) : nullptr;
    // Null data, a null name and an unknown name all give -1.
    return slot ? slot->index : -1;
}

skBoneData* skSkeletonData_findBone(const skSkeletonData* data, const char* name) {
    return data ? findByName(data->bones, name) : nullptr;
}

skAttachment* skSkin_getAttachment(const skSkin* skin, int slotIndex, const char* name) {
    // Accepting a null skin and index -1 lets callers pass on an absent default skin or a failed
    // slot search unchecked.
    if (!skin || !name || slotIndex < 0 || static_cast<size_t>(slotIndex) >= skin->attachments.size()) {
        return nullptr;
    }
    for (const skSkinEntry& entry : skin->attachments[static_cast<size_t>(slotIndex)]) {
        if (std::strcmp(entry.name.c_str(), name) == 0) {
            return entry.attachment;
        }
    }
    return nullptr;
}
