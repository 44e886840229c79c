#pragma once

// Private to the readers' sources (never included by a header): the
// generated tables, the check of a reader's own options table against the
// scene file being walked, and the common-options pieces that the node
// reader and the widget reader base share.

#include "editor-schemas/EditorScene_generated.h"
#include "engine/editor/readers/ResourceReferences.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/foundation/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

namespace engine {
class Node;
}
namespace tinyxml2 {
class XMLElement;
}

namespace editor {

// While alive, marks the bytes of the scene file being walked (outside
// input): readers verify their options tables against them. Scopes nest as
// project nodes embed files. Tables handed over without a scope are the
// caller's own, built in memory.
class SceneBytesScope {
public:
    SceneBytesScope(const uint8_t* data, size_t size);
    ~SceneBytesScope();
    SceneBytesScope(const SceneBytesScope&) = delete;
    SceneBytesScope& operator=(const SceneBytesScope&) = delete;
};

// The innermost scope's bytes; false when no scope is alive.
bool currentSceneBytes(const uint8_t** data, size_t* size);

// Verifier limits for scene files: deeper or larger buffers are refused.
// A node tree within the engine's nesting limit verifies: its tables nest as
// deep as its nodes, plus the scene root above them and the options wrapper
// and its table below the deepest node (the other tables of a file nest at
// most six deep); the scene loader refuses deeper node trees before this.
constexpr unsigned kMaxTableDepth = unsigned(engine::kMaxNesting) + 8;
constexpr unsigned kMaxTables = 1u << 20;

// The options table as the reader's type T, or null (with a log line naming
// the reader) when it does not verify against the file being walked.
template <class T> const T* verifiedOptions(const flatbuffers::Table* table, const char* reader);

// Strings read from an options table: "" for an absent one.
inline std::string text(const flatbuffers::String* s) {
    return s ? s->str() : std::string();
}

// The common options of one element of an editor project file, built into
// builder. withCallbacks: the widget form, which also writes the callback
// type and name.
flatbuffers::Offset<flat::NodeOptions> buildCommonOptions(const tinyxml2::XMLElement* element,
                                                          flatbuffers::FlatBufferBuilder* builder,
                                                          bool withCallbacks);

// The layout component of node set from the table, in the setters' order.
void applyLayoutComponent(engine::Node* node, const flat::LayoutComponentOptions* layout);

// A fresh extension-data component with the custom property and action tag,
// replacing the node's former one.
void replaceExtensionData(engine::Node* node, const std::string& customProperty, int actionTag);

// The editor's project files: a bool is true only for the exact text "True".
inline bool xmlBool(const char* value) {
    return value && std::string(value) == "True";
}

// Numbers of project files, read by the C library's rules (a missing text
// reads as 0).
inline float xmlFloat(const char* value) {
    return float(std::atof(value ? value : ""));
}
inline int xmlInt(const char* value) {
    return std::atoi(value ? value : "");
}

// The "A", "R", "G", "B" attributes of one element over start (only the
// low 8 bits of each); missing ones keep theirs. readsAlpha false skips "A".
flat::FlatColor xmlColor(const tinyxml2::XMLElement* element, flat::FlatColor start, bool readsAlpha = true);

// A stored colour as the engine's (red, green, blue, alpha).
inline engine::Color4B colorOf(const flat::FlatColor* color) {
    return engine::Color4B(color->r(), color->g(), color->b(), color->a());
}

// The text a reader shows: for a localised one, what the current
// localisation table holds for the key (the key itself when it has none).
std::string localizedText(const std::string& text, bool localized);

// A number of the older binary export cut toward zero, held inside int's
// range (NaN reads as 0).
inline int truncatedInt(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483520.0f) {
        return 2147483520;
    }
    if (value <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return int(value);
}

void logRefusedOptions(const char* reader);

// Loads the image of a resource table by the rule, through
// load(name, resource type): a file by its full path, a frame by its name.
// A missing table, or a file or frame not found, loads nothing.
template <class Load> void applyImage(const flat::FileData* file, ImageRule rule, Load load) {
    if (!file) {
        return;
    }
    const std::string path = text(file->path());
    const int type = file->resourceType();
    switch (rule == ImageRule::FileOrFrame ? fileOrFrame(path, type) : fileThenFrame(path, type)) {
    case ImageSource::File:
        load(confinedFilePath(path), 0);
        break;
    case ImageSource::Frame:
        load(path, 1);
        break;
    case ImageSource::None:
        break;
    }
}

// A reader's one instance, made on first use with a non-throwing allocation
// (null when that fails; the next call tries again) and kept for the run.
template <class Reader> Reader* readerInstance() {
    static Reader* instance = nullptr;
    if (!instance) {
        instance = new (std::nothrow) Reader();
    }
    return instance;
}

template <class T> const T* verifiedOptions(const flatbuffers::Table* table, const char* reader) {
    const auto* options = reinterpret_cast<const T*>(table);
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!options || !currentSceneBytes(&data, &size)) {
        return options;
    }
    const auto* at = reinterpret_cast<const uint8_t*>(table);
    if (at < data || at >= data + size) {
        logRefusedOptions(reader);
        return nullptr;
    }
    flatbuffers::Verifier verifier(data, size, kMaxTableDepth, kMaxTables);
    if (!options->Verify(verifier)) {
        logRefusedOptions(reader);
        return nullptr;
    }
    return options;
}

} // namespace editor
