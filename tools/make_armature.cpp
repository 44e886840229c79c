// Writes our armature character "Pip" in the three armature data forms, and
// draws its parts for the sprite sheet:
//   make_armature OUT_DIR       OUT_DIR/pip.json, pip.xml, pip.esb and
//                               OUT_DIR/parts/NAME.png (packed into
//                               OUT_DIR/pip.plist / pip.png by pack_sprite_sheet)
//   make_armature --dump FILE   prints what a data file holds: armatures,
//                               bones, movements, frames and textures (its
//                               sprite sheets are not loaded)

#include "tools/ToolArguments.h"
#include "tools/armature/ArmatureWriter.h"
#include "tools/art/ArtKit.h"
#include "tools/editor_files/EditorFileWriter.h"

#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/DataReaderHelper.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Prints one line under the tool's name on stderr and returns 1, so a caller can end with "return
// fail(...)" and the same value becomes the process's exit status through main.
int fail(const std::string& message) {
    std::fprintf(stderr, "make_armature: %s\n", message.c_str());
    return 1;
}

// Binary mode keeps the line ends just as the text holds them, and truncation drops what an
// earlier run left at the same path. When the file cannot be opened the stream is already in its
// failed state, the write does nothing, and the returned test gives false.
bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

// Makes the folders, then the part pictures, then the data files, and stops at the first failure.
// Files written before that stay on disk, so a run that returned 1 can leave a partly filled
// folder.
int writeAll(const std::string& folder) {
    std::string error;
    // Comes first because the pictures below go straight into parts. This call gives no error
    // text, so the message is put together here.
    if (!artkit::makeFolders(folder + "/parts")) {
        return fail("cannot make " + folder + "/parts");
    }
    // Each part is drawn from its own SVG text at scale 1. Nothing is added to part.name, so it
    // has to bring its file extension with it. Both calls report through the same error string,
    // and since the second runs only when the first succeeded, the message belongs to the one that
    // failed.
    for (const armature_files::Part& part : armature_files::characterParts()) {
        artkit::Image image;
        if (!artkit::renderSvg(part.svg, 1.0, &image, &error) ||
            !artkit::writePng(folder + "/parts/" + part.name, image, &error)) {
            return fail(part.name + ": " + error);
        }
    }
    const std::string base = folder + "/" + armature_files::kSheetName;
    // The three forms share one base path and differ only in their extension. The chain stops at
    // the first file that fails, and the message names the folder, not the file.
    if (!writeText(base + ".json", armature_files::characterJson()) ||
        !writeText(base + ".xml", armature_files::characterXml()) ||
        !editor_files::writeFile(base + ".esb", armature_files::characterBinary())) {
        return fail("cannot write the data files in " + folder);
    }
    return 0;
}

// Works on any map whose keys() gives a vector of strings. It sorts a copy, so the dump's order
// does not hang on the order in which the map returns its keys, and two dumps can be compared line
// by line.
template <class Map> std::vector<std::string> sortedNames(const Map& map) {
    std::vector<std::string> names = map.keys();
    std::sort(names.begin(), names.end());
    return names;
}

// Prints one key frame on one line. The flags appear only when they say something: "no-tween" when
// tweening is off, "event" with its name when there is one. The line stays open until the colour
// has had its turn.
void dumpFrame(const editor::FrameData* f) {
    std::printf("      frame %d: dur %d pos (%.3f, %.3f) skew (%.4f, %.4f) scale (%.3f, %.3f) z %d display %d "
                "easing %d%s%s%s",
                f->frameIndex, f->duration, f->x, f->y, f->skewX, f->skewY, f->scaleX, f->scaleY, f->zOrder,
                f->displayIndex, f->tweenEasing, f->isTween ? "" : " no-tween", f->eventName.empty() ? "" : " event ",
                f->eventName.c_str());
    if (f->hasColor) {
        std::printf(" colour (%d, %d, %d, %d)", f->r, f->g, f->b, f->a);
    }
    std::printf("\n");
}

// Loads the file into the shared manager, then prints armatures, animations and textures from it.
int dump(const std::string& path) {
    editor::ArmatureDataManager* manager = editor::ArmatureDataManager::getInstance();
    editor::DataReaderHelper::getInstance();
    editor::DataReaderHelper::addDataFromFile(path);
    const editor::RelativeData* loaded = manager->getRelativeData(path);
    // The load call's result is not looked at here; what the manager recorded under this path
    // decides. All three lists must be empty for the file to be refused, so a file with nothing
    // but textures is still printed.
    if (loaded->armatures.empty() && loaded->animations.empty() && loaded->textures.empty()) {
        return fail(path + ": no armature data");
    }
    for (const std::string& name : sortedNames(manager->getArmatureDatas())) {
        const editor::ArmatureData* armature = manager->getArmatureData(name);
        std::printf("armature %s (version %.2f), %zd bones\n", name.c_str(), armature->dataVersion,
                    armature->boneDataMap.size());
        for (const std::string& boneName : sortedNames(armature->boneDataMap)) {
            const editor::BoneData* bone = armature->getBoneData(boneName);
            // The quotes make a bone without a parent show as '' and not as a gap in the line.
            std::printf("  bone %s parent '%s' z %d displays:", boneName.c_str(), bone->parentName.c_str(),
                        bone->zOrder);
            for (const editor::DisplayData* display : bone->displayDataList) {
                std::printf(" %d:%s", display->displayType, display->displayName.c_str());
            }
            std::printf("\n");
        }
    }
    for (const std::string& name : sortedNames(manager->getAnimationDatas())) {
        const editor::AnimationData* animation = manager->getAnimationData(name);
        std::printf("animation %s, %zu movements\n", name.c_str(), animation->movementNames.size());
        // Movements keep the order of the animation's own list; the bones inside each one are
        // sorted by name.
        for (const std::string& movementName : animation->movementNames) {
            const editor::MovementData* movement = animation->getMovement(movementName);
            std::printf("  movement %s: %d frames, to %d, tween %d, %s, easing %d\n", movementName.c_str(),
                        movement->duration, movement->durationTo, movement->durationTween,
                        movement->loop ? "loop" : "once", movement->tweenEasing);
            for (const std::string& boneName : sortedNames(movement->movementBoneDataMap)) {
                const editor::MovementBoneData* bone = movement->getMovementBoneData(boneName);
                std::printf("    bone %s: delay %.3f, %zd key frames\n", boneName.c_str(), bone->delay,
                            bone->frameList.size());
                for (const editor::FrameData* frame : bone->frameList) {
                    dumpFrame(frame);
                }
            }
        }
    }
    for (const std::string& name : sortedNames(manager->getTextureDatas())) {
        const editor::TextureData* texture = manager->getTextureData(name);
        std::printf("texture %s: %.0f x %.0f pivot (%.3f, %.3f), %zd contours\n", name.c_str(), texture->width,
                    texture->height, texture->pivotX, texture->pivotY, texture->contourDataList.size());
        for (const editor::ContourData* contour : texture->contourDataList) {
            std::printf("  contour:");
            for (const engine::Vec2& v : contour->vertexList) {
                std::printf(" (%.2f, %.2f)", v.x, v.y);
            }
            std::printf("\n");
        }
    }
    // Has to stay last: the loops above read through pointers got from the manager, and this takes
    // the file's data out of it.
    manager->removeArmatureFileInfo(path);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_armature",
                            "usage: make_armature OUT_DIR | make_armature --dump FILE\n"
                            "  OUT_DIR      writes pip.json, pip.xml, pip.esb and parts/NAME.png there\n"
                            "  --dump FILE  prints the armatures, bones, movements and textures FILE holds\n",
                            {"--dump"});
    if (!line.read(argc, argv)) return line.exitStatus();
    // One item is either the output folder or the --dump option with its file. The last line
    // relies on this check: without --dump the one item must be an operand, so operands()[0]
    // exists.
    if (line.items().size() != 1) return line.refuse("takes an output folder or --dump FILE");
    if (line.has("--dump")) return dump(line.value("--dump"));
    return writeAll(line.operands()[0]);
}
