/*
 * Turns the JSON text of a skeleton into a new skSkeletonData, or returns null and leaves the
 * reason in the caller's error text. The functions at the end check their arguments and build one
 * Reader per text, which parses it and walks the tree from the top. Bones come first, then slots,
 * events, skins and animations, because later sections look up names that earlier ones stored in
 * the Reader's maps. A failed check records its reason and returns false, which travels straight
 * back up to where the half-built data is disposed.
 */
#include "engine/skeleton/runtime/SkeletonJson.h"

#include "engine/skeleton/runtime/Atlas.h"
#include "engine/foundation/NestingLimit.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

using Value = rapidjson::Value;

// The highest index a mesh can then use is 65534, which fits the unsigned short that triangle
// indices are stored in. Raising this limit would need a wider index type as well.
constexpr int kMaxMeshVertices = 65535;
// Every triangle drawn under a clip is cut against each of its edges.
constexpr int kMaxClipCorners = 1024;
// One full turn in radians, which convex() compares with the sum of a polygon's corner turns.
constexpr double kTwoPi = 6.283185307179586;

// Holds the state of a single read. The name maps and _data are not reset between calls, and _data
// still points at disposed memory after a failure, so a Reader must be used for one text only. The
// loader is borrowed and has to stay alive until read() returns.
class Reader {
public:
    Reader(skAttachmentLoader* loader, float scale) : _loader(loader), _scale(scale) {}

    // The skeleton data, or null with the reason in error().
    skSkeletonData* read(const char* text, size_t length) {
        // Refused before the parse like every reader's text nested too deep;
        // the host logs the reason with the file's name.
        if (!engine::jsonNestingWithin(text, length)) {
            // Nothing has been allocated at this point, so returning null is enough. The skeleton
            // data is made only once the text has parsed, which keeps the early exits free of
            // cleanup.
            _error = engine::nestingReason();
            return nullptr;
        }
        rapidjson::Document document;
        // Iterative: the parse needs no stack of its own.
        document.Parse<rapidjson::kParseIterativeFlag>(text, length);
        if (document.HasParseError()) {
            _error = std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                     " at byte " + std::to_string(document.GetErrorOffset());
            return nullptr;
        }
        // From here on whatever is read hangs off _data. The section readers push a new bone,
        // slot, skin or animation into it before checking the rest of its fields, so the one
        // dispose below also reaches an item that failed halfway.
        _data = new skSkeletonData();
        if (!readDocument(document)) {
            skSkeletonData_dispose(_data);
            return nullptr;
        }
        // Ownership passes to the caller. The document dies with this function, which is why names
        // are copied into std::string and no pointer into the JSON tree is stored in the data.
        return _data;
    }

    const std::string& error() const { return _error; }

private:
    // --- checks -----------------------------------------------------------

    bool fail(const std::string& where, const std::string& why) {
        // Returns false in every case, so a check can be written as "condition || fail(...)" or
        // "return fail(...)". Callers have to stop at the first false, since a later call would
        // overwrite the reason that explains the real cause.
        _error = where + ": " + why;
        return false;
    }

    // Refuses a misspelt key rather than letting its default apply silently: "rotaton" on a bone
    // fails instead of leaving the bone unrotated. The value must already be known to be an
    // object, as rapidjson's member iteration requires one, so callers test object() first. A new
    // optional field must be added to the list here as well as read, or files that use it are
    // refused.
    bool onlyKeys(const Value& object, const std::string& where, std::initializer_list<const char*> keys) {
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
            bool known = false;
            for (const char* key : keys) {
                known = known || member->name == key;
            }
            if (!known) {
                return fail(where, std::string("unknown key \"") + member->name.GetString() + "\"");
            }
        }
        return true;
    }

    bool object(const Value& value, const std::string& where) {
        return value.IsObject() || fail(where, "must be an object");
    }

    bool array(const Value& value, const std::string& where) {
        return value.IsArray() || fail(where, "must be an array");
    }

    // Null means the key is absent, while a JSON null comes back as a value, a difference that
    // attachment keys rely on. The pointer leads into the parsed document and is good only while
    // that lives. The argument must be an object.
    const Value* member(const Value& object, const char* key) {
        auto found = object.FindMember(key);
        return found == object.MemberEnd() ? nullptr : &found->value;
    }

    // A finite number that, multiplied by `scale`, still fits a float.
    bool number(const Value& value, const std::string& where, float scale, float* out) {
        if (!value.IsNumber()) {
            return fail(where, "must be a number");
        }
        // The product is taken in double so that the range test sees the true result: 1e39 with a
        // scale of 0.01 gives 1e37 and passes, but with a scale of 1 it is refused. The test has
        // to come before the cast, because converting a double outside the float range is
        // undefined.
        const double scaled = value.GetDouble() * static_cast<double>(scale);
        if (!std::isfinite(scaled) || std::fabs(scaled) > FLT_MAX) {
            return fail(where, "is out of range");
        }
        *out = static_cast<float>(scaled);
        return true;
    }

    // An absent key succeeds and leaves *out untouched, so the default already in the field stays.
    // A key that is present but bad still fails.
    bool optionalNumber(const Value& object, const char* key, const std::string& where, float scale, float* out) {
        const Value* value = member(object, key);
        return !value || number(*value, where + "." + key, scale, out);
    }

    bool string(const Value& value, const std::string& where, std::string* out) {
        if (!value.IsString()) {
            return fail(where, "must be a text");
        }
        // The length is passed on so that a text holding a zero character is copied whole and not
        // cut at that character.
        out->assign(value.GetString(), value.GetStringLength());
        return true;
    }

    bool name(const Value& object, const std::string& where, std::string* out) {
        const Value* value = member(object, "name");
        if (!value) {
            return fail(where, "has no name");
        }
        if (!string(*value, where + ".name", out)) {
            return false;
        }
        return !out->empty() || fail(where, "has an empty name");
    }

    // A list of `count` numbers from 0 to 1.
    bool colour(const Value& value, const std::string& where, int count, float* out) {
        // The exact count is required, so a colour with three channels is refused where four are
        // expected. The caller's array must have room for count floats, and it may be partly
        // written when a later channel fails.
        if (!value.IsArray() || value.Size() != static_cast<unsigned>(count)) {
            return fail(where, "must be a list of " + std::to_string(count) + " numbers");
        }
        for (int i = 0; i < count; ++i) {
            if (!number(value[static_cast<unsigned>(i)], where, 1.0f, &out[i])) {
                return false;
            }
            if (out[i] < 0.0f || out[i] > 1.0f) {
                return fail(where, "channels go from 0 to 1");
            }
        }
        return true;
    }

    bool optionalColour(const Value& object, const std::string& where, skColor* out) {
        const Value* value = member(object, "color");
        if (!value) {
            return true;
        }
        // The channels are gathered in a local array first, so the caller's colour changes only
        // after all four have passed.
        float channels[4];
        if (!colour(*value, where + ".color", 4, channels)) {
            return false;
        }
        *out = {channels[0], channels[1], channels[2], channels[3]};
        return true;
    }

    // A list of numbers, an even count of them, each multiplied by `scale`.
    bool pairs(const Value& value, const std::string& where, float scale, std::vector<float>* out) {
        // An empty list passes here, as zero is even, so callers that need a minimum check the
        // size themselves. With a scale of 0.5 the list [2, 4, 6, 8] becomes 1, 2, 3, 4. The
        // output is sized before the loop, and after a failure it may be only partly filled.
        if (!value.IsArray() || value.Size() % 2 != 0) {
            return fail(where, "must be a list of x, y pairs");
        }
        out->resize(value.Size());
        for (unsigned i = 0; i < value.Size(); ++i) {
            if (!number(value[i], where, scale, &(*out)[i])) {
                return false;
            }
        }
        return true;
    }

    // --- document ---------------------------------------------------------

    bool readDocument(const Value& root) {
        // The order of the sections below matters, not their order in the file. Slots look up
        // bones; skins need the final number of slots; animations look up bones, slots and events.
        // Moving a section ahead of one it depends on would make valid names fail as unknown.
        if (!object(root, "the file") ||
            !onlyKeys(root, "the file", {"version", "bones", "slots", "skins", "events", "animations"})) {
            return false;
        }
        const Value* version = member(root, "version");
        if (!version || !version->IsInt() || version->GetInt() != 1) {
            return fail("the file", "\"version\" must be 1");
        }
        const Value* bones = member(root, "bones");
        if (!bones) {
            return fail("the file", "has no bones");
        }
        if (!readBones(*bones)) {
            return false;
        }
        const Value* slots = member(root, "slots");
        // Only the bones are required. A missing section is skipped and leaves its list as it was,
        // but a name that refers into it will then fail to be found.
        if (slots && !readSlots(*slots)) {
            return false;
        }
        const Value* events = member(root, "events");
        if (events && !readEvents(*events)) {
            return false;
        }
        const Value* skins = member(root, "skins");
        if (skins && !readSkins(*skins)) {
            return false;
        }
        const Value* animations = member(root, "animations");
        return !animations || readAnimations(*animations);
    }

    // Fills _data->bones in file order, so a bone's index equals its place in the list and a
    // parent's index is lower than its child's. A bone without a parent is accepted at any place
    // in the list.
    bool readBones(const Value& bones) {
        if (!array(bones, "bones")) {
            return false;
        }
        if (bones.Empty()) {
            return fail("bones", "a skeleton needs at least one bone");
        }
        for (unsigned i = 0; i < bones.Size(); ++i) {
            const std::string where = "bones[" + std::to_string(i) + "]";
            const Value& item = bones[i];
            if (!object(item, where) ||
                !onlyKeys(item, where, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY", "length"})) {
                return false;
            }
            auto* bone = new skBoneData();
            bone->index = static_cast<int>(i);
            // The bone is handed to _data before its fields are checked, so a failure on any line
            // below does not leak it.
            _data->bones.push_back(bone);
            if (!name(item, where, &bone->name)) {
                return false;
            }
            // The bone enters the map before its parent is looked up, so a bone that names itself
            // does find itself. That is why the parent test below compares with the bone as well
            // as with null.
            if (!_bones.emplace(bone->name, bone).second) {
                return fail(where, "the name \"" + bone->name + "\" is taken");
            }
            if (const Value* parent = member(item, "parent")) {
                std::string parentName;
                if (!string(*parent, where + ".parent", &parentName)) {
                    return false;
                }
                bone->parent = find(_bones, parentName);
                // Only earlier bones are found: a bone follows its parent, so there are no cycles.
                if (!bone->parent || bone->parent == bone) {
                    return fail(where, "the parent \"" + parentName + "\" is not an earlier bone");
                }
            }
            // Only x, y and length are distances and take the scale. The rotation and the two
            // scale factors have no length in them, so they are read with 1. With a scale of 0.5,
            // x = 10 becomes 5 while scaleX = 2 stays 2.
            if (!optionalNumber(item, "x", where, _scale, &bone->x) ||
                !optionalNumber(item, "y", where, _scale, &bone->y) ||
                !optionalNumber(item, "rotation", where, 1.0f, &bone->rotation) ||
                !optionalNumber(item, "scaleX", where, 1.0f, &bone->scaleX) ||
                !optionalNumber(item, "scaleY", where, 1.0f, &bone->scaleY) ||
                !optionalNumber(item, "length", where, _scale, &bone->length)) {
                return false;
            }
            if (bone->length < 0.0f) {
                return fail(where, "a length cannot be negative");
            }
        }
        return true;
    }

    // Needs the bones to have been read. The position in the list becomes the slot's index, which
    // skins and timelines use later to refer to it.
    bool readSlots(const Value& slots) {
        if (!array(slots, "slots")) {
            return false;
        }
        for (unsigned i = 0; i < slots.Size(); ++i) {
            const std::string where = "slots[" + std::to_string(i) + "]";
            const Value& item = slots[i];
            if (!object(item, where) ||
                !onlyKeys(item, where, {"name", "bone", "color", "dark", "attachment", "blend"})) {
                return false;
            }
            auto* slot = new skSlotData();
            slot->index = static_cast<int>(i);
            _data->slots.push_back(slot);
            if (!name(item, where, &slot->name)) {
                return false;
            }
            if (!_slots.emplace(slot->name, slot).second) {
                return fail(where, "the name \"" + slot->name + "\" is taken");
            }
            const Value* bone = member(item, "bone");
            std::string boneName;
            if (!bone) {
                return fail(where, "has no bone");
            }
            if (!string(*bone, where + ".bone", &boneName)) {
                return false;
            }
            slot->boneData = find(_bones, boneName);
            if (!slot->boneData) {
                return fail(where, "there is no bone \"" + boneName + "\"");
            }
            if (!optionalColour(item, where, &slot->color)) {
                return false;
            }
            if (const Value* dark = member(item, "dark")) {
                float channels[3];
                if (!colour(*dark, where + ".dark", 3, channels)) {
                    return false;
                }
                // The flag records that the file gave a dark colour. readAnimation tests it and
                // refuses a "dark" timeline for a slot without one. The list holds three channels,
                // so the fourth is filled with 1.
                slot->hasDarkColor = true;
                slot->darkColor = {channels[0], channels[1], channels[2], 1.0f};
            }
            // The name is stored without being looked up, because the skins that hold attachments
            // are read later.
            if (const Value* attachment = member(item, "attachment")) {
                if (!string(*attachment, where + ".attachment", &slot->attachmentName)) {
                    return false;
                }
            }
            if (const Value* blend = member(item, "blend")) {
                std::string mode;
                if (!string(*blend, where + ".blend", &mode)) {
                    return false;
                }
                // The position of the matching name is cast straight to skBlendMode, so "multiply"
                // yields the value 2. This list has to stay in the order of that enum, and the
                // loop bound has to grow with it.
                const char* names[] = {"normal", "additive", "multiply", "screen"};
                bool known = false;
                for (int m = 0; m < 4; ++m) {
                    if (mode == names[m]) {
                        slot->blendMode = static_cast<skBlendMode>(m);
                        known = true;
                    }
                }
                if (!known) {
                    return fail(where + ".blend", "must be normal, additive, multiply or screen");
                }
            }
        }
        return true;
    }

    // Events are an object that maps a name to a whole number. That number is the default which an
    // event key in an animation carries when it has no "int" of its own.
    bool readEvents(const Value& events) {
        if (!object(events, "events")) {
            return false;
        }
        for (auto item = events.MemberBegin(); item != events.MemberEnd(); ++item) {
            const std::string eventName(item->name.GetString(), item->name.GetStringLength());
            const std::string where = "events." + eventName;
            if (eventName.empty()) {
                return fail("events", "an event needs a name");
            }
            // A JSON object may repeat a key and rapidjson keeps both members, so duplicates have
            // to be caught here. The test comes before the allocation, so nothing is left behind
            // when it fails.
            if (find(_events, eventName)) {
                return fail(where, "is named twice");
            }
            if (!item->value.IsInt()) {
                return fail(where, "must be a whole number");
            }
            auto* event = new skEventData();
            event->name = eventName;
            event->intValue = item->value.GetInt();
            _data->events.push_back(event);
            _events.emplace(eventName, event);
        }
        return true;
    }

    template <class T> static T* find(const std::unordered_map<std::string, T*>& names, const std::string& name) {
        const auto found = names.find(name);
        return found == names.end() ? nullptr : found->second;
    }

    // Gives -1 for an unknown name. Callers must test for that before using the result, since they
    // index the slot list and a skin's attachment lists with it.
    int slotIndex(const std::string& name) const {
        const skSlotData* slot = find(_slots, name);
        return slot ? slot->index : -1;
    }

    // --- skins ------------------------------------------------------------

    bool readSkins(const Value& skins) {
        if (!object(skins, "skins")) {
            return false;
        }
        for (auto item = skins.MemberBegin(); item != skins.MemberEnd(); ++item) {
            const std::string skinName(item->name.GetString(), item->name.GetStringLength());
            const std::string where = "skins." + skinName;
            if (skinName.empty()) {
                return fail("skins", "a skin needs a name");
            }
            if (!_skinNames.insert(skinName).second) {
                return fail(where, "is named twice");
            }
            if (!object(item->value, where)) {
                return false;
            }
            auto* skin = new skSkin();
            skin->name = skinName;
            // Makes one attachment list per slot, empty at first. readAttachment indexes this
            // vector by slot without growing it, so the slots must be complete before any skin is
            // read.
            skin->attachments.resize(_data->slots.size());
            _data->skins.push_back(skin);
            // The skin with this exact name also becomes the data's defaultSkin. It stays in the
            // list of skins like the others, so the two pointers refer to one object.
            if (skinName == "default") {
                _data->defaultSkin = skin;
            }
            for (auto slot = item->value.MemberBegin(); slot != item->value.MemberEnd(); ++slot) {
                const std::string slotName(slot->name.GetString(), slot->name.GetStringLength());
                const std::string slotWhere = where + "." + slotName;
                const int index = slotIndex(slotName);
                if (index < 0) {
                    return fail(slotWhere, "there is no such slot");
                }
                if (!object(slot->value, slotWhere)) {
                    return false;
                }
                for (auto entry = slot->value.MemberBegin(); entry != slot->value.MemberEnd(); ++entry) {
                    const std::string attachmentName(entry->name.GetString(), entry->name.GetStringLength());
                    if (!readAttachment(skin, index, attachmentName, entry->value,
                                        slotWhere + "." + attachmentName)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // Works in three stages: settle the kind and path, have the loader create the object, then
    // fill its fields from the JSON. The loader is told again at the end, through the configure
    // call, once the fields are complete.
    bool readAttachment(skSkin* skin, int slot, const std::string& attachmentName, const Value& item,
                        const std::string& where) {
        if (attachmentName.empty()) {
            return fail(where, "an attachment needs a name");
        }
        // The key joins skin, slot index and name, for example "red", 2 and "hat" on three lines.
        // The same attachment name may therefore appear in another slot or another skin, but not
        // twice in the same slot of one skin.
        if (!_attachmentNames.insert(skin->name + '\n' + std::to_string(slot) + '\n' + attachmentName).second) {
            return fail(where, "is named twice");
        }
        if (!object(item, where)) {
            return false;
        }
        std::string kind = "region";
        if (const Value* type = member(item, "type")) {
            if (!string(*type, where + ".type", &kind)) {
                return false;
            }
        }
        // Without a "path" the attachment's own name is used, so a file needs one only where the
        // two differ.
        std::string path = attachmentName;
        if (const Value* pathValue = member(item, "path")) {
            if (kind == "clipping") {
                return fail(where, "a clipping attachment has no path");
            }
            if (!string(*pathValue, where + ".path", &path)) {
                return false;
            }
        }
        skAttachmentType type;
        if (kind == "region") {
            type = SK_ATTACHMENT_REGION;
        } else if (kind == "mesh") {
            type = SK_ATTACHMENT_MESH;
        } else if (kind == "clipping") {
            type = SK_ATTACHMENT_CLIPPING;
        } else {
            return fail(where + ".type", "must be region, mesh or clipping");
        }
        skAttachment* attachment =
            skAttachmentLoader_createAttachment(_loader, skin, type, attachmentName.c_str(), path.c_str());
        if (!attachment) {
            return fail(where, _loader && !_loader->error.empty() ? _loader->error : "cannot be made");
        }
        // The switch below casts the object down by the requested type, so an object of another
        // kind would be read through the wrong struct. It is disposed here directly because no
        // skin holds it yet.
        if (attachment->type != type) {
            skAttachment_dispose(attachment);
            return fail(where, "the loader made another kind of attachment");
        }
        // From here the skin owns the attachment, and a failure while reading its fields is
        // cleaned up together with the rest of the data. It must not be disposed separately after
        // this line.
        skin->attachments[static_cast<size_t>(slot)].push_back({attachmentName, attachment});
        bool read = false;
        switch (type) {
        case SK_ATTACHMENT_REGION:
            read = readRegion(static_cast<skRegionAttachment*>(attachment), path, item, where);
            break;
        case SK_ATTACHMENT_MESH:
            read = readMesh(static_cast<skMeshAttachment*>(attachment), path, item, where);
            break;
        case SK_ATTACHMENT_CLIPPING:
            read = readClipping(static_cast<skClippingAttachment*>(attachment), item, where);
            break;
        }
        if (!read) {
            return false;
        }
        // Runs only after the fields were read without error, so the loader does not see a
        // half-filled attachment here.
        skAttachmentLoader_configureAttachment(_loader, attachment);
        return true;
    }

    bool readRegion(skRegionAttachment* region, const std::string& path, const Value& item,
                    const std::string& where) {
        if (!onlyKeys(item, where,
                      {"type", "path", "x", "y", "rotation", "scaleX", "scaleY", "width", "height", "color"})) {
            return false;
        }
        region->path = path;
        // Starts from the colour the loader left in the region, so a missing "color" writes the
        // same values back.
        skColor colour{region->r, region->g, region->b, region->a};
        if (!optionalNumber(item, "x", where, _scale, &region->x) ||
            !optionalNumber(item, "y", where, _scale, &region->y) ||
            !optionalNumber(item, "rotation", where, 1.0f, &region->rotation) ||
            !optionalNumber(item, "scaleX", where, 1.0f, &region->scaleX) ||
            !optionalNumber(item, "scaleY", where, 1.0f, &region->scaleY) ||
            !optionalColour(item, where, &colour)) {
            return false;
        }
        const Value* width = member(item, "width");
        const Value* height = member(item, "height");
        if (!width || !height) {
            return fail(where, "a region needs a width and a height");
        }
        if (!number(*width, where + ".width", _scale, &region->width) ||
            !number(*height, where + ".height", _scale, &region->height)) {
            return false;
        }
        // Both sizes are tested after scaling, and zero is allowed. Width and height have no
        // default: a region without them fails above.
        if (region->width < 0.0f || region->height < 0.0f) {
            return fail(where, "a size cannot be negative");
        }
        region->r = colour.r;
        region->g = colour.g;
        region->b = colour.b;
        region->a = colour.a;
        // Called last, so that it works from the final position, rotation, scale and size. A field
        // changed after this call would not be taken into account by it.
        skRegionAttachment_updateOffset(region);
        return true;
    }

    bool readMesh(skMeshAttachment* mesh, const std::string& path, const Value& item, const std::string& where) {
        if (!onlyKeys(item, where, {"type", "path", "color", "vertices", "uvs", "triangles"})) {
            return false;
        }
        mesh->path = path;
        skColor colour{mesh->r, mesh->g, mesh->b, mesh->a};
        if (!optionalColour(item, where, &colour)) {
            return false;
        }
        mesh->r = colour.r;
        mesh->g = colour.g;
        mesh->b = colour.b;
        mesh->a = colour.a;
        const Value* vertices = member(item, "vertices");
        const Value* uvs = member(item, "uvs");
        const Value* triangles = member(item, "triangles");
        if (!vertices || !uvs || !triangles) {
            return fail(where, "a mesh needs vertices, uvs and triangles");
        }
        // Vertices are positions and take the scale; the u, v pairs are texture coordinates and do
        // not. Both lists are checked for even length here and compared with each other below.
        if (!pairs(*vertices, where + ".vertices", _scale, &mesh->vertices) ||
            !pairs(*uvs, where + ".uvs", 1.0f, &mesh->regionUVs)) {
            return false;
        }
        // The list is flat, x then y, so four corners give eight floats and a count of 4.
        const size_t vertexCount = mesh->vertices.size() / 2;
        if (vertexCount < 3 || vertexCount > static_cast<size_t>(kMaxMeshVertices)) {
            return fail(where, "a mesh has from 3 to 65535 vertices");
        }
        if (mesh->regionUVs.size() != mesh->vertices.size()) {
            return fail(where, "a mesh needs one u, v pair per vertex");
        }
        if (!triangles->IsArray() || triangles->Empty() || triangles->Size() % 3 != 0) {
            return fail(where + ".triangles", "must be a list of vertex indices, three per triangle");
        }
        mesh->triangles.resize(triangles->Size());
        for (unsigned i = 0; i < triangles->Size(); ++i) {
            const Value& index = (*triangles)[i];
            // Checked before the narrowing cast below, which would otherwise wrap a large number
            // into a wrong but plausible index. In a mesh of 4 vertices, the indices 0 to 3 pass
            // and 4 is refused.
            if (!index.IsInt() || index.GetInt() < 0 || static_cast<size_t>(index.GetInt()) >= vertexCount) {
                return fail(where + ".triangles", "an index is not a vertex of the mesh");
            }
            mesh->triangles[i] = static_cast<unsigned short>(index.GetInt());
        }
        // Counts floats, not vertices: a mesh of 4 vertices stores 8.
        mesh->worldVerticesLength = static_cast<int>(mesh->vertices.size());
        skMeshAttachment_updateUVs(mesh);
        return true;
    }

    // True when the polygon (x, y pairs) is convex, winds once and has an area.
    static bool convex(const std::vector<float>& points) {
        // Walks the corners and looks at the turn from each edge to the next. All turns that are
        // not straight must go the same way, and together they must make one full circle. The
        // square (0,0), (1,0), (1,1), (0,1) turns a quarter four times and passes. A five-pointed
        // star drawn in one stroke also turns one way only, but by 144 degrees five times, which
        // is two circles, so the sum rejects it.
        const size_t count = points.size() / 2;
        int sign = 0;
        double turning = 0.0;
        for (size_t i = 0; i < count; ++i) {
            const size_t j = (i + 1) % count;
            const size_t k = (i + 2) % count;
            const double ax = points[j * 2] - points[i * 2];
            const double ay = points[j * 2 + 1] - points[i * 2 + 1];
            const double bx = points[k * 2] - points[j * 2];
            const double by = points[k * 2 + 1] - points[j * 2 + 1];
            const double cross = ax * by - ay * bx;
            // A zero cross product means the edges are in line or one has no length. It sets no
            // direction, so extra points along a straight side are accepted. If no corner turns at
            // all, sign stays 0 and the polygon fails for having no area.
            if (cross != 0.0) {
                const int turn = cross > 0.0 ? 1 : -1;
                if (sign != 0 && turn != sign) {
                    return false;
                }
                sign = turn;
            }
            turning += std::atan2(cross, ax * bx + ay * by);
        }
        // The sum is negative for clockwise polygons, so its absolute value is compared and either
        // winding is accepted. The tolerance absorbs rounding in the coordinates and in atan2.
        return sign != 0 && std::fabs(std::fabs(turning) - kTwoPi) < 1e-3;
    }

    bool readClipping(skClippingAttachment* clip, const Value& item, const std::string& where) {
        if (!onlyKeys(item, where, {"type", "vertices", "end"})) {
            return false;
        }
        const Value* vertices = member(item, "vertices");
        if (!vertices) {
            return fail(where, "a clipping attachment needs vertices");
        }
        if (!pairs(*vertices, where + ".vertices", _scale, &clip->vertices)) {
            return false;
        }
        // Six floats are three corners, the fewest that can enclose an area. This comes before the
        // convex test, whose work grows with the number of corners.
        if (clip->vertices.size() < 6 || clip->vertices.size() / 2 > static_cast<size_t>(kMaxClipCorners)) {
            return fail(where, "a clipping polygon has from 3 to 1,024 corners");
        }
        if (!convex(clip->vertices)) {
            return fail(where, "a clipping polygon must be convex");
        }
        clip->worldVerticesLength = static_cast<int>(clip->vertices.size());
        // Without "end" the endSlot stays as the loader made it. With it, the name must belong to
        // a slot that was read, and the pointer is to the slot object held by _data.
        if (const Value* end = member(item, "end")) {
            std::string endName;
            if (!string(*end, where + ".end", &endName)) {
                return false;
            }
            const int endIndex = slotIndex(endName);
            if (endIndex < 0) {
                return fail(where + ".end", "there is no slot \"" + endName + "\"");
            }
            clip->endSlot = _data->slots[static_cast<size_t>(endIndex)];
        }
        return true;
    }

    // --- animations -------------------------------------------------------

    bool readAnimations(const Value& animations) {
        if (!object(animations, "animations")) {
            return false;
        }
        for (auto item = animations.MemberBegin(); item != animations.MemberEnd(); ++item) {
            const std::string animationName(item->name.GetString(), item->name.GetStringLength());
            const std::string where = "animations." + animationName;
            if (animationName.empty()) {
                return fail("animations", "an animation needs a name");
            }
            if (!_animationNames.insert(animationName).second) {
                return fail(where, "is named twice");
            }
            auto* animation = new skAnimation();
            animation->name = animationName;
            _data->animations.push_back(animation);
            if (!object(item->value, where) || !onlyKeys(item->value, where, {"bones", "slots", "events"}) ||
                !readAnimation(animation, item->value, where)) {
                return false;
            }
            // The duration grows to the latest last key: a rotation ending at 1.5 and an event at
            // 2 give 2. Taking back() relies on every stored timeline having a key, which holds
            // because readTimeline refuses an empty list and readEventTimeline stores nothing for
            // one. Keys are in time order, so the last is the latest.
            for (const skTimeline& timeline : animation->timelines) {
                if (timeline.times.back() > animation->duration) {
                    animation->duration = timeline.times.back();
                }
            }
        }
        return true;
    }

    bool readAnimation(skAnimation* animation, const Value& item, const std::string& where) {
        if (const Value* bones = member(item, "bones")) {
            if (!object(*bones, where + ".bones")) {
                return false;
            }
            for (auto bone = bones->MemberBegin(); bone != bones->MemberEnd(); ++bone) {
                const std::string boneName(bone->name.GetString(), bone->name.GetStringLength());
                const std::string boneWhere = where + ".bones." + boneName;
                const skBoneData* boneData = find(_bones, boneName);
                if (!boneData) {
                    return fail(boneWhere, "there is no such bone");
                }
                if (!object(bone->value, boneWhere) ||
                    !onlyKeys(bone->value, boneWhere, {"rotate", "translate", "scale"})) {
                    return false;
                }
                // A bone may have any of the three timelines, as readTimeline accepts a missing
                // key. Translation is a distance and is scaled, while scale factors are read with
                // 1. The rotation is given the scale too, but readKeyValue reads angles with 1.
                if (!readTimeline(animation, bone->value, "rotate", SK_TIMELINE_ROTATE, boneData->index, 1,
                                  _scale, boneWhere) ||
                    !readTimeline(animation, bone->value, "translate", SK_TIMELINE_TRANSLATE, boneData->index, 2,
                                  _scale, boneWhere) ||
                    !readTimeline(animation, bone->value, "scale", SK_TIMELINE_SCALE, boneData->index, 2, 1.0f,
                                  boneWhere)) {
                    return false;
                }
            }
        }
        if (const Value* slots = member(item, "slots")) {
            if (!object(*slots, where + ".slots")) {
                return false;
            }
            for (auto slot = slots->MemberBegin(); slot != slots->MemberEnd(); ++slot) {
                const std::string slotName(slot->name.GetString(), slot->name.GetStringLength());
                const std::string slotWhere = where + ".slots." + slotName;
                const int index = slotIndex(slotName);
                if (index < 0) {
                    return fail(slotWhere, "there is no such slot");
                }
                if (!object(slot->value, slotWhere) ||
                    !onlyKeys(slot->value, slotWhere, {"attachment", "color", "dark"})) {
                    return false;
                }
                // Refused here, before any key is read, since the slot's flag shows whether there
                // is a dark colour to animate.
                if (member(slot->value, "dark") && !_data->slots[static_cast<size_t>(index)]->hasDarkColor) {
                    return fail(slotWhere, "a dark-colour timeline needs a slot with a dark colour");
                }
                if (!readTimeline(animation, slot->value, "attachment", SK_TIMELINE_ATTACHMENT, index, 0, 1.0f,
                                  slotWhere) ||
                    !readTimeline(animation, slot->value, "color", SK_TIMELINE_COLOR, index, 4, 1.0f, slotWhere) ||
                    !readTimeline(animation, slot->value, "dark", SK_TIMELINE_DARK, index, 3, 1.0f, slotWhere)) {
                    return false;
                }
            }
        }
        if (const Value* events = member(item, "events")) {
            return readEventTimeline(animation, *events, where + ".events");
        }
        return true;
    }

    bool keyTime(const Value& key, const std::string& where, const skTimeline& timeline, float* time) {
        const Value* value = member(key, "time");
        if (!value) {
            return fail(where, "a key needs a time");
        }
        if (!number(*value, where + ".time", 1.0f, time)) {
            return false;
        }
        if (*time < 0.0f) {
            return fail(where + ".time", "cannot be negative");
        }
        // Equal times are allowed, so 0, 0.5, 0.5, 1 passes while 0.5, 0.4 fails. The comparison
        // uses the keys already stored, so the caller must push each time before it reads the next
        // key.
        if (!timeline.times.empty() && *time < timeline.times.back()) {
            return fail(where + ".time", "keys must come in time order");
        }
        return true;
    }

    // Keys of one timeline: `width` numbers each (0: attachment names).
    bool readTimeline(skAnimation* animation, const Value& owner, const char* key, skTimelineType type, int target,
                      int width, float scale, const std::string& ownerWhere) {
        const Value* keys = member(owner, key);
        if (!keys) {
            return true;
        }
        const std::string where = ownerWhere + "." + key;
        if (!array(*keys, where)) {
            return false;
        }
        if (keys->Empty()) {
            return fail(where, "a timeline needs at least one key");
        }
        // Built as a local and moved into the animation only when every key has passed, so the
        // animation does not hold a timeline with some lists longer than others.
        skTimeline timeline;
        timeline.type = type;
        timeline.target = target;
        for (unsigned i = 0; i < keys->Size(); ++i) {
            const std::string keyWhere = where + "[" + std::to_string(i) + "]";
            const Value& item = (*keys)[i];
            float time = 0.0f;
            if (!object(item, keyWhere) || !onlyKeys(item, keyWhere, {"time", "value", "curve"}) ||
                !keyTime(item, keyWhere, timeline, &time)) {
                return false;
            }
            const Value* value = member(item, "value");
            if (!value) {
                return fail(keyWhere, "a key needs a value");
            }
            // Attachment keys are stepped whatever the file says, since there is nothing between
            // two names. An explicit "linear" on such a key is accepted but does not clear the
            // flag.
            bool stepped = type == SK_TIMELINE_ATTACHMENT;
            if (const Value* curve = member(item, "curve")) {
                std::string curveName;
                if (!string(*curve, keyWhere + ".curve", &curveName)) {
                    return false;
                }
                if (curveName == "step") {
                    stepped = true;
                } else if (curveName != "linear") {
                    return fail(keyWhere + ".curve", "must be linear or step");
                }
            }
            if (!readKeyValue(&timeline, *value, width, scale, keyWhere + ".value")) {
                return false;
            }
            // The lists run in parallel, with one time and one stepped entry per key. Values are
            // flat with a fixed count per key, so in a colour timeline the values of key 2 start
            // at position 8.
            timeline.times.push_back(time);
            timeline.stepped.push_back(stepped ? 1 : 0);
        }
        animation->timelines.push_back(std::move(timeline));
        return true;
    }

    bool readKeyValue(skTimeline* timeline, const Value& value, int width, float scale, const std::string& where) {
        switch (timeline->type) {
        case SK_TIMELINE_ATTACHMENT:
            // A null value is a key without an attachment. It still adds an empty entry to names,
            // so that names, hasName and times keep the same length; hasName is what tells the two
            // cases apart.
            if (value.IsNull()) {
                timeline->names.emplace_back();
                timeline->hasName.push_back(0);
                return true;
            }
            timeline->names.emplace_back();
            timeline->hasName.push_back(1);
            return string(value, where, &timeline->names.back());
        case SK_TIMELINE_ROTATE: {
            float angle = 0.0f;
            if (!number(value, where, 1.0f, &angle)) {
                return false;
            }
            timeline->values.push_back(angle);
            return true;
        }
        case SK_TIMELINE_COLOR:
        case SK_TIMELINE_DARK: {
            // Four floats cover both kinds: width is 4 for a colour and 3 for a dark colour. A
            // wider timeline would need a larger array.
            float channels[4];
            if (!colour(value, where, width, channels)) {
                return false;
            }
            timeline->values.insert(timeline->values.end(), channels, channels + width);
            return true;
        }
        default: {
            std::vector<float> xy;
            if (!pairs(value, where, scale, &xy)) {
                return false;
            }
            // pairs() accepts any even count, so an empty list or two pairs would get this far.
            // Exactly two numbers are needed to keep the values aligned with the times.
            if (xy.size() != 2) {
                return fail(where, "must be one x, y pair");
            }
            timeline->values.insert(timeline->values.end(), xy.begin(), xy.end());
            return true;
        }
        }
    }

    // Event keys carry an event and a number instead of a value and a curve, so they do not go
    // through readTimeline. An empty list is accepted here and adds no timeline.
    bool readEventTimeline(skAnimation* animation, const Value& keys, const std::string& where) {
        if (!array(keys, where)) {
            return false;
        }
        if (keys.Empty()) {
            return true;
        }
        skTimeline timeline;
        timeline.type = SK_TIMELINE_EVENT;
        for (unsigned i = 0; i < keys.Size(); ++i) {
            const std::string keyWhere = where + "[" + std::to_string(i) + "]";
            const Value& item = keys[i];
            float time = 0.0f;
            if (!object(item, keyWhere) || !onlyKeys(item, keyWhere, {"time", "event", "int"}) ||
                !keyTime(item, keyWhere, timeline, &time)) {
                return false;
            }
            const Value* eventName = member(item, "event");
            std::string text;
            if (!eventName) {
                return fail(keyWhere, "an event key names its event");
            }
            if (!string(*eventName, keyWhere + ".event", &text)) {
                return false;
            }
            skEventData* event = find(_events, text);
            if (!event) {
                return fail(keyWhere, "there is no event \"" + text + "\"");
            }
            // The event's own number is the default and "int" on the key replaces it. For an event
            // declared with 7, a key without "int" stores 7 and a key with 3 stores 3.
            int intValue = event->intValue;
            if (const Value* own = member(item, "int")) {
                if (!own->IsInt()) {
                    return fail(keyWhere + ".int", "must be a whole number");
                }
                intValue = own->GetInt();
            }
            timeline.times.push_back(time);
            timeline.stepped.push_back(1);
            timeline.events.push_back(event);
            timeline.eventInts.push_back(intValue);
        }
        animation->timelines.push_back(std::move(timeline));
        return true;
    }

    // Borrowed from the caller; this class does not dispose it.
    skAttachmentLoader* _loader;
    float _scale;
    skSkeletonData* _data = nullptr;
    std::string _error;
    // Names read so far.
    std::unordered_map<std::string, skBoneData*> _bones;
    // The pointers in these maps belong to _data, so the maps must not be used once it is
    // disposed.
    std::unordered_map<std::string, skSlotData*> _slots;
    std::unordered_map<std::string, skEventData*> _events;
    std::unordered_set<std::string> _skinNames;
    std::unordered_set<std::string> _animationNames;
    // Skin, slot and name of every attachment.
    std::unordered_set<std::string> _attachmentNames;
};

} // namespace

skSkeletonJson* skSkeletonJson_create(skAttachmentLoader* attachmentLoader) {
    auto* json = new skSkeletonJson();
    // The pointer is kept as given. Null is accepted here and reported only when something is
    // read.
    json->attachmentLoader = attachmentLoader;
    return json;
}

void skSkeletonJson_dispose(skSkeletonJson* json) {
    delete json;
}

skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* json, const char* text, size_t length) {
    if (!json) {
        return nullptr;
    }
    // Cleared first, so that after a successful read the text is empty and does not show the
    // reason of an earlier failure.
    json->error.clear();
    if (!json->attachmentLoader) {
        json->error = "no attachment loader";
        return nullptr;
    }
    if (!text || length == 0) {
        json->error = "the file is empty";
        return nullptr;
    }
    // An infinite or NaN scale would make the scaled numbers fail one by one with "is out of
    // range", blaming the file for the caller's mistake.
    if (!std::isfinite(json->scale)) {
        json->error = "the scale is not a number";
        return nullptr;
    }
    Reader reader(json->attachmentLoader, json->scale);
    skSkeletonData* data = reader.read(text, length);
    if (!data) {
        // Copied out now because the reader and its message end with this function.
        json->error = reader.error();
    }
    return data;
}

skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* json, const char* path) {
    if (!json) {
        return nullptr;
    }
    size_t length = 0;
    // A null path skips the read and ends in the same error as a file that cannot be read. The
    // size limit is handed to sk_readFile, so it applies before any parsing.
    char* text = path ? sk_readFile(path, kSkSkeletonJsonMaxFileSize, &length) : nullptr;
    if (!text) {
        json->error = std::string("cannot read the file ") + (path ? path : "(none)");
        return nullptr;
    }
    skSkeletonData* data = skSkeletonJson_readSkeletonData(json, text, length);
    // The buffer can go as soon as the read returns, whether it succeeded or not, since the data
    // keeps no pointer into the text.
    std::free(text);
    return data;
}
