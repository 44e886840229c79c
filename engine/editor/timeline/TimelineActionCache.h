#pragma once

// Reads the timelines stored beside editor scenes (the action table of a
// scene file, or the "action" object of a JSON export) into timeline
// actions, keeps one per file name and hands out clones. Both forms are
// outside input: a scene file is verified before it is read, and JSON that
// does not parse or has members of the wrong type gives no action; both say
// why in a log line. Main thread only.
// Depends on the timeline action, its tracks and key frames, and the file
// utilities of the platform row; JSON values are RapidJSON's, declared by the
// JSON accessors' header so that this one stays free of the library.

#include "engine/editor/JsonValueHelper.h"
#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/foundation/Data.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace editor {
namespace timeline {

class TimelineActionCache {
public:
    using FrameCreator = std::function<Frame*(const rapidjson::Value&)>;

    static TimelineActionCache* getInstance();

    // A fresh clone of the file's action, read from the JSON text first when
    // the name is not cached; null when none can be read.
    ActionTimeline* createAction(const std::string& fileName, const std::string& content);
    // The cached action of the name, or the one read from the JSON text (and
    // cached). Not a clone: never run it.
    ActionTimeline* loadActionWithContent(const std::string& fileName, const std::string& content);
    // The scene-file forms of the two above; data is the whole file.
    ActionTimeline* createActionWithFlatBuffersFile(const engine::Data& data, const std::string& fileName);
    ActionTimeline* loadActionWithData(const engine::Data& data, const std::string& fileName);
    // Forgets the action cached under the name; whether there was one.
    bool removeAction(const std::string& fileName);

    // The action read from a whole scene file, uncached; null (with a log
    // line) when the file does not verify or holds no action.
    static ActionTimeline* readAction(const uint8_t* bytes, size_t size);

private:
    TimelineActionCache() = default;

    ActionTimeline* readJsonAction(const std::string& fileName, const std::string& content);
    Timeline* loadTimelineFromJson(const rapidjson::Value& value);
    void store(const std::string& fileName, ActionTimeline* action);

    // Key-frame creators of the JSON form by frame type; none are registered,
    // so JSON timelines have no tracks.
    std::unordered_map<std::string, FrameCreator> _frameCreators;
    std::unordered_map<std::string, ActionTimeline*> _actions;
};

} // namespace timeline
} // namespace editor
