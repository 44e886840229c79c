#pragma once

// The shared, read-only description of a skeleton as its file gives it:
// bones, slots in setup draw order, skins with their attachments, events and
// animations. Skeletons (Skeleton.h) are instances over it.

#include "engine/skeleton/runtime/Attachments.h"

#include <string>
#include <vector>

struct skColor {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// How a slot's pixels combine with what lies under them; the numbers are
// part of the runtime's interface.
enum skBlendMode : int {
    SK_BLEND_MODE_NORMAL = 0,
    SK_BLEND_MODE_ADDITIVE = 1,
    SK_BLEND_MODE_MULTIPLY = 2,
    SK_BLEND_MODE_SCREEN = 3,
};

struct skBoneData {
    int index = 0;
    std::string name;
    // Always a bone that comes earlier in the skeleton's list.
    skBoneData* parent = nullptr;
    float length = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    // Degrees, counter-clockwise.
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

struct skSlotData {
    int index = 0;
    std::string name;
    skBoneData* boneData = nullptr;
    skColor color;
    bool hasDarkColor = false;
    skColor darkColor{0.0f, 0.0f, 0.0f, 1.0f};
    // The attachment shown in the setup pose; empty for none.
    std::string attachmentName;
    skBlendMode blendMode = SK_BLEND_MODE_NORMAL;
};

struct skEventData {
    std::string name;
    int intValue = 0;
};

// Attachments by slot and name. The skin owns them.
struct skSkinEntry {
    std::string name;
    skAttachment* attachment = nullptr;
};

struct skSkin {
    std::string name;
    // One list per slot of the skeleton.
    std::vector<std::vector<skSkinEntry>> attachments;
};

enum skTimelineType : int {
    SK_TIMELINE_ROTATE,     // 1 value: degrees added to the setup rotation
    SK_TIMELINE_TRANSLATE,  // 2 values: added to the setup position
    SK_TIMELINE_SCALE,      // 2 values: multiply the setup scale
    SK_TIMELINE_ATTACHMENT, // a name or none
    SK_TIMELINE_COLOR,      // 4 values: the slot's colour
    SK_TIMELINE_DARK,       // 3 values: the slot's dark colour
    SK_TIMELINE_EVENT,      // events fired when their time is crossed
};

// Keys in time order. A stepped key holds its value until the next key;
// otherwise values change linearly towards the next key. Before the first
// key a timeline holds the first value, after the last key the last.
struct skTimeline {
    skTimelineType type = SK_TIMELINE_ROTATE;
    // The bone or slot index; unused for events.
    int target = 0;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<unsigned char> stepped;
    // Attachment keys: the name, or none.
    std::vector<std::string> names;
    std::vector<unsigned char> hasName;
    // Event keys.
    std::vector<skEventData*> events;
    std::vector<int> eventInts;
};

struct skAnimation {
    std::string name;
    // The time of its last key.
    float duration = 0.0f;
    std::vector<skTimeline> timelines;
};

struct skSkeletonData {
    std::vector<skBoneData*> bones;
    std::vector<skSlotData*> slots;
    std::vector<skSkin*> skins;
    // The skin named "default", or null.
    skSkin* defaultSkin = nullptr;
    std::vector<skEventData*> events;
    std::vector<skAnimation*> animations;
};

// Disposes the skins' attachments (through their loaders) and everything else.
void skSkeletonData_dispose(skSkeletonData* data);
skAnimation* skSkeletonData_findAnimation(const skSkeletonData* data, const char* name);
skSkin* skSkeletonData_findSkin(const skSkeletonData* data, const char* name);
// -1 when there is no such slot.
int skSkeletonData_findSlotIndex(const skSkeletonData* data, const char* name);
skBoneData* skSkeletonData_findBone(const skSkeletonData* data, const char* name);

// The attachment of that name in the slot's list, or null.
skAttachment* skSkin_getAttachment(const skSkin* skin, int slotIndex, const char* name);
