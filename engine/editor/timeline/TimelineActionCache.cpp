/*
 * Builds timeline actions from scene-file bytes or JSON text and keeps them by file name. The
 * create calls clone what the load calls return; a load call looks in the map first and parses and
 * stores only on a miss. The binary path verifies the buffer, then reads clips and tracks, where a
 * track's property name picks the one reader used for its key frames. The JSON path checks
 * nesting, syntax and member types before it builds anything. Both forms share one map, so a name
 * loaded from either form answers for both.
 */
#include "engine/editor/timeline/TimelineActionCache.h"

#include "editor-schemas/EditorScene_generated.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/platform/FileUtils.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace editor {
namespace timeline {

namespace flat = editor::flat;

namespace {

// Log lines name what was skipped; the file's own name is not known here.
void skipped(const char* what, const char* why) {
    engine::log("timeline: %s skipped: %s", what, why);
}

// A template because the record types share accessor names, not a base class. Without an easing
// table the frame keeps the tween type it was created with.
template <class Record> void readEasing(Frame* frame, const Record* record) {
    const flat::EasingRecord* easing = record->easingData();
    if (!easing) {
        return;
    }
    frame->setTweenType(easing->type());
    if (const auto* points = easing->points()) {
        // Points are flattened to x, y pairs in file order: (0.1, 0.2), (0.3, 0.4) become 0.1,
        // 0.2, 0.3, 0.4.
        std::vector<float> params;
        params.reserve(points->size() * 2);
        for (const flat::FlatPosition* point : *points) {
            params.push_back(point->x());
            params.push_back(point->y());
        }
        frame->setEasingParams(params);
    }
}

// The frame index has to be set before the frame joins a track, since addFrame sorts by it.
template <class Record> void readCommon(Frame* frame, const Record* record) {
    frame->setFrameIndex(unsigned(record->frameIndex()));
    frame->setTween(record->tween());
}

// Like the readers after it, takes the value table of its own kind from the key record. Null means
// that table is missing or the frame could not be created; readTimeline then logs the key frame
// and leaves it out.
Frame* readVisible(const flat::KeyFrameRecord* key) {
    const flat::BoolFrameRecord* record = key->boolFrame();
    if (!record) return nullptr;
    VisibleFrame* frame = VisibleFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    frame->setVisible(record->value());
    readEasing(frame, record);
    return frame;
}

Frame* readPosition(const flat::KeyFrameRecord* key) {
    const flat::PointFrameRecord* record = key->pointFrame();
    // The position inside the table is optional too, so both levels are tested before x and y are
    // read.
    if (!record || !record->position()) return nullptr;
    PositionFrame* frame = PositionFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    frame->setPosition(engine::Vec2(record->position()->x(), record->position()->y()));
    readEasing(frame, record);
    return frame;
}

// Scale, rotation and anchor point share the one pair table.
template <class Kind, class Set> Frame* readPair(const flat::KeyFrameRecord* key, Set set) {
    // Kind is the key-frame class to create and set stores the two numbers in it. The table is
    // called scale whatever the pair means for the track.
    const flat::ScaleFrameRecord* record = key->scaleFrame();
    if (!record || !record->scale()) return nullptr;
    Kind* frame = Kind::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    set(frame, record->scale()->x(), record->scale()->y());
    readEasing(frame, record);
    return frame;
}

Frame* readColor(const flat::KeyFrameRecord* key) {
    const flat::ColorFrameRecord* record = key->colorFrame();
    if (!record || !record->color()) return nullptr;
    ColorFrame* frame = ColorFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    const flat::FlatColor* color = record->color();
    frame->setColor(engine::Color3B(color->r(), color->g(), color->b()));
    readEasing(frame, record);
    return frame;
}

Frame* readEvent(const flat::KeyFrameRecord* key) {
    const flat::EventFrameRecord* record = key->eventFrame();
    if (!record || !record->value()) return nullptr;
    EventFrame* frame = EventFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    // An empty event name is not passed on, but the key frame is still returned and keeps its
    // place in the track.
    if (record->value()->size() != 0) {
        frame->setEvent(record->value()->str());
    }
    readEasing(frame, record);
    return frame;
}

// The texture a key frame shows: the full path of a file inside the
// resource folders, or the name of a frame of a sprite sheet whose property
// list exists; empty otherwise.
std::string textureNameOf(const flat::FileData* file) {
    const std::string path = text(file->path());
    engine::FileUtils* files = engine::FileUtils::getInstance();
    switch (file->resourceType()) {
    case 0:
        // An empty path gives no texture silently, while one that leaves the resource folders is
        // logged. The check runs before the file system is asked about the path.
        if (path.empty() || engine::FileUtils::leavesResourceRoot(path)) {
            if (!path.empty()) {
                engine::log("timeline: texture \"%s\" leaves the resource folders; not used", path.c_str());
            }
            return "";
        }
        return files->isFileExist(path) ? files->fullPathForFilename(path) : "";
    // Here path is the name of a sprite frame, not a file. Only the property list is looked up on
    // disk; whether it contains that frame is not tested.
    case 1: {
        const std::string plist = text(file->plistFile());
        if (engine::FileUtils::leavesResourceRoot(path) || engine::FileUtils::leavesResourceRoot(plist)) {
            engine::log("timeline: sprite frame \"%s\" of \"%s\" leaves the resource folders; not used",
                        path.c_str(), plist.c_str());
            return "";
        }
        return !plist.empty() && files->isFileExist(plist) ? path : "";
    }
    default:
        return "";
    }
}

Frame* readTexture(const flat::KeyFrameRecord* key) {
    const flat::TextureFrameRecord* record = key->textureFrame();
    if (!record) return nullptr;
    const flat::FileData* file = record->textureFile();
    // A missing path drops the key frame, and so does a missing property list for a sprite frame.
    // A file that merely does not exist does not: the key frame stays, with an empty texture name.
    if (!file || !file->path() || (file->resourceType() == 1 && !file->plistFile())) return nullptr;
    TextureFrame* frame = TextureFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    frame->setTextureName(textureNameOf(file));
    readEasing(frame, record);
    return frame;
}

Frame* readAlpha(const flat::KeyFrameRecord* key) {
    const flat::IntFrameRecord* record = key->intFrame();
    if (!record) return nullptr;
    AlphaFrame* frame = AlphaFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    // Only the low eight bits count: 255 stays 255, 300 becomes 44.
    frame->setAlpha(uint8_t(record->value() & 0xff));
    // Alpha always interpolates linearly: its easing is not read.
    return frame;
}

Frame* readZOrder(const flat::KeyFrameRecord* key) {
    const flat::IntFrameRecord* record = key->intFrame();
    if (!record) return nullptr;
    ZOrderFrame* frame = ZOrderFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    frame->setZOrder(record->value());
    readEasing(frame, record);
    return frame;
}

Frame* readInnerAction(const flat::KeyFrameRecord* key) {
    const flat::InnerActionFrameRecord* record = key->innerActionFrame();
    if (!record || !record->currentAnimationName()) return nullptr;
    InnerActionFrame* frame = InnerActionFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    frame->setInnerActionType(record->innerActionType());
    frame->setSingleFrameIndex(record->singleFrameIndex());
    // The record identifies the animation by name, so the frame is switched to entering by name
    // along with it.
    frame->setEnterWithName(true);
    frame->setAnimationName(record->currentAnimationName()->str());
    readEasing(frame, record);
    return frame;
}

Frame* readBlend(const flat::KeyFrameRecord* key) {
    const flat::BlendFrameRecord* record = key->blendFrame();
    if (!record) return nullptr;
    BlendFuncFrame* frame = BlendFuncFrame::create();
    if (!frame) return nullptr;
    readCommon(frame, record);
    // Without a blend table the key frame is still made and keeps the blend function it was
    // created with. No easing is read for this kind.
    if (const flat::FlatBlendFunc* blend = record->blendFunc()) {
        frame->setBlendFunc(engine::BlendFunc{uint32_t(blend->src()), uint32_t(blend->dst())});
    }
    return frame;
}

using FrameReader = Frame* (*)(const flat::KeyFrameRecord*);

// Ties a property name from the file to the function that reads that property's key frames.
struct PropertyReader {
    const char* property;
    FrameReader read;
};

// In the order the properties are tried. Kept word for word: the editor
// stores these names.
const PropertyReader kReaders[] = {
    {"VisibleForFrame", &readVisible},
    {"Position", &readPosition},
    {"Scale",
     [](const flat::KeyFrameRecord* key) {
         // readPair does the shared work, so only the two setters differ between the pair kinds.
         return readPair<ScaleFrame>(key, [](ScaleFrame* f, float x, float y) {
             f->setScaleX(x);
             f->setScaleY(y);
         });
     }},
    {"RotationSkew",
     [](const flat::KeyFrameRecord* key) {
         return readPair<RotationSkewFrame>(key, [](RotationSkewFrame* f, float x, float y) {
             f->setSkewX(x);
             f->setSkewY(y);
         });
     }},
    {"CColor", &readColor},
    {"FrameEvent", &readEvent},
    {"FileData", &readTexture},
    {"Alpha", &readAlpha},
    {"AnchorPoint",
     [](const flat::KeyFrameRecord* key) {
         return readPair<AnchorPointFrame>(
             key, [](AnchorPointFrame* f, float x, float y) { f->setAnchorPoint(engine::Vec2(x, y)); });
     }},
    {"ZOrder", &readZOrder},
    {"ActionValue", &readInnerAction},
    {"BlendFunc", &readBlend},
};

// Null, and so no track in the action, when the property is empty or the key-frame list is
// missing; only the missing list is logged. An unknown property still gives a track with its tag.
Timeline* readTimeline(const flat::TimelineRecord* record) {
    const std::string property = text(record->property());
    if (property.empty()) {
        return nullptr;
    }
    if (!record->frames()) {
        skipped("a track", "it has no key-frame list");
        return nullptr;
    }
    Timeline* track = Timeline::create();
    if (!track) {
        return nullptr;
    }
    track->setActionTag(record->actionTag());
    FrameReader read = nullptr;
    // The reader is chosen once per track, so all its key frames are read as the same kind.
    for (const PropertyReader& reader : kReaders) {
        if (property == reader.property) {
            read = reader.read;
            break;
        }
    }
    if (!read) {
        // Another property: the track stays without key frames.
        return track;
    }
    for (const flat::KeyFrameRecord* key : *record->frames()) {
        // An unreadable key frame costs only itself; the rest of the track is still loaded.
        Frame* frame = key ? read(key) : nullptr;
        if (!frame) {
            engine::log("timeline: a \"%s\" key frame skipped: its value is missing", property.c_str());
            continue;
        }
        // The reader has already set the frame index, so key frames stored out of order in the
        // file are sorted here.
        track->addFrame(frame);
    }
    return track;
}

} // namespace

// Built at the first call and never deleted, so the cached actions keep their references until the
// process ends.
TimelineActionCache* TimelineActionCache::getInstance() {
    static TimelineActionCache* instance = new TimelineActionCache();
    return instance;
}

ActionTimeline* TimelineActionCache::readAction(const uint8_t* bytes, size_t size) {
    // A FlatBuffer starts with a four-byte offset to its root table; anything shorter cannot hold
    // even that.
    if (!bytes || size < 4) {
        skipped("an action", "the file is too short");
        return nullptr;
    }
    // Must come before GetSceneRoot, which does no bounds checks: the accessors used from there on
    // follow offsets straight from the file. The two limits bound how deep and how many tables the
    // verifier visits.
    flatbuffers::Verifier verifier(bytes, size, kMaxTableDepth, kMaxTables);
    if (!flat::VerifySceneRootBuffer(verifier)) {
        skipped("an action", "the file's tables do not verify");
        return nullptr;
    }
    const flat::SceneRoot* root = flat::GetSceneRoot(bytes);
    const flat::TimelineActionRecord* record = root->action();
    if (!record) {
        skipped("an action", "the file holds none");
        return nullptr;
    }
    ActionTimeline* action = ActionTimeline::create();
    if (!action) {
        return nullptr;
    }
    action->setDuration(record->duration());
    action->setTimeSpeed(record->speed());
    if (const auto* clips = root->animationList()) {
        for (const flat::AnimationClipRecord* clip : *clips) {
            // A clip without a name is left out alone; the others are still added.
            if (!clip->name()) {
                skipped("an animation clip", "it has no name");
                continue;
            }
            action->addAnimationClip(AnimationClip(clip->name()->str(), clip->startIndex(), clip->endIndex()));
        }
    } else {
        // Not fatal: the action goes on to its tracks without clips.
        skipped("the animation clips", "the file has no clip list");
    }
    if (!record->timelines()) {
        skipped("the tracks", "the action has no track list");
        // The action is still returned, with its duration, speed and clips but no tracks.
        return action;
    }
    // Ordered by property, file order kept among equals.
    std::vector<std::pair<std::string, Timeline*>> tracks;
    for (const flat::TimelineRecord* timeline : *record->timelines()) {
        // Null tracks are dropped here, so the sort and addTimeline see only real ones.
        if (Timeline* track = readTimeline(timeline)) {
            tracks.emplace_back(text(timeline->property()), track);
        }
    }
    // Tracks read as Scale (tag 1), Position (tag 2), Scale (tag 3) are added as Position 2, Scale
    // 1, Scale 3. A plain sort could swap the two Scale tracks.
    std::stable_sort(tracks.begin(), tracks.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : tracks) {
        action->addTimeline(entry.second);
    }
    return action;
}

ActionTimeline* TimelineActionCache::createActionWithFlatBuffersFile(const engine::Data& data,
                                                                     const std::string& fileName) {
    ActionTimeline* action = loadActionWithData(data, fileName);
    // The cached action stays behind as the pattern, so playing one clone does not move another.
    return action ? action->clone() : nullptr;
}

ActionTimeline* TimelineActionCache::loadActionWithData(const engine::Data& data, const std::string& fileName) {
    auto found = _actions.find(fileName);
    // A hit ignores data altogether: changed bytes under the same name are not read until
    // removeAction has dropped the old action.
    if (found != _actions.end()) {
        return found->second;
    }
    // Null data is passed on with size 0, which readAction turns away as too short.
    ActionTimeline* action = readAction(data.getBytes(), size_t(data.isNull() ? 0 : data.getSize()));
    // A failed read is not cached, so the next call with this name tries again.
    if (action) {
        store(fileName, action);
    }
    return action;
}

// Goes through the load call, so only the first use of a name pays for parsing; later ones just
// clone.
ActionTimeline* TimelineActionCache::createAction(const std::string& fileName, const std::string& content) {
    ActionTimeline* action = loadActionWithContent(fileName, content);
    return action ? action->clone() : nullptr;
}

ActionTimeline* TimelineActionCache::loadActionWithContent(const std::string& fileName, const std::string& content) {
    auto found = _actions.find(fileName);
    // As with scene files, a cached name wins and content is not looked at.
    if (found != _actions.end()) {
        return found->second;
    }
    ActionTimeline* action = readJsonAction(fileName, content);
    if (action) {
        store(fileName, action);
    }
    return action;
}

namespace {

// IsInt accepts only whole numbers that fit a signed 32-bit int, so 1.5 and 3000000000 fail. That
// is also what GetInt later requires.
bool isIntOrAbsent(const rapidjson::Value& object, const char* key) {
    auto member = object.FindMember(key);
    return member == object.MemberEnd() || member->value.IsInt();
}

// The type test is passed as a member-function pointer, so one helper covers numbers, strings,
// arrays and booleans. Absence passes because the reading code has a fallback or a branch for it.
bool isTypeOrAbsent(const rapidjson::Value& object, const char* key, bool (rapidjson::Value::*test)() const) {
    auto member = object.FindMember(key);
    return member == object.MemberEnd() || (member->value.*test)();
}

// Whether every member the action reads has its type: checked before
// anything is built, so damaged text gives no action at all.
bool wellTyped(const rapidjson::Value& action) {
    // IsObject has to be tested first, since RapidJSON's FindMember may only be called on an
    // object. The || chain stops there for any other value.
    if (!action.IsObject() || !isIntOrAbsent(action, "duration") ||
        !isTypeOrAbsent(action, "speed", &rapidjson::Value::IsNumber) ||
        !isTypeOrAbsent(action, "timelines", &rapidjson::Value::IsArray)) {
        return false;
    }
    auto timelines = action.FindMember("timelines");
    if (timelines == action.MemberEnd()) {
        return true;
    }
    for (const rapidjson::Value& timeline : timelines->value.GetArray()) {
        if (!timeline.IsObject() || !isTypeOrAbsent(timeline, "frameType", &rapidjson::Value::IsString) ||
            !isIntOrAbsent(timeline, "actionTag") ||
            !isTypeOrAbsent(timeline, "frames", &rapidjson::Value::IsArray)) {
            return false;
        }
        auto frames = timeline.FindMember("frames");
        if (frames == timeline.MemberEnd()) {
            continue;
        }
        for (const rapidjson::Value& frame : frames->value.GetArray()) {
            // Covers only the members read in loadTimelineFromJson. Whatever else a key frame
            // holds, its creator has to check for itself.
            if (!frame.IsObject() || !isIntOrAbsent(frame, "frameIndex") ||
                !isTypeOrAbsent(frame, "tween", &rapidjson::Value::IsBool)) {
                return false;
            }
        }
    }
    return true;
}

// get runs only on a member that is present, and wellTyped has already confirmed its type, so the
// typed getters do not assert. A JSON null counts as present and has failed that check before.
template <class T, class Get> T memberOr(const rapidjson::Value& object, const char* key, T fallback, Get get) {
    auto member = object.FindMember(key);
    return member == object.MemberEnd() ? fallback : get(member->value);
}

} // namespace

ActionTimeline* TimelineActionCache::readJsonAction(const std::string& fileName, const std::string& content) {
    // RapidJSON's parse recurses once a level.
    if (!engine::jsonNestingAllowed("timeline", fileName, content.data(), content.size())) {
        return nullptr;
    }
    rapidjson::Document document;
    document.Parse(content.c_str(), content.size());
    // Text such as [1, 2] parses without error but is no object, and FindMember below needs one.
    if (document.HasParseError() || !document.IsObject()) {
        skipped("a JSON action", "the text is no JSON object");
        return nullptr;
    }
    auto found = document.FindMember("action");
    if (found == document.MemberEnd()) {
        skipped("a JSON action", "the document has no \"action\"");
        return nullptr;
    }
    const rapidjson::Value& value = found->value;
    if (!wellTyped(value)) {
        skipped("a JSON action", "a member has the wrong type");
        return nullptr;
    }
    ActionTimeline* action = ActionTimeline::create();
    if (!action) {
        return nullptr;
    }
    // Absent members take their fallbacks: {"action": {}} gives duration 0, speed 1.0 and no
    // tracks.
    action->setDuration(memberOr(value, "duration", 0, [](const rapidjson::Value& v) { return v.GetInt(); }));
    action->setTimeSpeed(
        memberOr(value, "speed", 1.0f, [](const rapidjson::Value& v) { return float(v.GetDouble()); }));
    auto timelines = value.FindMember("timelines");
    if (timelines != value.MemberEnd()) {
        for (const rapidjson::Value& element : timelines->value.GetArray()) {
            // A track whose frame type is absent or has no creator comes back null and is passed
            // over without a log line.
            if (Timeline* track = loadTimelineFromJson(element)) {
                action->addTimeline(track);
            }
        }
    }
    return action;
}

// Expects a value that wellTyped has accepted: GetString and GetArray are called here without a
// type test.
Timeline* TimelineActionCache::loadTimelineFromJson(const rapidjson::Value& value) {
    auto type = value.FindMember("frameType");
    if (type == value.MemberEnd()) {
        return nullptr;
    }
    auto creator = _frameCreators.find(type->value.GetString());
    if (creator == _frameCreators.end()) {
        return nullptr;
    }
    Timeline* track = Timeline::create();
    if (!track) {
        return nullptr;
    }
    track->setActionTag(memberOr(value, "actionTag", 0, [](const rapidjson::Value& v) { return v.GetInt(); }));
    auto frames = value.FindMember("frames");
    // A track without a key-frame list is kept, unlike in the scene-file form, where it is
    // dropped.
    if (frames == value.MemberEnd()) {
        return track;
    }
    for (const rapidjson::Value& element : frames->value.GetArray()) {
        // The creator fills in only what is special to its kind; frame index and tween are set
        // here for every kind.
        Frame* frame = creator->second(element);
        if (!frame) {
            continue;
        }
        frame->setFrameIndex(
            unsigned(memberOr(element, "frameIndex", 0, [](const rapidjson::Value& v) { return v.GetInt(); })));
        frame->setTween(memberOr(element, "tween", false, [](const rapidjson::Value& v) { return v.GetBool(); }));
        // Comes after setFrameIndex, because the index decides the position in the track.
        track->addFrame(frame);
    }
    return track;
}

void TimelineActionCache::store(const std::string& fileName, ActionTimeline* action) {
    // The map holds bare pointers, so this reference is what keeps a cached action alive. It is
    // taken before the old entry is released, so storing the same action again under its name
    // cannot destroy it in between.
    action->retain();
    auto found = _actions.find(fileName);
    if (found != _actions.end()) {
        found->second->release();
        _actions.erase(found);
    }
    _actions.emplace(fileName, action);
}

bool TimelineActionCache::removeAction(const std::string& fileName) {
    auto found = _actions.find(fileName);
    if (found == _actions.end()) {
        return false;
    }
    // Gives back the reference store took, and does so before the erase, which invalidates found.
    // A pointer obtained from a load call may dangle afterwards unless its holder retained it;
    // clones are separate objects.
    found->second->release();
    _actions.erase(found);
    return true;
}

} // namespace timeline
} // namespace editor
