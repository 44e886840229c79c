#pragma once

// Writes the editor's file formats from plain descriptions: binary scene
// files (through the builders generated from our schema) and binary JSON
// trees (from JSON text, stored or zlib-compressed). Shared by the tests,
// the fuzz seeds, the benchmark and tools/make_editor_files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace editor_files {

struct Pair {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rgba {
    uint8_t a = 255, r = 255, g = 255, b = 255;
};

struct LayoutOptions {
    bool positionXPercentEnabled = false, positionYPercentEnabled = false;
    float positionXPercent = 0.0f, positionYPercent = 0.0f;
    bool sizeXPercentEnabled = false, sizeYPercentEnabled = false;
    float sizeXPercent = 0.0f, sizeYPercent = 0.0f;
    bool stretchHorizontalEnabled = false, stretchVerticalEnabled = false;
    std::string horizontalEdge, verticalEdge;
    float leftMargin = 0.0f, rightMargin = 0.0f, topMargin = 0.0f, bottomMargin = 0.0f;
};

// The common node options, at the values the editor's converter starts from.
struct CommonOptions {
    std::string name;
    int actionTag = 0;
    Pair rotationSkew;
    int zOrder = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int tag = 0;
    Pair position;
    Pair scale{1.0f, 1.0f};
    Pair anchorPoint;
    Rgba color;
    Pair size;
    bool flipX = false, flipY = false, ignoreSize = false, touchEnabled = false;
    std::string frameEvent, customProperty, callBackType, callBackName;
    std::optional<LayoutOptions> layout;
    // False leaves the name and the six structs out, as damaged or hand-made
    // files may.
    bool writeStructs = true;
};

struct Resource {
    std::string path;
    std::string plistFile;
    int resourceType = 0;
};

// One node record. Which options table is written follows the class name:
// "Sprite" SpriteOptions, "SingleNode" SingleNodeOptions, "ProjectNode"
// ProjectNodeOptions, "ArmatureNode" ArmatureNodeOptions, "GameMap"
// GameMapOptions, "BoneNode" and "SkeletonNode" BoneOptions, any other name
// the common options alone.
struct NodeRecord {
    std::string className = "Node";
    std::string customClassName;
    CommonOptions options;
    Resource fileData;                           // Sprite, ArmatureNode (path), GameMap
    std::optional<std::pair<int, int>> blendFunc; // Sprite
    std::string projectFile;                     // ProjectNode
    std::optional<float> innerActionSpeed;       // ProjectNode
    std::optional<bool> isLoop, isAutoPlay;      // ArmatureNode: absent leaves them out
    std::string currentAnimationName;            // ArmatureNode
    std::optional<float> boneLength;             // BoneNode, SkeletonNode: absent leaves it out
    bool writeOptions = true;                    // false: no options wrapper
    std::vector<NodeRecord> children;
};

// A whole scene file: the sprite sheets to load, then the node tree (none
// when root is null).
std::vector<uint8_t> writeSceneFile(const std::vector<std::string>& textures, const NodeRecord* root);

// --- timelines ------------------------------------------------------------

struct Easing {
    std::optional<int> type;                // absent: left out (the custom curve)
    std::optional<std::vector<Pair>> points; // absent: no point list
};

// One key frame; the track's property chooses the table and which of the
// values below it holds ("Position" pair; "Scale", "RotationSkew",
// "AnchorPoint" pair; "CColor" color; "FileData" texture; "FrameEvent" text;
// "Alpha", "ZOrder" number; "VisibleForFrame" flag; "ActionValue" number
// (the type), text (the animation name) and singleFrame; "BlendFunc"
// blend). Any other property writes the pair table.
struct KeyFrame {
    int frameIndex = 0;
    bool tween = true;
    Pair pair;
    Rgba color;
    Resource texture;
    std::string text;
    int number = 0;
    bool flag = true;
    int singleFrame = 0;
    std::optional<std::pair<int, int>> blend;
    std::optional<Easing> easing;
    // False leaves out the value the property needs (its table, or the
    // struct, string or resource inside it), as damaged files may.
    bool writeValue = true;
};

struct Track {
    std::string property;
    int actionTag = 0;
    std::vector<KeyFrame> frames;
    bool writeFrames = true;
};

struct Clip {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
};

struct TimelineAction {
    int duration = 0;
    std::optional<float> speed; // absent: left out (speed 0)
    std::vector<Track> tracks;
    std::vector<Clip> clips;
    bool writeTracks = true;
    bool writeClips = true;
};

// A scene file with a timeline action beside its node tree (action null: no
// action table, but an empty clip list).
std::vector<uint8_t> writeSceneFile(const std::vector<std::string>& textures, const NodeRecord* root,
                                    const TimelineAction* action);

// One entry of a localisation table; an absent key or text is left out of
// the entry's table.
struct LocalizationEntry {
    std::optional<std::string> key;
    std::optional<std::string> text;
};

// A localisation table file holding the entries in order (an empty list
// writes an empty entry vector).
std::vector<uint8_t> writeLocalizationTable(const std::vector<LocalizationEntry>& entries);

// The binary form of a JSON document (empty when the text is not JSON).
// Every object gets its own object type; compressed bodies are zlib streams.
std::vector<uint8_t> binaryJsonFromText(const std::string& json, bool compress);

// Writes bytes to a file; false when it cannot be written.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace editor_files
