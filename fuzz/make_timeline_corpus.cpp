// Writes the timeline fuzzer's seeds with the writer kit: scene files whose
// action has a track of every property (with easing records, clips and key
// frames lacking their values) behind a 0 byte, and JSON exports behind a 1.

#include "fuzz/SeedFolder.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <string>
#include <vector>

using editor_files::KeyFrame;
using editor_files::Track;

namespace {

std::string esbSeed(const editor_files::TimelineAction& action) {
    editor_files::NodeRecord root;
    const std::vector<uint8_t> bytes = editor_files::writeSceneFile({}, &root, &action);
    // The length-and-character constructor is needed for the leading byte: a string made from the
    // literal "\0" would be empty, and the seed would lose its selector.
    return std::string(1, '\0') + std::string(bytes.begin(), bytes.end());
}

// Fills the value fields for all properties from one number, so the same frames serve any track:
// frame(10, 30) gives the pair {30, 15}, the number 30, an empty text and a second colour byte of
// 30. Keep x within 0 to 255, or it does not fit that byte.
KeyFrame frame(int index, float x) {
    KeyFrame f;
    f.frameIndex = index;
    f.pair = {x, x / 2};
    f.number = int(x);
    f.text = index % 2 ? "walk" : "";
    f.color = {255, uint8_t(x), 40, 200};
    f.texture = {"pic.png", "sheet.plist", index % 2};
    f.blend = std::make_pair(770, 1);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    editor_files::TimelineAction all;
    all.duration = 40;
    all.speed = 1.0f;
    all.clips = {{"start", 0, 10}, {"end", 20, 40}};
    int tag = 0;
    for (const char* property : {"Position", "Scale", "RotationSkew", "AnchorPoint", "CColor", "FileData",
                                 "FrameEvent", "Alpha", "ZOrder", "VisibleForFrame", "ActionValue", "BlendFunc"}) {
        // With twelve properties and tags taken modulo 8, the last four tracks reuse tags 0 to 3,
        // so Position and ZOrder share tag 0. The frame indices 0, 10 and 25 stay inside the
        // duration of 40.
        Track track{property, tag++ % 8, {frame(0, 10), frame(10, 30), frame(25, 5)}};
        // The first frame keeps no easing, the second gets a type with two points, and the third a
        // default type with four.
        track.frames[1].easing = editor_files::Easing{3, std::vector<editor_files::Pair>{{0, 0}, {1, 1}}};
        track.frames[2].easing = editor_files::Easing{};
        track.frames[2].easing->points = std::vector<editor_files::Pair>{{0, 0}, {0.3f, 0.8f}, {0.6f, 1}, {1, 1}};
        all.tracks.push_back(track);
    }
    // The copy has to follow the loop above, since it takes over the finished tracks before
    // values, clips and speed are dropped from it.
    editor_files::TimelineAction damaged = all;
    for (Track& track : damaged.tracks) {
        track.frames[1].writeValue = false;
    }
    damaged.writeClips = false;
    damaged.speed.reset();
    editor_files::TimelineAction empty;
    empty.writeTracks = false;

    // A hex escape runs on through every hex digit after it; the brace ends \x01 here, so the
    // first byte stays 1.
    const seeds::Seeds corpus = {
        {"all.seed", esbSeed(all)},
        {"damaged.seed", esbSeed(damaged)},
        {"empty.seed", esbSeed(empty)},
        {"export.seed", "\x01{\"action\":{\"duration\":30,\"speed\":0.5,\"timelines\":[{\"frameType\":\"PositionFrame\","
                        "\"actionTag\":2,\"frames\":[{\"frameIndex\":0,\"tween\":true}]}]}}"},
        {"bare.seed", "\x01{\"action\":{}}"},
    };
    // JSON actions nested past the engine's limit (the first byte picks the
    // JSON reader).
    seeds::Seeds written = corpus;
    // The closing "}}" matches the two objects opened in the prefix, so the text stays balanced at
    // any depth.
    seeds::addPastLimitSeeds(&written, "timelines", ".seed", "\x01{\"action\":{\"timelines\":", "[", "", "]",
                             "}}");
    return seeds::writeAll(folder, written) ? 0 : 1;
}
