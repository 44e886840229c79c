/*
 * Builds editor files in memory as byte vectors: FlatBuffers scenes and localization tables, and
 * JSON converted into a packed binary tree. The scene writers work bottom-up, since FlatBuffers
 * needs strings, vectors and child tables finished before the table that refers to them is
 * started. Unset optionals and the write... flags turn into absent fields, so a file can lack a
 * value rather than hold a zero. The JSON path parses text, lets TreeWriter flatten it into four
 * tables, and puts a header in front of the block, which may be compressed. Apart from writeFile,
 * the public functions just return bytes, and an empty vector from binaryJsonFromText means
 * failure.
 */
#include "tools/editor_files/EditorFileWriter.h"
#include "tools/ToolFiles.h"

#include "editor-schemas/EditorScene_generated.h"
#include "editor-schemas/LocalizationTable_generated.h"

#include <rapidjson/document.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace editor_files {

namespace fb = flatbuffers;
namespace flat = editor::flat;

namespace {

// Builds the options table shared by the node classes. Its strings and layout table come first
// because no other table or string may be started while a table is open. Without o.layout the
// offset stays null and the field is left out.
fb::Offset<flat::NodeOptions> writeCommon(fb::FlatBufferBuilder& builder, const CommonOptions& o) {
    fb::Offset<flat::LayoutComponentOptions> layout;
    if (o.layout) {
        const LayoutOptions& l = *o.layout;
        auto horizontal = builder.CreateString(l.horizontalEdge);
        auto vertical = builder.CreateString(l.verticalEdge);
        layout = flat::CreateLayoutComponentOptions(
            builder, l.positionXPercentEnabled, l.positionYPercentEnabled, l.positionXPercent,
            l.positionYPercent, l.sizeXPercentEnabled, l.sizeYPercentEnabled, l.sizeXPercent, l.sizeYPercent,
            l.stretchHorizontalEnabled, l.stretchVerticalEnabled, horizontal, vertical, l.leftMargin,
            l.rightMargin, l.topMargin, l.bottomMargin);
    }
    // writeStructs governs the name as well as the structs: when it is false, the null offset
    // leaves the name out, whereas an empty name with the flag set is stored as an empty string.
    fb::Offset<fb::String> name;
    if (o.writeStructs) {
        name = builder.CreateString(o.name);
    }
    auto frameEvent = builder.CreateString(o.frameEvent);
    auto customProperty = builder.CreateString(o.customProperty);
    auto callBackType = builder.CreateString(o.callBackType);
    auto callBackName = builder.CreateString(o.callBackName);
    flat::FlatRotationSkew skew(o.rotationSkew.x, o.rotationSkew.y);
    flat::FlatPosition position(o.position.x, o.position.y);
    flat::FlatScale scale(o.scale.x, o.scale.y);
    flat::FlatAnchorPoint anchor(o.anchorPoint.x, o.anchorPoint.y);
    flat::FlatColor color(o.color.a, o.color.r, o.color.g, o.color.b);
    flat::FlatSize size(o.size.x, o.size.y);
    // A null pointer makes CreateNodeOptions omit a struct field, so a reader can tell a missing
    // position from one at 0, 0. The structs are copied into the table during the call, so locals
    // are enough.
    const bool s = o.writeStructs;
    return flat::CreateNodeOptions(builder, name, o.actionTag, s ? &skew : nullptr, o.zOrder, o.visible,
                                   o.alpha, o.tag, s ? &position : nullptr, s ? &scale : nullptr,
                                   s ? &anchor : nullptr, s ? &color : nullptr, s ? &size : nullptr, o.flipX,
                                   o.flipY, o.ignoreSize, o.touchEnabled, frameEvent, customProperty,
                                   callBackType, callBackName, layout);
}

// Writes a subtree depth first and returns the offset of its root. Children must be complete
// before the parent's own table starts, and their order in record.children is kept. Recursion goes
// as deep as the node tree.
fb::Offset<flat::NodeTree> writeNode(fb::FlatBufferBuilder& builder, const NodeRecord& record) {
    std::vector<fb::Offset<flat::NodeTree>> children;
    for (const NodeRecord& child : record.children) {
        children.push_back(writeNode(builder, child));
    }
    fb::Offset<flat::OptionsWrapper> wrapper;
    // Without options the wrapper offset stays null and the node carries just its class name,
    // children and custom class.
    if (record.writeOptions) {
        auto common = writeCommon(builder, record.options);
        fb::Offset<void> data;
        if (record.className == "Sprite") {
            auto path = builder.CreateString(record.fileData.path);
            auto plist = builder.CreateString(record.fileData.plistFile);
            auto file = flat::CreateFileData(builder, path, plist, record.fileData.resourceType);
            // The fallback pair fills the local struct but never reaches the buffer: when
            // blendFunc is unset, the pointer passed below is null.
            flat::FlatBlendFunc blend(record.blendFunc ? record.blendFunc->first : 1,
                                      record.blendFunc ? record.blendFunc->second : 771);
            data =
                flat::CreateSpriteOptions(builder, common, file, record.blendFunc ? &blend : nullptr).Union();
        } else if (record.className == "SingleNode") {
            data = flat::CreateSingleNodeOptions(builder, common).Union();
        } else if (record.className == "ProjectNode") {
            auto fileName = builder.CreateString(record.projectFile);
            data = flat::CreateProjectNodeOptions(builder, common, fileName,
                                                  record.innerActionSpeed.value_or(0.0f))
                       .Union();
        } else if (record.className == "ArmatureNode") {
            auto path = builder.CreateString(record.fileData.path);
            auto file = flat::CreateArmatureFileData(builder, 0, path);
            auto movement = builder.CreateString(record.currentAnimationName);
            // The field-by-field builder is used here because the flags need AddElement. The table
            // is open from this line until Finish, so path, file and movement have to be created
            // above it.
            flat::ArmatureNodeOptionsBuilder armature(builder);
            armature.add_currentAnimationName(movement);
            armature.add_fileData(file);
            armature.add_nodeOptions(common);
            // A present flag is written whatever its value (a default of its
            // negation forces it out), an absent one not at all.
            if (record.isAutoPlay) {
                armature.fbb_.AddElement<uint8_t>(flat::ArmatureNodeOptions::VT_ISAUTOPLAY, *record.isAutoPlay,
                                                  !*record.isAutoPlay);
            }
            if (record.isLoop) {
                armature.fbb_.AddElement<uint8_t>(flat::ArmatureNodeOptions::VT_ISLOOP, *record.isLoop,
                                                  !*record.isLoop);
            }
            data = armature.Finish().Union();
        } else if (record.className == "GameMap") {
            auto path = builder.CreateString(record.fileData.path);
            auto plist = builder.CreateString(record.fileData.plistFile);
            auto file = flat::CreateFileData(builder, path, plist, record.fileData.resourceType);
            data = flat::CreateGameMapOptions(builder, common, file).Union();
        } else if (record.className == "BoneNode" || record.className == "SkeletonNode") {
            flat::FlatBlendFunc blend(record.blendFunc ? record.blendFunc->first : 1,
                                      record.blendFunc ? record.blendFunc->second : 771);
            flat::BoneOptionsBuilder bone(builder);
            bone.add_nodeOptions(common);
            if (record.boneLength) {
                // AddElement skips a value equal to the default it is given. With -1 as that
                // default, a length of 0 is still stored.
                bone.fbb_.AddElement<float>(flat::BoneOptions::VT_LENGTH, *record.boneLength, -1.0f);
            }
            if (record.blendFunc) {
                bone.add_blendFunc(&blend);
            }
            data = bone.Finish().Union();
        } else {
            // Class names not matched above get the common options directly as their data, with no
            // class-specific table around them.
            data = common.Union();
        }
        // The wrapper receives the bare offset with no type tag, so the class name written below
        // is what tells which table the data is. A new class with its own options table needs a
        // branch above.
        wrapper = flat::CreateOptionsWrapper(builder, fb::Offset<flat::OptionsData>(data.o));
    }
    auto className = builder.CreateString(record.className);
    // The vector is written even for a leaf, which therefore has an empty child list, not an
    // absent one.
    auto childVector = builder.CreateVector(children);
    fb::Offset<fb::String> custom;
    // An empty custom class name is treated as none, and the field is omitted.
    if (!record.customClassName.empty()) {
        custom = builder.CreateString(record.customClassName);
    }
    return flat::CreateNodeTree(builder, className, childVector, wrapper, custom);
}

} // namespace

// Stores the entries in the order given, without sorting or merging duplicate keys. An unset key
// or text becomes an absent field, which differs from an empty string.
std::vector<uint8_t> writeLocalizationTable(const std::vector<LocalizationEntry>& entries) {
    fb::FlatBufferBuilder builder;
    std::vector<fb::Offset<flat::LocalizationEntry>> offsets;
    for (const LocalizationEntry& entry : entries) {
        fb::Offset<fb::String> key, text;
        if (entry.key) key = builder.CreateString(*entry.key);
        if (entry.text) text = builder.CreateString(*entry.text);
        offsets.push_back(flat::CreateLocalizationEntry(builder, key, text));
    }
    // The inner CreateVector is an argument, so it completes before the table is started. The
    // finished bytes are copied out because the builder releases its buffer on return.
    builder.Finish(flat::CreateLocalizationTable(builder, builder.CreateVector(offsets)));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

namespace {

// --- binary JSON --------------------------------------------------------

struct BinaryNode {
    // objectType and key together show the kind of node: an object has a type and key -1; an array
    // has -1 for both; a scalar member has its parent's type and its key index; any other scalar
    // has type -1 and key 0.
    int16_t objectType = -1;
    int16_t key = -1;
    // For a container, the number of children; for a scalar outside an object, its type number
    // from typeNumber. Scalar members leave it 0, because the key table holds their type.
    uint8_t count = 0;
    // Offset into the text pool: a container's own name, or a scalar's value as text.
    uint32_t value = 0;
    // For a container, the byte offset of its first child within the node table, 16 bytes per
    // node. For a scalar outside an object it is the pool offset of its name instead.
    uint32_t children = 0;
};

// One entry is made per object, even when two objects have the same keys. The keys stand in member
// order, so key i describes the object's child i.
struct ObjectType {
    uint32_t name = 0;
    std::vector<std::pair<char, uint32_t>> keys; // type letter, name
};

// Flattens a JSON tree into type, key, node and text tables. Call write once on a fresh instance,
// then block; if write returns false, the tables are partly filled and must not be used.
class TreeWriter {
public:
    bool write(const rapidjson::Value& root) {
        // Slot 0 is reserved for the root before fill runs, so the first children land at index 1.
        nodes_.resize(1);
        return fill(0, root, -1, -1, "", false);
    }

    // Joins the tables as types, keys, nodes, pool and reports where the last three start, counted
    // from the start of the block. For {"a":1} there is one 12-byte type and one 8-byte key, so
    // keys start at 12, nodes at 20 and, after two 16-byte nodes, the pool at 52. The pool holds
    // "", "a" and "1" with their terminators, 5 bytes, giving 57 in total.
    std::vector<uint8_t> block(uint32_t* keysOffset, uint32_t* nodesOffset, uint32_t* poolOffset) const {
        std::vector<uint8_t> out(types_.size() * 12, 0);
        std::vector<uint8_t> keys;
        for (size_t t = 0; t < types_.size(); ++t) {
            put32(out, t * 12 + 4, types_[t].name);
            // The size of the key table so far is where this type's keys begin, as a byte offset
            // within that table. No key count is stored here; it equals the count of the object's
            // node.
            put32(out, t * 12 + 8, uint32_t(keys.size()));
            for (const auto& key : types_[t].keys) {
                size_t at = keys.size();
                keys.resize(at + 8, 0);
                keys[at] = uint8_t(key.first);
                put32(keys, at + 4, key.second);
            }
        }
        *keysOffset = uint32_t(out.size());
        out.insert(out.end(), keys.begin(), keys.end());
        *nodesOffset = uint32_t(out.size());
        for (const BinaryNode& node : nodes_) {
            size_t at = out.size();
            out.resize(at + 16, 0);
            std::memcpy(&out[at], &node.objectType, 2);
            std::memcpy(&out[at + 2], &node.key, 2);
            out[at + 4] = node.count;
            put32(out, at + 8, node.value);
            put32(out, at + 12, node.children);
        }
        *poolOffset = uint32_t(out.size());
        out.insert(out.end(), pool_.begin(), pool_.end());
        return out;
    }

private:
    // Writes the value low byte first whatever the host's byte order. The four bytes must already
    // exist in out.
    static void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = uint8_t(value >> (8 * i));
        }
    }

    // Returns the pool offset of a zero-terminated copy of s, adding it on first use. Equal texts
    // share one copy, whether they are names or values.
    uint32_t text(const std::string& s) {
        // "null" is never shared: reading a string "null" clears its text
        // in place, which must not reach other nodes.
        auto found = strings_.find(s);
        if (s != "null" && found != strings_.end()) {
            return found->second;
        }
        uint32_t at = uint32_t(pool_.size());
        pool_.insert(pool_.end(), s.begin(), s.end());
        pool_.push_back(0);
        // For a repeated "null" this leaves the first entry in place, which does no harm because
        // the lookup above ignores that entry.
        strings_.emplace(s, at);
        return at;
    }

    // These numbers end up in the file in two ways: added to 'N' they give a key's type letter, so
    // true is 'P' and a number is 'T', and scalars outside objects store them in count. Changing
    // one changes the format.
    static int typeNumber(const rapidjson::Value& v) {
        switch (v.GetType()) {
        case rapidjson::kNullType:
            return 0;
        case rapidjson::kFalseType:
            return 1;
        case rapidjson::kTrueType:
            return 2;
        case rapidjson::kObjectType:
            return 3;
        case rapidjson::kArrayType:
            return 4;
        case rapidjson::kStringType:
            return 5;
        default:
            return 6;
        }
    }

    // Gives a scalar as the text kept in the pool. The type is not visible in it: true and the
    // number 1 both become "1", so readers need the type letter or number stored beside it.
    static std::string valueText(const rapidjson::Value& v) {
        if (v.IsString()) {
            return std::string(v.GetString(), v.GetStringLength());
        }
        if (v.IsBool()) {
            return v.GetBool() ? "1" : "0";
        }
        if (v.IsNull()) {
            return "null";
        }
        // Integers are tried before the double case so that large ones keep all their digits. The
        // unsigned branch then catches just the values above the signed 64-bit range.
        if (v.IsInt64()) {
            return std::to_string(v.GetInt64());
        }
        if (v.IsUint64()) {
            return std::to_string(v.GetUint64());
        }
        char buffer[40];
        // Nine significant digits are enough to restore a float exactly, but not every double:
        // 1234567890.5 becomes "1.23456789e+09".
        std::snprintf(buffer, sizeof buffer, "%.9g", v.GetDouble());
        return buffer;
    }

    // Fills node `index` from v. parentType >= 0: v is member `key` of an
    // object of that type; inArray: v is an element of an array.
    bool fill(size_t index, const rapidjson::Value& v, int parentType, int key, const std::string& name,
              bool inArray) {
        // The node is built in a local and stored at the end, because the recursive calls resize
        // nodes_ and would invalidate a reference into it.
        BinaryNode node;
        if (v.IsObject() || v.IsArray()) {
            size_t count = v.IsObject() ? v.MemberCount() : v.Size();
            // The child count has to fit one byte and a type index has to fit int16_t, so a
            // container with 256 children makes the whole conversion fail.
            if (count > 255 || types_.size() > 32767) {
                return false;
            }
            node.count = uint8_t(count);
            node.value = text(name);
            size_t first = nodes_.size();
            node.children = uint32_t(first * 16);
            // All children get adjacent slots before any of them is filled, since a parent stores
            // just the first offset and a count. For [[1],2] the root is node 0, its children are
            // 1 and 2, and the inner 1 becomes node 3; the offsets are 16 for the root and 48 for
            // the inner array.
            nodes_.resize(first + count);
            if (v.IsObject()) {
                // The type is kept as an index because nested objects append to types_ and may
                // move its storage.
                int type = int(types_.size());
                types_.push_back(ObjectType{text(name), {}});
                node.objectType = int16_t(type);
                size_t i = 0;
                for (auto member = v.MemberBegin(); member != v.MemberEnd(); ++member, ++i) {
                    std::string memberName(member->name.GetString(), member->name.GetStringLength());
                    // The key is added before the recursion and in step with i, which keeps key i
                    // matched to node first + i. Repeated member names stay separate keys.
                    types_[type].keys.emplace_back(char('N' + typeNumber(member->value)), text(memberName));
                    if (!fill(first + i, member->value, type, int(i), memberName, false)) {
                        return false;
                    }
                }
            } else {
                for (size_t i = 0; i < count; ++i) {
                    if (!fill(first + i, v[rapidjson::SizeType(i)], -1, -1, "", true)) {
                        return false;
                    }
                }
            }
        } else if (parentType >= 0 && !inArray) {
            // The parent's type and the key index lead to both the member's name and its type
            // letter, so the node itself needs just the value text.
            node.objectType = int16_t(parentType);
            node.key = int16_t(key);
            node.value = text(valueText(v));
        } else {
            // Reached by array elements and by a scalar root, which have no key entry to describe
            // them, so the node carries its own type number. The name is empty in both cases.
            node.key = 0;
            node.count = uint8_t(typeNumber(v));
            node.value = text(valueText(v));
            node.children = text(name);
        }
        nodes_[index] = node;
        return true;
    }

    std::vector<BinaryNode> nodes_;
    std::vector<ObjectType> types_;
    std::vector<uint8_t> pool_;
    std::map<std::string, uint32_t> strings_;
};

} // namespace

// Writes a scene with no animation fields at all. A null root leaves the node tree absent, while
// the texture list is written even when empty.
std::vector<uint8_t> writeSceneFile(const std::vector<std::string>& textures, const NodeRecord* root) {
    fb::FlatBufferBuilder builder;
    fb::Offset<flat::NodeTree> tree;
    if (root) {
        tree = writeNode(builder, *root);
    }
    auto textureVector = builder.CreateVectorOfStrings(textures);
    builder.Finish(flat::CreateSceneRoot(builder, textureVector, tree));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

namespace {

// Returns a null offset when the frame has no easing, and the caller's table then omits the field.
// Must run before the frame's own table is opened.
fb::Offset<flat::EasingRecord> writeEasing(fb::FlatBufferBuilder& builder, const KeyFrame& frame) {
    if (!frame.easing) {
        return 0;
    }
    fb::Offset<fb::Vector<const flat::FlatPosition*>> points;
    // Points that are set but empty still produce an empty vector; unset points produce none.
    if (frame.easing->points) {
        std::vector<flat::FlatPosition> structs;
        for (const Pair& p : *frame.easing->points) {
            structs.emplace_back(p.x, p.y);
        }
        points = builder.CreateVectorOfStructs(structs);
    }
    flat::EasingRecordBuilder easing(builder);
    if (frame.easing->type) {
        // With -2 as the stated default, types such as 0 and -1 are written explicitly.
        easing.fbb_.AddElement<int32_t>(flat::EasingRecord::VT_TYPE, *frame.easing->type, -2);
    }
    if (!points.IsNull()) {
        easing.add_points(points);
    }
    return easing.Finish();
}

// The property name selects which one of the record's frame fields is filled. With writeValue
// false, values held as structs, strings or tables are left out of an otherwise normal frame.
// Alpha, ZOrder, VisibleForFrame and BlendFunc instead yield an empty record with no frame in it.
fb::Offset<flat::KeyFrameRecord> writeKeyFrame(fb::FlatBufferBuilder& builder, const std::string& property,
                                               const KeyFrame& f) {
    auto easing = writeEasing(builder, f);
    const bool v = f.writeValue;
    if (property == "CColor") {
        flat::FlatColor color(f.color.a, f.color.r, f.color.g, f.color.b);
        auto record = flat::CreateColorFrameRecord(builder, f.frameIndex, f.tween, v ? &color : nullptr, easing);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_colorFrame(record);
        return out.Finish();
    }
    if (property == "FileData") {
        fb::Offset<flat::FileData> file;
        if (v) {
            auto path = builder.CreateString(f.texture.path);
            auto plist = builder.CreateString(f.texture.plistFile);
            file = flat::CreateFileData(builder, path, plist, f.texture.resourceType);
        }
        auto record = flat::CreateTextureFrameRecord(builder, f.frameIndex, f.tween, file, easing);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_textureFrame(record);
        return out.Finish();
    }
    if (property == "FrameEvent") {
        fb::Offset<fb::String> value;
        if (v) value = builder.CreateString(f.text);
        auto record = flat::CreateEventFrameRecord(builder, f.frameIndex, f.tween, value, easing);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_eventFrame(record);
        return out.Finish();
    }
    if (property == "Alpha" || property == "ZOrder") {
        // A plain number has no null form to pass to the Create call, so a missing value is
        // expressed by leaving out the whole frame, its index included.
        if (!v) return flat::KeyFrameRecordBuilder(builder).Finish();
        auto record = flat::CreateIntFrameRecord(builder, f.frameIndex, f.tween, f.number, easing);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_intFrame(record);
        return out.Finish();
    }
    if (property == "VisibleForFrame") {
        if (!v) return flat::KeyFrameRecordBuilder(builder).Finish();
        auto record = flat::CreateBoolFrameRecord(builder, f.frameIndex, f.tween, f.flag, easing);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_boolFrame(record);
        return out.Finish();
    }
    if (property == "ActionValue") {
        fb::Offset<fb::String> name;
        if (v) name = builder.CreateString(f.text);
        auto record = flat::CreateInnerActionFrameRecord(builder, f.frameIndex, f.tween, f.number, name,
                                                         f.singleFrame, easing);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_innerActionFrame(record);
        return out.Finish();
    }
    if (property == "BlendFunc") {
        if (!v) return flat::KeyFrameRecordBuilder(builder).Finish();
        // Two levels of absence meet here: writeValue false has already returned an empty record,
        // while an unset blend gives a frame that lacks its blend struct.
        flat::FlatBlendFunc blend(f.blend ? f.blend->first : 1, f.blend ? f.blend->second : 771);
        auto record = flat::CreateBlendFrameRecord(builder, f.frameIndex, f.tween, f.blend ? &blend : nullptr);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_blendFrame(record);
        return out.Finish();
    }
    flat::FlatPosition position(f.pair.x, f.pair.y);
    flat::FlatScale scale(f.pair.x, f.pair.y);
    // These three properties share the scale frame, with the pair's x and y used as they are.
    if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        auto record = flat::CreateScaleFrameRecord(builder, f.frameIndex, f.tween, v ? &scale : nullptr, easing);
        flat::KeyFrameRecordBuilder out(builder);
        out.add_scaleFrame(record);
        return out.Finish();
    }
    // Any property not matched above falls through to a point frame, including a misspelt name; no
    // error is raised.
    auto record = flat::CreatePointFrameRecord(builder, f.frameIndex, f.tween, v ? &position : nullptr, easing);
    flat::KeyFrameRecordBuilder out(builder);
    out.add_pointFrame(record);
    return out.Finish();
}

// Builds the animation bottom-up: key frames, then the tracks holding them, then the action. The
// order of tracks and frames is kept as given, without sorting by frame index.
fb::Offset<flat::TimelineActionRecord> writeAction(fb::FlatBufferBuilder& builder, const TimelineAction& action) {
    std::vector<fb::Offset<flat::TimelineRecord>> tracks;
    for (const Track& track : action.tracks) {
        std::vector<fb::Offset<flat::KeyFrameRecord>> frames;
        for (const KeyFrame& frame : track.frames) {
            frames.push_back(writeKeyFrame(builder, track.property, frame));
        }
        auto property = builder.CreateString(track.property);
        fb::Offset<fb::Vector<fb::Offset<flat::KeyFrameRecord>>> frameVector;
        // With writeFrames false the track has no frame vector; with it true and no frames, the
        // vector is present but empty. writeTracks makes the same distinction for the action
        // below.
        if (track.writeFrames) frameVector = builder.CreateVector(frames);
        tracks.push_back(flat::CreateTimelineRecord(builder, property, track.actionTag, frameVector));
    }
    fb::Offset<fb::Vector<fb::Offset<flat::TimelineRecord>>> trackVector;
    if (action.writeTracks) trackVector = builder.CreateVector(tracks);
    flat::TimelineActionRecordBuilder out(builder);
    out.add_duration(action.duration);
    if (action.speed) {
        // The -1 default lets a speed of 0 be stored; an unset speed leaves the field out.
        out.fbb_.AddElement<float>(flat::TimelineActionRecord::VT_SPEED, *action.speed, -1.0f);
    }
    if (!trackVector.IsNull()) out.add_timelines(trackVector);
    return out.Finish();
}

} // namespace

// Like the overload above, plus animation data. Passing a null action is not the same as calling
// that overload, because an empty clip list is still written here.
std::vector<uint8_t> writeSceneFile(const std::vector<std::string>& textures, const NodeRecord* root,
                                    const TimelineAction* action) {
    fb::FlatBufferBuilder builder;
    fb::Offset<flat::NodeTree> tree;
    if (root) {
        tree = writeNode(builder, *root);
    }
    auto textureVector = builder.CreateVectorOfStrings(textures);
    fb::Offset<flat::TimelineActionRecord> actionTable;
    fb::Offset<fb::Vector<fb::Offset<flat::AnimationClipRecord>>> clipVector;
    if (action) {
        actionTable = writeAction(builder, *action);
    }
    // The clip list is missing only when an action is given with writeClips false. A null action
    // gives an empty list.
    if (!action || action->writeClips) {
        std::vector<fb::Offset<flat::AnimationClipRecord>> clips;
        for (const Clip& clip : action ? action->clips : std::vector<Clip>{}) {
            auto name = builder.CreateString(clip.name);
            clips.push_back(flat::CreateAnimationClipRecord(builder, name, clip.startIndex, clip.endIndex));
        }
        clipVector = builder.CreateVector(clips);
    }
    builder.Finish(flat::CreateSceneRoot(builder, textureVector, tree, actionTable, clipVector));
    return std::vector<uint8_t>(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// Returns an 88-byte header followed by the tree block, or an empty vector if parsing, flattening
// or compression fails.
std::vector<uint8_t> binaryJsonFromText(const std::string& json, bool compress) {
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError()) {
        return {};
    }
    TreeWriter writer;
    if (!writer.write(document)) {
        return {};
    }
    uint32_t keys = 0, nodes = 0, pool = 0;
    std::vector<uint8_t> block = writer.block(&keys, &nodes, &pool);
    std::vector<uint8_t> body = block;
    uint32_t compressedSize = 0;
    if (compress) {
        // compressBound gives the worst-case size, so the output buffer is large enough even for
        // data that does not shrink. compress2 then replaces length with the real size, to which
        // the body is cut.
        uLongf length = compressBound(uLong(block.size()));
        body.assign(length, 0);
        if (compress2(body.data(), &length, block.data(), uLong(block.size()), Z_BEST_COMPRESSION) != Z_OK) {
            return {};
        }
        body.resize(length);
        // This stays 0 for an uncompressed body, which is how the header tells the two forms
        // apart.
        compressedSize = uint32_t(length);
    }
    std::vector<uint8_t> out(88, 0);
    const char tag[] = "binary json tree";
    // Copies the 16 characters without the terminating zero; the bytes from there up to offset 64
    // remain zero.
    std::memcpy(out.data(), tag, sizeof tag - 1);
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = uint8_t(value >> (8 * i));
        }
    };
    // The size and the three table offsets refer to the uncompressed block, not to the file, so a
    // reader must inflate first and then apply them. For {"a":1} uncompressed, the size is 57, the
    // offsets are 12, 20 and 52, and the file is 88 + 57 = 145 bytes long.
    put(64, uint32_t(block.size()));
    put(68, compressedSize);
    put(76, keys);
    put(80, nodes);
    put(84, pool);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Replaces the file's contents with bytes. If the file cannot be opened it returns at once,
// without the clean-up used for a failed write.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    bool written = false;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushing before the check brings out errors that buffering would hide until the stream
        // closes, such as a full disk.
        written = static_cast<bool>(file.flush());
    }
    // Stands outside the block above so that the stream is already closed when the partial file is
    // removed; some platforms refuse to delete an open file.
    if (!written) tools::removeCutOffFile(path);
    return written;
}

} // namespace editor_files
