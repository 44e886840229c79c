// Writes the timeline page's editor files into the folder it is given:
// editor/timeline-demo.esb, a scene whose timeline moves, scales, turns,
// fades, tints and re-skins a sprite, blinks another, fires an event, plays
// an embedded file's own timeline under an inner-action key frame and swings
// the arm of a skeleton of bones with sprite skins; and
// editor/timeline-nested.esb, the embedded file, a spinning tile.
// Names resolve through the demo's asset folder as a search path.

#include "tools/ToolArguments.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

using editor_files::KeyFrame;
using editor_files::NodeRecord;
using editor_files::Track;

namespace {

// Every sprite and texture key takes its frame from this sheet, and both scene files list it, so a
// frame name added below has to exist in it.
constexpr const char* kSheet = "demo-f0.plist";

// Tracks reach a node through its actionTag, so a sprite that is to be animated needs a tag of its
// own. The two bone skins pass 0, which no track here names.
NodeRecord sprite(const std::string& name, const std::string& frame, int actionTag, float x, float y) {
    NodeRecord record;
    record.className = "Sprite";
    record.options.name = name;
    record.options.actionTag = actionTag;
    record.options.position = {x, y};
    record.options.anchorPoint = {0.5f, 0.5f};
    record.fileData = {frame, kSheet, 1};
    return record;
}

// Serves Position, Scale and RotationSkew tracks alike; the track's name decides whether the two
// values are points, factors or degrees.
KeyFrame pair(int index, float x, float y) {
    KeyFrame frame;
    frame.frameIndex = index;
    frame.pair = {x, y};
    return frame;
}

KeyFrame number(int index, int value) {
    KeyFrame frame;
    frame.frameIndex = index;
    frame.number = value;
    return frame;
}

// The colour's first component is alpha. It stays at 255 because fading has its own Alpha track.
KeyFrame color(int index, uint8_t r, uint8_t g, uint8_t b) {
    KeyFrame frame;
    frame.frameIndex = index;
    frame.color = {255, r, g, b};
    return frame;
}

KeyFrame texture(int index, const std::string& name) {
    KeyFrame frame;
    frame.frameIndex = index;
    frame.texture = {name, kSheet, 1};
    return frame;
}

KeyFrame flag(int index, bool value) {
    KeyFrame frame;
    frame.frameIndex = index;
    frame.flag = value;
    return frame;
}

// Fills both the text and the number of the key: an event key such as "flash" leaves type at 0,
// while the ActionValue key passes it explicitly.
KeyFrame text(int index, const std::string& value, int type = 0) {
    KeyFrame frame;
    frame.frameIndex = index;
    frame.text = value;
    frame.number = type;
    return frame;
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_timeline_files",
                            "usage: make_timeline_files FOLDER\n"
                            "  writes the timeline page's editor files into FOLDER/editor\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    if (line.operands().size() != 1) return line.refuse("takes one folder");
    const std::string folder = line.operands()[0] + "/editor";
    // mkdir creates one level at a time, so the parent comes first. The results are ignored
    // because a folder that already exists also makes mkdir fail; a folder that really is missing
    // shows up when the files are written.
    mkdir(line.operands()[0].c_str(), 0755);
    mkdir(folder.c_str(), 0755);

    // The embedded file: a tile that spins and breathes over 40 frames.
    NodeRecord nestedRoot;
    nestedRoot.options.name = "nested-root";
    nestedRoot.children = {sprite("spinner", "f0/tile-2.png", 30, 0, 0)};
    editor_files::TimelineAction nested;
    nested.duration = 40;
    nested.speed = 1.0f;
    // Both tracks name tag 30, the spinner. Their last keys fall on the duration, 40, and show the
    // same pose as the first (360 degrees is 0 again, scale 1), so a repeat has no jump.
    nested.tracks = {Track{"RotationSkew", 30, {pair(0, 0, 0), pair(40, 360, 360)}},
                     Track{"Scale", 30, {pair(0, 1, 1), pair(20, 0.6f, 0.6f), pair(40, 1, 1)}}};
    nested.clips = {{"spin", 0, 40}};

    // The page's file, laid out for 480 x 320 points.
    NodeRecord root;
    root.options.name = "timeline-demo";
    root.options.actionTag = 1;
    NodeRecord mover = sprite("mover", "f0/ball.png", 10, 60, 230);
    NodeRecord blinker = sprite("blinker", "f0/tile-2.png", 13, 300, 230);
    NodeRecord project;
    project.className = "ProjectNode";
    project.options.name = "nested";
    project.options.actionTag = 12;
    project.options.tag = 77;
    project.options.position = {400, 230};
    // This path has to match the name the nested file is written under below, seen from the folder
    // that holds editor/.
    project.projectFile = "editor/timeline-nested.esb";
    project.innerActionSpeed = 1.0f;

    NodeRecord skeleton;
    skeleton.className = "SkeletonNode";
    skeleton.options.name = "skeleton";
    skeleton.options.position = {160, 90};
    skeleton.boneLength = 40.0f;
    NodeRecord body;
    body.className = "BoneNode";
    body.options.name = "body";
    body.boneLength = 60.0f;
    // The quarter turn stands the bone upright. Its children are still placed along its own x
    // axis: the skin at 30 is the middle of the 60 long bone, and the arm at 60 starts at its end.
    body.options.rotationSkew = {-90, -90};
    NodeRecord bodySkin = sprite("body-skin", "f0/tile-1.png", 0, 30, 0);
    NodeRecord arm;
    arm.className = "BoneNode";
    arm.options.name = "arm";
    arm.options.actionTag = 21;
    arm.options.position = {60, 0};
    arm.boneLength = 70.0f;
    NodeRecord armSkin = sprite("arm-skin", "f0/tile-2.png", 0, 35, 0);
    armSkin.options.scale = {1.6f, 0.4f};
    // Children are copied in, so the tree is put together from the leaf up; a change to arm after
    // body has taken it would not reach the file.
    arm.children = {armSkin};
    body.children = {bodySkin, arm};
    skeleton.children = {body};

    root.children = {mover, blinker, project, skeleton};

    editor_files::TimelineAction action;
    action.duration = 60;
    action.speed = 1.0f;
    // Only this key carries an easing, so it is built apart from the other Position keys.
    KeyFrame start = pair(0, 60, 230);
    start.easing = editor_files::Easing{3, std::nullopt};
    // The number after each track's name is the target's actionTag: 10 mover, 13 blinker, 1 the
    // root, 12 the nested project and 21 the arm. Keys stay within the duration of 60. The blinker
    // is hidden from frame 15 and back at 45.
    action.tracks = {
        Track{"Position", 10, {start, pair(30, 220, 270), pair(60, 60, 230)}},
        Track{"Scale", 10, {pair(0, 1, 1), pair(30, 1.6f, 1.6f), pair(60, 1, 1)}},
        Track{"RotationSkew", 10, {pair(0, 0, 0), pair(60, 360, 360)}},
        Track{"Alpha", 10, {number(0, 255), number(30, 70), number(60, 255)}},
        Track{"CColor", 10, {color(0, 255, 255, 255), color(30, 255, 90, 90), color(60, 255, 255, 255)}},
        Track{"FileData", 10, {texture(0, "f0/ball.png"), texture(30, "f0/star.png")}},
        Track{"VisibleForFrame", 13, {flag(0, true), flag(15, false), flag(45, true)}},
        Track{"FrameEvent", 1, {text(30, "flash")}},
        Track{"ActionValue", 12, {text(0, "-- ALL --", 0)}},
        Track{"RotationSkew", 21, {pair(0, -40, -40), pair(30, 40, 40), pair(60, -40, -40)}},
    };
    action.clips = {{"first-half", 0, 30}, {"second-half", 30, 60}};

    // The nested file goes first, and && stops at the first failure, so the demo scene is not
    // written when the file it embeds could not be.
    const bool written =
        editor_files::writeFile(folder + "/timeline-nested.esb",
                                editor_files::writeSceneFile({kSheet}, &nestedRoot, &nested)) &&
        editor_files::writeFile(folder + "/timeline-demo.esb", editor_files::writeSceneFile({kSheet}, &root, &action));
    if (!written) {
        std::fprintf(stderr, "make_timeline_files: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
