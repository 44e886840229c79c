/*
 * Turns the XML of a 3-D scene root or camera into a FlatBuffers options table, and later applies
 * such a table to a live node. Both readers share the face helpers, so a sky box is written and
 * checked by the same rules for a scene as for a camera. What links them at load time is one
 * file-wide brush pointer, which a scene root replaces and a camera falls back on. A scene root
 * must therefore be applied before its cameras, or they would see the brush of whichever scene
 * came before.
 */
#include "engine/editor/readers/GameNode3DReader.h"

#include "engine/editor/readers/Node3DReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/ResetHooks.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CameraBackgroundBrush.h"

#include <tinyxml2.h>

#include <array>
#include <string>

namespace editor {

namespace {

// These two objects exist for their constructors, which hand each reader's name and creation
// function to the object factory's type info; nothing else here uses them.
const engine::ObjectFactory::TypeInfo sceneRegistration("GameNode3DReader", &GameNode3DReader::createInstance);
const engine::ObjectFactory::TypeInfo cameraRegistration("UserCameraReader", &UserCameraReader::createInstance);

// Held across reads, but not across a director reset: the brush's program
// and cube texture belong to the reset view's context.
engine::CameraBackgroundBrush* sceneBrush = nullptr;

// The one place where the scene brush changes, null included. The first call adds the reset hook
// through the function-local static, so later calls do not add it again. When the hook runs it
// clears the brush through this same function, with the static already set.
void setSceneBrush(engine::CameraBackgroundBrush* brush) {
    static const bool hooked =
        engine::addDirectorResetHook(engine::kResetOrderContextObjects, &GameNode3DReader::clearSceneBrush);
    (void)hooked;
    // Lets go of the old brush and holds the new one in one step, so the pointer and the reference
    // behind it cannot drift apart.
    engine::replaceRetained(sceneBrush, brush);
}

// The six faces' element names, in the order the sky box takes them.
constexpr std::array<const char*, 6> kFaces = {"LeftImage",    "RightImage",   "UpImage",
                                               "DownImage",    "ForwardImage", "BackImage"};

// The six face tables, written in face order; an absent face is an empty file.
std::array<flatbuffers::Offset<flat::FileData>, 6> writeFaces(
    const std::array<const tinyxml2::XMLElement*, 6>& faces, flatbuffers::FlatBufferBuilder* builder) {
    // FlatBuffers cannot start one table while another is open, so callers must run this before
    // they begin their own options table.
    std::array<flatbuffers::Offset<flat::FileData>, 6> offsets;
    for (size_t i = 0; i < faces.size(); ++i) {
        // The helpers return plain integer offsets, which are wrapped here to give them their
        // table type again. An absent face still gets a table, with an empty path, so the six
        // slots keep their positions.
        offsets[i] = flatbuffers::Offset<flat::FileData>(
            faces[i] ? createResourceWithXml(faces[i], builder) : writeResource(builder, "", "", 0));
    }
    return offsets;
}

// Which face a child element is, or -1.
int faceIndex(const std::string& name) {
    // The match is exact and case-sensitive. The position found is the index used in each array of
    // six here, so "UpImage" gives 2 and its file ends up as the third sky box argument.
    for (size_t i = 0; i < kFaces.size(); ++i) {
        if (name == kFaces[i]) {
            return int(i);
        }
    }
    return -1;
}

// A sky box from the six face tables when every face names an existing file
// inside the resource folders; null otherwise.
engine::CameraBackgroundBrush* skyBoxOf(const std::array<const flat::FileData*, 6>& faces) {
    // All or nothing: the first face that fails ends the search with null, so a brush is never
    // built from fewer than six files.
    std::array<std::string, 6> paths;
    for (size_t i = 0; i < faces.size(); ++i) {
        // A missing face table is treated as an empty path. The empty result is tested before the
        // file system is asked, so a rejected path never reaches the existence check.
        paths[i] = confinedFilePath(faces[i] ? text(faces[i]->path()) : std::string());
        if (paths[i].empty() || !engine::FileUtils::getInstance()->isFileExist(paths[i])) {
            return nullptr;
        }
    }
    return engine::CameraBackgroundBrush::createSkyboxBrush(paths[0], paths[1], paths[2], paths[3], paths[4],
                                                            paths[5]);
}

// A template because scene and camera options are separate generated types that merely share
// accessor names. The order must stay that of kFaces, since skyBoxOf passes the paths on by
// position.
template <class Options> std::array<const flat::FileData*, 6> facesOf(const Options* options) {
    return {options->leftImage(),    options->rightImage(),   options->upImage(),
            options->downImage(),    options->forwardImage(), options->backImage()};
}

} // namespace

// ---------------------------------------------------------------------------
// Scene roots

GameNode3DReader* GameNode3DReader::getInstance() {
    return readerInstance<GameNode3DReader>();
}

engine::Ref* GameNode3DReader::createInstance() {
    return getInstance();
}

engine::CameraBackgroundBrush* GameNode3DReader::getSceneBrush() {
    return sceneBrush;
}

void GameNode3DReader::clearSceneBrush() {
    setSceneBrush(nullptr);
}

// Collects attributes and face children into locals first and writes to the builder afterwards. A
// null element skips both loops and still yields a valid table holding the defaults.
uint32_t GameNode3DReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    std::string name, userData, frameEvent;
    int skyBoxMask = 1;
    // The two sky box flags start out different, so a file must ask for a sky box but need not
    // call it valid. SkyBoxEnabled true on its own gives true && true, and adding SkyBoxValid
    // false turns the stored flag off.
    bool skyBoxValid = true, skyBoxEnabled = false, useDefaultLight = false;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "Name") {
            name = value;
        } else if (key == "UseDefaultLight") {
            useDefaultLight = xmlBool(value);
        } else if (key == "SkyBoxEnabled") {
            skyBoxEnabled = xmlBool(value);
        } else if (key == "SkyBoxValid") {
            skyBoxValid = xmlBool(value);
        } else if (key == "skyBoxMask") {
            skyBoxMask = xmlInt(value);
        } else if (key == "UserData") {
            userData = value;
        } else if (key == "FrameEvent") {
            frameEvent = value;
        }
    }
    std::array<const tinyxml2::XMLElement*, 6> faceElements{};
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const int face = faceIndex(child->Name());
        if (face >= 0) {
            // Children that are not faces are passed over, and when a face appears twice the later
            // element replaces the earlier one.
            faceElements[size_t(face)] = child;
        }
    }
    // Strings and face tables have to be finished before the options table is begun, because
    // FlatBuffers does not allow nested building.
    auto nameOffset = builder->CreateString(name);
    const auto faces = writeFaces(faceElements, builder);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto userDataOffset = builder->CreateString(userData);
    return flat::CreateGameNode3DOptions(*builder, nameOffset, skyBoxMask, skyBoxValid && skyBoxEnabled, faces[0],
                                         faces[1], faces[2], faces[3], faces[4], faces[5], frameEventOffset,
                                         userDataOffset, useDefaultLight)
        .o;
}

// A null node or a table that fails verification returns before anything changes, so the scene
// brush of the previous scene stays in place in that case.
void GameNode3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::GameNode3DOptions>(table, "GameNode3DReader");
    if (!node || !options) {
        return;
    }
    node->setName(text(options->name()));
    // Cleared first and unconditionally, so a scene without a sky box does not pass the previous
    // scene's one on to its cameras.
    setSceneBrush(nullptr);
    if (options->skyBoxEnabled()) {
        // When a face file is missing this stores null, which leaves the scene without a brush
        // just as if the sky box were off.
        setSceneBrush(skyBoxOf(facesOf(options)));
    }
    replaceExtensionData(node, text(options->userData()), 0);
}

// The node is returned even when its options are rejected; it then simply keeps its default state.
engine::Node* GameNode3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::Node* node = engine::Node::create();
    if (node) {
        setPropsWithFlatBuffers(node, options);
    }
    return node;
}

// ---------------------------------------------------------------------------
// Cameras

UserCameraReader* UserCameraReader::getInstance() {
    return readerInstance<UserCameraReader>();
}

engine::Ref* UserCameraReader::createInstance() {
    return getInstance();
}

// The same element is read twice: once by the 3-D node reader for the part shared with other 3-D
// nodes, then here for lens, flag and sky box.
uint32_t UserCameraReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    Node3DReader* node3DReader = Node3DReader::getInstance();
    // This nested table is complete before the camera's own is begun. Without a reader the offset
    // is 0, which FlatBuffers leaves out of the table, so the field reads back as null.
    flatbuffers::Offset<flat::Node3DOptions> node3D(
        node3DReader ? node3DReader->createOptionsWithXml(element, builder) : 0);
    float fov = 60.0f;
    int cameraFlag = 0;
    bool skyBoxEnabled = false, skyBoxValid = true;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const std::string value = attribute->Value();
        if (key == "Fov") {
            fov = xmlFloat(value.c_str());
        } else if (key == "UserCameraFlagMode") {
            // The mode counts only while no flag is set.
            if (cameraFlag == 0) {
                // An unknown mode name leaves the flag at 0. The named modes are single bits, so
                // they can be combined in the numeric form read below.
                if (value == "DEFAULT") cameraFlag = 1;
                else if (value == "USER1") cameraFlag = 2;
                else if (value == "USER2") cameraFlag = 4;
                else if (value == "USER3") cameraFlag = 8;
                else if (value == "USER4") cameraFlag = 16;
            }
        } else if (key == "CameraFlagData") {
            const int data = xmlInt(value.c_str());
            // A non-zero number wins over the mode whichever attribute comes first. With mode
            // USER2 (4) and data 6 the result is 6 in either order; with data 0 the 4 stays.
            cameraFlag = data != 0 ? data : cameraFlag;
        } else if (key == "SkyBoxEnabled") {
            skyBoxEnabled = xmlBool(value.c_str());
        } else if (key == "SkyBoxValid") {
            skyBoxValid = xmlBool(value.c_str());
        }
    }
    // These stand when there is no ClipPlane child; otherwise X replaces the near distance and Y
    // the far one.
    float nearClip = 1.0f, farClip = 1000.0f;
    std::array<const tinyxml2::XMLElement*, 6> faceElements{};
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string childName = child->Name();
        if (childName == "ClipPlane") {
            nearClip = xmlFloat(child->Attribute("X"));
            farClip = xmlFloat(child->Attribute("Y"));
        } else if (faceIndex(childName) >= 0) {
            faceElements[size_t(faceIndex(childName))] = child;
        }
    }
    const auto faces = writeFaces(faceElements, builder);
    return flat::CreateUserCameraOptions(*builder, node3D, fov, nearClip, farClip, cameraFlag,
                                         skyBoxValid && skyBoxEnabled, faces[0], faces[1], faces[2], faces[3],
                                         faces[4], faces[5])
        .o;
}

// The cast also covers a null node. Field of view and clip distances are not applied here, since
// they are fixed when the camera is created.
void UserCameraReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::UserCameraOptions>(table, "UserCameraReader");
    auto* camera = dynamic_cast<engine::Camera*>(node);
    if (!options || !camera) {
        return;
    }
    // The setter takes 16 bits, so higher bits of the stored int are dropped explicitly: 65540
    // (0x10004) becomes 4.
    camera->setCameraFlag(static_cast<unsigned short>(options->cameraFlag() & 0xFFFF));
    if (Node3DReader* reader = Node3DReader::getInstance()) {
        reader->setPropsWithFlatBuffers(camera, reinterpret_cast<const flatbuffers::Table*>(options->node3DOptions()));
    }
    // The camera's own sky box comes first. If it is off, or one of its faces cannot be found, the
    // scene brush is used, and without that the camera keeps the background it already has.
    engine::CameraBackgroundBrush* own = options->skyBoxEnabled() ? skyBoxOf(facesOf(options)) : nullptr;
    if (own) {
        camera->setBackgroundBrush(own);
    } else if (GameNode3DReader::getSceneBrush()) {
        camera->setBackgroundBrush(GameNode3DReader::getSceneBrush());
    }
}

// Verifies the table itself because the lens values are needed before a camera exists to apply
// properties to. A rejected table still gives a camera, with the same 60, 1 and 1000 that the XML
// side uses as defaults.
engine::Node* UserCameraReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::UserCameraOptions>(table, "UserCameraReader");
    const float fov = options ? options->fov() : 60.0f;
    const float nearClip = options ? options->nearClip() : 1.0f;
    const float farClip = options ? options->farClip() : 1000.0f;
    // Without a window yet (no size) the camera is made square.
    const engine::Size& window = engine::services().winSize;
    // The height test guards the division. A 1280 by 720 window gives about 1.78.
    const float aspect = window.height > 0.0f ? window.width / window.height : 1.0f;
    engine::Camera* camera = engine::Camera::createPerspective(fov, aspect, nearClip, farClip);
    if (camera) {
        // The raw table is passed on, as the setter does its own verification.
        setPropsWithFlatBuffers(camera, table);
    }
    return camera;
}

} // namespace editor
