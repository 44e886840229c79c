// The json form of armature data: radians, y up; from data version 0.3 every
// key frame carries its own start index. Split from the data reader, which
// picks this decoder by the ".json" / ".exportjson" suffix.

#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/editor/JsonValueHelper.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"

#include <rapidjson/document.h>

namespace editor {

namespace {

using rapidjson::Value;

// Keys of the file format, kept word for word.
constexpr const char* kContentScale = "content_scale";
constexpr const char* kArmatureData = "armature_data";
constexpr const char* kAnimationData = "animation_data";
constexpr const char* kTextureData = "texture_data";
constexpr const char* kConfigFilePath = "config_file_path";

const JsonValueHelper& helper() {
    return *JsonValueHelper::getInstance();
}

// A key that yields no string leaves the field as the record's constructor set it.
void assignIfPresent(std::string& field, const Value& json, const char* key) {
    if (const char* text = helper().getStringValue(json, key)) {
        field = text;
    }
}

// Each missing channel reads as 255, so a colour holding just "a": 128 becomes 128, 255, 255, 255.
// hasColor records that the file supplied a colour at all.
void readColor(BaseData* node, const Value& color) {
    node->a = helper().getIntValue(color, "a", 255);
    node->r = helper().getIntValue(color, "r", 255);
    node->g = helper().getIntValue(color, "g", 255);
    node->b = helper().getIntValue(color, "b", 255);
    node->hasColor = true;
}

// Shared by bones and key frames. Positions are multiplied by the read scale and the content
// scale, so an x of 10 under a content scale of 2 is stored as 20; skews and scales are taken as
// they stand.
void decodeNode(BaseData* node, const Value& json, const DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    const float readScale = DataReaderHelper::getPositionReadScale();
    node->x = h.getFloatValue(json, "x") * readScale * context->contentScale;
    node->y = h.getFloatValue(json, "y") * readScale * context->contentScale;
    node->zOrder = h.getIntValue(json, "z");
    node->skewX = h.getFloatValue(json, "kX");
    node->skewY = h.getFloatValue(json, "kY");
    // Missing scales default to 1, as 0 would collapse the node.
    node->scaleX = h.getFloatValue(json, "cX", 1.0f);
    node->scaleY = h.getFloatValue(json, "cY", 1.0f);

    // The version comes from the context, so decodeArmature has to store it before any node is
    // decoded. The older branch tests for a non-empty array first, because RapidJSON requires an
    // array for an index.
    if (context->dataVersion >= 1.1f) {
        const Value& color = h.getMember(json, "color");
        // A null value leaves both the colour and hasColor untouched.
        if (!color.IsNull()) {
            readColor(node, color);
        }
    } else if (json.IsArray() && !json.Empty() && json[0].IsObject()) {
        // Older files kept the colour as the node's first element.
        readColor(node, json[0]);
    }
}

// Returns a new record whose single reference belongs to the caller, which adds it to the bone and
// then releases it.
DisplayData* decodeDisplay(const Value& json, const DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    // An entry without a type is read as a sprite.
    const int type = h.getIntValue(json, "displayType", CS_DISPLAY_SPRITE);
    DisplayData* display = nullptr;
    switch (type) {
    case CS_DISPLAY_SPRITE: {
        auto* sprite = new SpriteDisplayData();
        assignIfPresent(sprite->displayName, json, "name");
        // Just the first element of the skin list is used; without one, skinData keeps its
        // defaults.
        const Value& skin = h.getArrayItemOfMember(json, "skin_data", 0);
        if (!skin.IsNull()) {
            const float readScale = DataReaderHelper::getPositionReadScale();
            BaseData& data = sprite->skinData;
            data.x = h.getFloatValue(skin, "x") * readScale * context->contentScale;
            data.y = h.getFloatValue(skin, "y") * readScale * context->contentScale;
            data.scaleX = h.getFloatValue(skin, "cX", 1.0f);
            data.scaleY = h.getFloatValue(skin, "cY", 1.0f);
            // The format's own default for a skin's missing skews.
            data.skewX = h.getFloatValue(skin, "kX", 1.0f);
            data.skewY = h.getFloatValue(skin, "kY", 1.0f);
        }
        display = sprite;
        break;
    }
    case CS_DISPLAY_ARMATURE:
        display = new ArmatureDisplayData();
        assignIfPresent(display->displayName, json, "name");
        break;
    case CS_DISPLAY_PARTICLE: {
        display = new ParticleDisplayData();
        // Without a "plist" the name keeps its default, and a path that particlePath turns down
        // leaves it empty.
        if (const char* plist = h.getStringValue(json, "plist")) {
            display->displayName = DataReaderHelper::particlePath(plist, context);
        }
        break;
    }
    default:
        display = new SpriteDisplayData();
        break;
    }
    // Assigned after the switch, so an unknown number is kept as read, on a sprite record without
    // a name.
    display->displayType = type;
    return display;
}

BoneData* decodeBone(const Value& json, const DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    auto* bone = new BoneData();
    decodeNode(bone, json, context);
    assignIfPresent(bone->name, json, "name");
    assignIfPresent(bone->parentName, json, "parent");
    const int count = h.getArrayCount(json, "display_data");
    for (int i = 0; i < count; ++i) {
        DisplayData* display = decodeDisplay(h.getDictionaryFromArray(json, "display_data", i), context);
        bone->addDisplayData(display);
        // Drops the reference made by new once the bone has taken the display; the same
        // add-then-release pair closes each loop over child records in this decoder.
        display->release();
    }
    return bone;
}

ArmatureData* decodeArmature(const Value& json, DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    auto* armature = new ArmatureData();
    assignIfPresent(armature->name, json, "name");
    armature->dataVersion = h.getFloatValue(json, "version", 0.1f);
    // Stored before the bones, whose colour layout depends on it. It also outlives this armature:
    // animations are decoded after all armatures, so the last one's version decides how every
    // animation in the file is read. Armatures of version 1.0 and then 0.2 make the animations
    // read as 0.2.
    context->dataVersion = armature->dataVersion;
    const int count = h.getArrayCount(json, "bone_data");
    for (int i = 0; i < count; ++i) {
        BoneData* bone = decodeBone(h.getDictionaryFromArray(json, "bone_data", i), context);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

FrameData* decodeFrame(const Value& json, const DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    auto* frame = new FrameData();
    decodeNode(frame, json, context);
    frame->tweenEasing = h.getIntValue(json, "twE");
    frame->displayIndex = h.getIntValue(json, "dI");
    frame->blendFunc.src = uint32_t(h.getIntValue(json, "bd_src", 1));
    frame->blendFunc.dst = uint32_t(h.getIntValue(json, "bd_dst", 771));
    frame->isTween = h.getBoolValue(json, "tweenFrame", true);
    assignIfPresent(frame->eventName, json, "evt");
    // Below 0.3 a frame carries a duration and gets its index from addFrameAtRunningIndex. From
    // 0.3 on it carries the index, and its duration keeps the record's default.
    if (context->dataVersion < 0.3f) {
        frame->duration = h.getIntValue(json, "dr", 1);
    } else {
        frame->frameIndex = h.getIntValue(json, "fi");
    }
    // The array is already in memory, so its length bounds the allocation.
    const int count = h.getArrayCount(json, "twEP");
    // Array and count are set together, so the count matches what was allocated; without
    // parameters both keep their defaults.
    if (count > 0) {
        frame->easingParams = new float[size_t(count)];
        frame->easingParamCount = count;
        for (int i = 0; i < count; ++i) {
            frame->easingParams[i] = h.getFloatValueFromArray(json, "twEP", i);
        }
    }
    return frame;
}

MovementBoneData* decodeMovementBone(const Value& json, const DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    auto* movementBone = new MovementBoneData();
    movementBone->delay = h.getFloatValue(json, "dl");
    assignIfPresent(movementBone->name, json, "name");
    const bool runningIndexes = context->dataVersion < 0.3f;
    const int count = h.getArrayCount(json, "frame_data");
    for (int i = 0; i < count; ++i) {
        FrameData* frame = decodeFrame(h.getDictionaryFromArray(json, "frame_data", i), context);
        if (runningIndexes) {
            // Durations 4 and 6 give indexes 0 and 4 and a running total of 10, where the closing
            // frame is placed below.
            DataReaderHelper::addFrameAtRunningIndex(movementBone, frame);
        } else {
            movementBone->addFrameData(frame);
        }
        frame->release();
    }
    if (context->dataVersion < 1.0f) {
        DataReaderHelper::unwrapRotations(movementBone);
    }
    // Has to follow the loop, because the closing frame sits at the finished total.
    if (runningIndexes) {
        DataReaderHelper::appendClosingFrame(movementBone);
    }
    return movementBone;
}

MovementData* decodeMovement(const Value& json, const DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    auto* movement = new MovementData();
    assignIfPresent(movement->name, json, "name");
    movement->loop = h.getBoolValue(json, "lp", true);
    movement->durationTween = h.getIntValue(json, "drTW");
    movement->durationTo = h.getIntValue(json, "to");
    movement->duration = h.getIntValue(json, "dr");
    // The scale is read just for movements that state a duration; for others "sc" is ignored and
    // the record's default stays.
    if (h.hasMember(json, "dr")) {
        movement->scale = h.getFloatValue(json, "sc", 1.0f);
    }
    movement->tweenEasing = h.getIntValue(json, "twE");
    const int count = h.getArrayCount(json, "mov_bone_data");
    for (int i = 0; i < count; ++i) {
        MovementBoneData* bone = decodeMovementBone(h.getDictionaryFromArray(json, "mov_bone_data", i), context);
        movement->addMovementBoneData(bone);
        bone->release();
    }
    return movement;
}

AnimationData* decodeAnimation(const Value& json, const DataLoadContext* context) {
    const JsonValueHelper& h = helper();
    auto* animation = new AnimationData();
    assignIfPresent(animation->name, json, "name");
    const int count = h.getArrayCount(json, "mov_data");
    for (int i = 0; i < count; ++i) {
        MovementData* movement = decodeMovement(h.getDictionaryFromArray(json, "mov_data", i), context);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

ContourData* decodeContour(const Value& json) {
    const JsonValueHelper& h = helper();
    auto* contour = new ContourData();
    const int count = h.getArrayCount(json, "vertex");
    // Vertices are added last to first, which reverses the winding of the outline: v0, v1, v2 is
    // stored as v2, v1, v0. With an empty list the index starts at -1 and nothing is added.
    for (int i = count - 1; i >= 0; --i) {
        const Value& vertex = h.getDictionaryFromArray(json, "vertex", i);
        contour->addVertex(engine::Vec2(h.getFloatValue(vertex, "x"), h.getFloatValue(vertex, "y")));
    }
    return contour;
}

// Takes no context: sizes, pivots and contours are stored as the file gives them, without the
// content scale. Pivots are not divided by the size here, unlike in the XML decoder.
TextureData* decodeTexture(const Value& json) {
    const JsonValueHelper& h = helper();
    auto* texture = new TextureData();
    assignIfPresent(texture->name, json, "name");
    texture->width = h.getFloatValue(json, "width");
    texture->height = h.getFloatValue(json, "height");
    texture->pivotX = h.getFloatValue(json, "pX");
    texture->pivotY = h.getFloatValue(json, "pY");
    const int count = h.getArrayCount(json, "contour_data");
    for (int i = 0; i < count; ++i) {
        ContourData* contour = decodeContour(h.getDictionaryFromArray(json, "contour_data", i));
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

} // namespace

void DataReaderHelper::addDataFromJson(const std::string& content, DataLoadContext* context) {
    const char* text = content.c_str();
    size_t length = content.size();
    // Steps over a UTF-8 byte order mark, so the nesting check and the parse see the same text.
    // The length test comes first because three bytes are examined.
    if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        text += 3;
        length -= 3;
    }
    // RapidJSON's parse recurses once a level.
    if (!engine::jsonNestingAllowed("armature data", context->filename, text, length)) {
        return;
    }
    rapidjson::Document json;
    json.Parse(text, length);
    // The root must be an object, since everything below looks members up by key.
    if (json.HasParseError() || !json.IsObject()) {
        engine::log("armature data \"%s\": not a json object; nothing loaded", context->filename.c_str());
        return;
    }
    const JsonValueHelper& h = helper();
    // Read before any record, because decodeNode multiplies each position by it.
    context->contentScale = h.getFloatValue(json, kContentScale, 1.0f);

    // Armatures have to come before animations: decoding them sets the data version that the
    // frames are read by.
    int count = h.getArrayCount(json, kArmatureData);
    for (int i = 0; i < count; ++i) {
        handOver(decodeArmature(h.getDictionaryFromArray(json, kArmatureData, i), context), context);
    }
    count = h.getArrayCount(json, kAnimationData);
    for (int i = 0; i < count; ++i) {
        handOver(decodeAnimation(h.getDictionaryFromArray(json, kAnimationData, i), context), context);
    }
    count = h.getArrayCount(json, kTextureData);
    for (int i = 0; i < count; ++i) {
        handOver(decodeTexture(h.getDictionaryFromArray(json, kTextureData, i)), context);
    }

    // The records are with the manager by now, so returning here leaves out just the sprite
    // sheets.
    if (!mayLoadSpriteSheets(context)) {
        return;
    }
    count = h.getArrayCount(json, kConfigFilePath);
    // The pointers refer to strings inside the parsed document, which therefore has to live until
    // addSpriteSheets returns.
    std::vector<const char*> sheets;
    sheets.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const Value& entry = h.getArrayItemOfMember(json, kConfigFilePath, i);
        // Null ends the list in addSpriteSheets: of "a.png", 5, "b.png" just the first is
        // considered.
        sheets.push_back(entry.IsString() ? entry.GetString() : nullptr);
    }
    addSpriteSheets(sheets, context, true);
}

} // namespace editor
