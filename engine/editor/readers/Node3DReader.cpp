/*
 * Reads plain 3-D nodes, models, lights and scripted particle systems from scene files, in two
 * stages: an XML element becomes a table, and the table becomes a node. The tables are nested: the
 * common NodeOptions sit inside Node3DOptions, which the other three kinds embed in their own.
 * Writing therefore goes from the inside out, and applying goes through applyNode3D to
 * Node3DReader, which passes the common part on to NodeReader. Model and script files are loaded
 * in createNodeWithFlatBuffers, after existingFile has resolved their paths;
 * setPropsWithFlatBuffers does not load them into a node it is given.
 */
#include "engine/editor/readers/Node3DReader.h"

#include "engine/actions/ActionComposite.h"
#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/three-d/Animate3D.h"
#include "engine/three-d/Animation3D.h"
#include "engine/three-d/Light.h"
#include "engine/three-d/Sprite3D.h"

#include <tinyxml2.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

namespace editor {

namespace {

// These four objects are built during static initialisation, each pairing a reader's name with its
// createInstance.
const engine::ObjectFactory::TypeInfo node3DRegistration("Node3DReader", &Node3DReader::createInstance);
const engine::ObjectFactory::TypeInfo sprite3DRegistration("Sprite3DReader", &Sprite3DReader::createInstance);
const engine::ObjectFactory::TypeInfo light3DRegistration("Light3DReader", &Light3DReader::createInstance);
const engine::ObjectFactory::TypeInfo particle3DRegistration("Particle3DReader",
                                                             &Particle3DReader::createInstance);

// Returns "" for a null element or a missing attribute, because building a std::string from a null
// pointer is undefined.
const char* attributeText(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

// The common options of a 3-D element: its own attributes and the X and Y
// of its "Position3D" and "Scale3D" children, every other field fixed.
flatbuffers::Offset<flat::NodeOptions> node3DCommonOptions(const tinyxml2::XMLElement* element,
                                                           flatbuffers::FlatBufferBuilder* builder) {
    std::string name, customProperty, frameEvent;
    long actionTag = 0;
    bool visible = true;
    int alpha = 255, tag = 0;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const char* value = attribute->Value();
        if (key == "Name") {
            name = value;
        } else if (key == "ActionTag") {
            actionTag = std::atol(value);
        } else if (key == "VisibleForFrame") {
            visible = xmlBool(value);
        } else if (key == "Alpha") {
            alpha = xmlInt(value);
        } else if (key == "Tag") {
            tag = xmlInt(value);
        } else if (key == "UserData") {
            customProperty = value;
        } else if (key == "FrameEvent") {
            frameEvent = value;
        }
    }
    // What stands when the children are missing: origin, scale 1 and opaque white. childVector has
    // a different default, zero, for the 3-D scale of the same element.
    flat::FlatPosition position(0, 0);
    flat::FlatScale scale(1, 1);
    flat::FlatColor color(255, 255, 255, 255);
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string childName = child->Name();
        if (childName == "Position3D") {
            // NodeOptions has room for two coordinates only. A Position3D of X 10, Y 20, Z 30 is
            // kept here as (10, 20), and childVector stores the full (10, 20, 30) in the enclosing
            // Node3DOptions.
            position = flat::FlatPosition(xmlFloat(child->Attribute("X")), xmlFloat(child->Attribute("Y")));
        } else if (childName == "Scale3D") {
            scale = flat::FlatScale(xmlFloat(child->Attribute("X")), xmlFloat(child->Attribute("Y")));
        } else if (childName == "CColor") {
            // The colour so far is passed in as the fallback for xmlColor.
            color = xmlColor(child, color);
        }
    }
    // Skew, anchor and size have no source in a 3-D element and are written as zeros; the real
    // rotation is stored as a vector in Node3DOptions.
    const flat::FlatRotationSkew skew(0, 0);
    const flat::FlatAnchorPoint anchor(0, 0);
    const flat::FlatSize size(0, 0);
    // Strings and the layout table come before CreateNodeOptions, since FlatBuffers needs nested
    // objects finished before the table that refers to them. The layout has its switches off and
    // its numbers at zero.
    auto horizontal = builder->CreateString("");
    auto vertical = builder->CreateString("");
    auto layout = flat::CreateLayoutComponentOptions(*builder, false, false, 0, 0, false, false, 0, 0, false, false,
                                                     horizontal, vertical, 0, 0, 0, 0);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customPropertyOffset = builder->CreateString(customProperty);
    // The structs are passed by address but copied into the table, so these locals need not live
    // beyond the call.
    return flat::CreateNodeOptions(*builder, nameOffset, int(actionTag), &skew, 0, visible, uint8_t(alpha), tag,
                                   &position, &scale, &anchor, &color, &size, false, false, false, false,
                                   frameEventOffset, customPropertyOffset, 0, 0, layout);
}

// A "Position3D", "Rotation3D" or "Scale3D" child as a vector; (0, 0, 0)
// when absent or for its missing attributes.
flat::FlatVector3 childVector(const tinyxml2::XMLElement* element, const char* name) {
    // Takes the first child of that name; later ones are ignored.
    const tinyxml2::XMLElement* child = element ? element->FirstChildElement(name) : nullptr;
    if (!child) {
        return flat::FlatVector3(0, 0, 0);
    }
    return flat::FlatVector3(xmlFloat(child->Attribute("X")), xmlFloat(child->Attribute("Y")),
                             xmlFloat(child->Attribute("Z")));
}

// The "FileData" child of a model or particle element: its path, and
// "Normal" 1 or "Default" 0 as its type; the plist is always empty.
flatbuffers::Offset<flat::FileData> fileDataOf(const tinyxml2::XMLElement* element,
                                               flatbuffers::FlatBufferBuilder* builder) {
    std::string path;
    int type = 0;
    // With no FileData child, a table is still written, with an empty path and type 0;
    // existingFile later turns such a path into "no file". A type word other than the two below
    // also leaves 0.
    if (const tinyxml2::XMLElement* file = element ? element->FirstChildElement("FileData") : nullptr) {
        path = attributeText(file, "Path");
        const std::string typeText = attributeText(file, "Type");
        if (typeText == "Normal") {
            type = 1;
        } else if (typeText == "Default") {
            type = 0;
        }
    }
    auto pathString = builder->CreateString(path);
    auto plistString = builder->CreateString("");
    return flat::CreateFileData(*builder, pathString, plistString, type);
}

// Writes the plain 3-D part of an element for the model, light and particle readers to embed. It
// must be called before the caller begins its own table. Offset 0, used when there is no reader,
// is the null offset in FlatBuffers.
flatbuffers::Offset<flat::Node3DOptions> node3DOptionsOf(const tinyxml2::XMLElement* element,
                                                         flatbuffers::FlatBufferBuilder* builder) {
    Node3DReader* reader = Node3DReader::getInstance();
    return flatbuffers::Offset<flat::Node3DOptions>(reader ? reader->createOptionsWithXml(element, builder) : 0);
}

// The other readers' way into Node3DReader, so that transform, camera mask and common options are
// handled in one place. The cast is there because the reader's method takes an untyped table.
void applyNode3D(engine::Node* node, const flat::Node3DOptions* options) {
    if (Node3DReader* reader = Node3DReader::getInstance()) {
        reader->setPropsWithFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(options));
    }
}

// A file path from a scene file when it names an existing file inside the
// resource folders; "" otherwise.
std::string existingFile(const flat::FileData* file) {
    // confinedFilePath gives the full path, or an empty one that ends the test before the disk is
    // asked. A null file counts as an empty path, so callers may pass a missing field straight in.
    const std::string fullPath = confinedFilePath(file ? text(file->path()) : std::string());
    return !fullPath.empty() && engine::FileUtils::getInstance()->isFileExist(fullPath) ? fullPath : std::string();
}

} // namespace

// ---------------------------------------------------------------------------
// Plain 3-D nodes

Node3DReader* Node3DReader::getInstance() {
    return readerInstance<Node3DReader>();
}

engine::Ref* Node3DReader::createInstance() {
    return getInstance();
}

// Turns "LIGHT" plus a number from 0 to 12 into a single bit: "LIGHT0" gives 1, "LIGHT3" gives 1
// << 3 = 8, "LIGHT12" gives 4096. Anything else gives -1, which cannot be mistaken for a bit and
// which callers take as "keep what you have".
int Node3DReader::lightFlagBit(const std::string& name) {
    // Six characters are the prefix and at least one digit, so "LIGHT" alone is refused here and
    // substr(5) below is not empty.
    if (name.size() < 6 || name.compare(0, 5, "LIGHT") != 0) {
        return -1;
    }
    const std::string digits = name.substr(5);
    // At most two digits keeps the number small for atoi. A leading zero is refused, so "LIGHT5"
    // is accepted but "LIGHT05" is not; "LIGHT0" passes because it has one digit.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 2 ||
        (digits.size() == 2 && digits[0] == '0')) {
        return -1;
    }
    const int bit = std::atoi(digits.c_str());
    // The upper limit is tested before the shift: "LIGHT13" gets this far and still gives -1.
    return bit <= 12 ? 1 << bit : -1;
}

uint32_t Node3DReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                            flatbuffers::FlatBufferBuilder* builder) {
    // Finishes the nested NodeOptions first; the vectors below are plain structs that need no
    // offset and are copied into the table.
    auto common = node3DCommonOptions(element, builder);
    const int cameraMask = xmlInt(element ? element->Attribute("CameraFlagMode") : nullptr);
    const flat::FlatVector3 position = childVector(element, "Position3D");
    const flat::FlatVector3 rotation = childVector(element, "Rotation3D");
    const flat::FlatVector3 scale = childVector(element, "Scale3D");
    return flat::CreateNode3DOptions(*builder, common, &position, &rotation, &scale, cameraMask).o;
}

void Node3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::Node3DOptions>(table, "Node3DReader");
    if (!node || !options) {
        return;
    }
    // A vector the table lacks leaves the node's own value in place.
    if (const flat::FlatVector3* position = options->position3D()) {
        node->setPosition3D(engine::Vec3(position->x(), position->y(), position->z()));
    }
    if (const flat::FlatVector3* rotation = options->rotation3D()) {
        node->setRotation3D(engine::Vec3(rotation->x(), rotation->y(), rotation->z()));
    }
    // A 3-D element without "Scale3D" stores (0, 0, 0), and it is applied:
    // the editor's files always carry the child.
    if (const flat::FlatVector3* scale = options->scale3D()) {
        node->setScaleX(scale->x());
        node->setScaleY(scale->y());
        node->setScaleZ(scale->z());
    }
    // The table holds an int and the node takes an unsigned short, so the cast keeps just the low
    // bits.
    node->setCameraMask(static_cast<unsigned short>(options->cameraMask()), true);
    // Runs after the 3-D values, and the common options hold an X and Y for position and scale as
    // well. The writer takes both from the same Position3D and Scale3D children, so a change to
    // how one is stored has to be made to the other too.
    if (NodeReader* reader = NodeReader::getInstance()) {
        reader->setPropsWithFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
    }
}

// A table that is rejected still yields a node, with its default properties; null means that the
// node itself could not be made.
engine::Node* Node3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::Node* node = engine::Node::create();
    if (node) {
        setPropsWithFlatBuffers(node, options);
    }
    return node;
}

// ---------------------------------------------------------------------------
// Models

Sprite3DReader* Sprite3DReader::getInstance() {
    return readerInstance<Sprite3DReader>();
}

engine::Ref* Sprite3DReader::createInstance() {
    return getInstance();
}

uint32_t Sprite3DReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                              flatbuffers::FlatBufferBuilder* builder) {
    // The nested part is written first, from the same element; the loop below then picks out the
    // attributes that belong to a model.
    auto node3D = node3DOptionsOf(element, builder);
    bool runAction = false;
    bool isFlipped = false;
    int lightFlag = 0;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "RunAction3D") {
            runAction = xmlBool(attribute->Value());
        } else if (key == "IsFlipped") {
            isFlipped = xmlBool(attribute->Value());
        } else if (key == "LightFlag") {
            const int bit = Node3DReader::lightFlagBit(attribute->Value());
            // A word lightFlagBit refuses keeps the flag so far, which starts at 0. "LIGHT2"
            // stores 4.
            lightFlag = bit < 0 ? lightFlag : bit;
        }
    }
    auto fileData = fileDataOf(element, builder);
    return flat::CreateSprite3DOptions(*builder, node3D, fileData, runAction, isFlipped, lightFlag).o;
}

void Sprite3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::Sprite3DOptions>(table, "Sprite3DReader");
    auto* sprite = dynamic_cast<engine::Sprite3D*>(node);
    if (!options || !sprite) {
        return;
    }
    // The model path comes from a scene file: it stays inside the resource folders.
    const std::string path = existingFile(options->fileData());
    // The animation is taken from the model's own file and repeated without end. A missing file,
    // or one that yields no clip, leaves the sprite still, and the remaining properties are
    // applied all the same.
    if (options->runAction() && !path.empty()) {
        if (engine::Animation3D* clip = engine::Animation3D::create(path, "")) {
            if (engine::Animate3D* animate = engine::Animate3D::create(clip)) {
                sprite->runAction(engine::RepeatForever::create(animate));
            }
        }
    }
    // Either level of nesting may be missing from the table, so each pointer is tested before the
    // colour is reached.
    const flat::Node3DOptions* node3D = options->node3DOptions();
    const flat::NodeOptions* common = node3D ? node3D->nodeOptions() : nullptr;
    if (const flat::FlatColor* color = common ? common->color() : nullptr) {
        // Opacity and colour are touched only where they differ from opaque white. A stored (255,
        // 255, 255, 128) sets the opacity to 128 and leaves the colour alone. This alpha belongs
        // to the colour struct, not to the separate alpha field of NodeOptions.
        if (color->a() != 255) {
            sprite->setOpacity(color->a());
        }
        if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
            sprite->setColor(engine::Color3B(color->r(), color->g(), color->b()));
        }
    }
    // Mirroring a mesh reverses the winding of its triangles, so the faces meant to be seen count
    // as back faces. Culling GL_FRONT keeps those and drops the others.
    if (options->isFlipped()) {
        sprite->setCullFaceEnabled(true);
        sprite->setCullFace(GL_FRONT);
    }
    // A stored 0, meaning that no usable LightFlag was found, becomes mask 1, the same as
    // "LIGHT0"; "LIGHT3" keeps its 8.
    sprite->setLightMask(options->lightFlag() > 1 ? unsigned(options->lightFlag()) : 1u);
    applyNode3D(sprite, node3D);
}

// Makes the sprite, loads its model if the file exists, then applies the properties. The model has
// to come first so that colour, culling and light mask are set on a loaded sprite. Without a
// usable file the sprite is returned with no model but with its properties.
engine::Node* Sprite3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::Sprite3DOptions>(table, "Sprite3DReader");
    engine::Sprite3D* sprite = engine::Sprite3D::create();
    if (!sprite) {
        return nullptr;
    }
    const std::string path = options ? existingFile(options->fileData()) : std::string();
    if (!path.empty()) {
        sprite->initWithFile(path);
    }
    setPropsWithFlatBuffers(sprite, table);
    return sprite;
}

// ---------------------------------------------------------------------------
// Lights

Light3DReader* Light3DReader::getInstance() {
    return readerInstance<Light3DReader>();
}

engine::Ref* Light3DReader::createInstance() {
    return getInstance();
}

uint32_t Light3DReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                             flatbuffers::FlatBufferBuilder* builder) {
    auto node3D = node3DOptionsOf(element, builder);
    // The values stored when an attribute is missing. An unknown Type word also leaves 0, so it is
    // written as a directional light.
    int type = 0;
    int flag = 0;
    float intensity = 1.0f;
    float range = 5.0f;
    float outerAngle = 30.0f;
    bool enabled = true;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        const std::string value = attribute->Value();
        // These numbers must agree with the switch in createNodeWithFlatBuffers, which picks the
        // light class from them.
        if (key == "Type") {
            // Kept word for word: the editor writes the kinds in capitals.
            if (value == "DIRECTIONAL") type = 0;
            else if (value == "POINT") type = 1;
            else if (value == "SPOT") type = 2;
            else if (value == "AMBIENT") type = 3;
        } else if (key == "Flag") {
            const int bit = Node3DReader::lightFlagBit(value);
            flag = bit < 0 ? flag : bit;
        } else if (key == "Intensity") {
            intensity = xmlFloat(value.c_str());
        } else if (key == "Range") {
            range = xmlFloat(value.c_str());
        } else if (key == "OuterAngle") {
            // Kept in degrees as the file has it; halving and conversion to radians wait until the
            // light is made.
            outerAngle = xmlFloat(value.c_str());
        } else if (key == "Enable") {
            enabled = xmlBool(value.c_str());
        }
    }
    return flat::CreateLight3DOptions(*builder, node3D, enabled, type, flag, intensity, range, outerAngle).o;
}

// Sets just the node's part. Intensity, range, flag and the other light values are used in
// createNodeWithFlatBuffers alone, so calling this on an existing node does not change its light.
void Light3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::Light3DOptions>(table, "Light3DReader");
    if (options) {
        applyNode3D(node, options->node3DOptions());
    }
}

// Builds a plain node and hangs the light under it as a child. The node carries the transform from
// the file, which is why the light itself is made at the origin with a fixed direction along Z.
engine::Node* Light3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::Light3DOptions>(table, "Light3DReader");
    engine::Node* node = engine::Node::create();
    if (!node) {
        return nullptr;
    }
    if (options) {
        const engine::Color3B white(255, 255, 255);
        const engine::Vec3 direction(0, 0, 1);
        const engine::Vec3 position(0, 0, 0);
        engine::BaseLight* light = nullptr;
        // Range matters to point and spot lights only; the directional and ambient kinds ignore
        // the stored number.
        switch (options->type()) {
        case 0:
            light = engine::DirectionLight::create(direction, white);
            break;
        case 1:
            light = engine::PointLight::create(position, white, options->range());
            break;
        case 2:
            // The stored angle spans the whole cone, while the light takes half of it in radians,
            // and 0.017453292 is pi / 180. The default of 30 becomes 15 degrees, about 0.2618. The
            // inner angle is fixed at 0.
            light = engine::SpotLight::create(direction, position, white, 0.0f,
                                              options->outerAngle() * 0.5f * 0.017453292f, options->range());
            break;
        case 3:
            light = engine::AmbientLight::create(white);
            break;
        default:
            // Another kind makes no light: the node keeps its properties alone.
            break;
        }
        // The shared settings are applied through the BaseLight pointer, whichever kind was made.
        if (light) {
            light->setIntensity(options->intensity());
            light->setEnabled(options->enabled());
            light->setLightFlag(static_cast<engine::LightFlag>(options->flag()));
            node->addChild(light);
        }
    }
    // Runs after addChild, so a property that the pass hands down to children reaches the light
    // too. It verifies the table again by itself, so a rejected one leaves a bare node.
    setPropsWithFlatBuffers(node, table);
    return node;
}

// ---------------------------------------------------------------------------
// Scripted particle systems

Particle3DReader* Particle3DReader::getInstance() {
    return readerInstance<Particle3DReader>();
}

engine::Ref* Particle3DReader::createInstance() {
    return getInstance();
}

uint32_t Particle3DReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    // Both nested tables are finished before the particle table is created. The script path is the
    // sole thing a particle element adds to a plain 3-D node.
    auto node3D = node3DOptionsOf(element, builder);
    auto fileData = fileDataOf(element, builder);
    return flat::CreateParticle3DOptions(*builder, node3D, fileData).o;
}

// Applies the transform and common options without touching the script, so a system that already
// runs keeps the one it was given at creation.
void Particle3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::Particle3DOptions>(table, "Particle3DReader");
    if (options) {
        applyNode3D(node, options->node3DOptions());
    }
}

engine::Node* Particle3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::Particle3DOptions>(table, "Particle3DReader");
    engine::PSParticleSystem3D* system = engine::PSParticleSystem3D::create();
    // Nothing is applied to a system that could not be made.
    if (!system) {
        return nullptr;
    }
    // The script path comes from a scene file: it stays inside the resource folders.
    const std::string path = options ? existingFile(options->fileData()) : std::string();
    // The script is loaded before the node properties are applied. With no existing file the
    // system stays without one but still gets its properties.
    if (!path.empty()) {
        system->initWithFilePath(path);
    }
    setPropsWithFlatBuffers(system, table);
    // Started last, once script, transform and camera mask are in place, so that it does not begin
    // with default values.
    system->startParticleSystem();
    return system;
}

} // namespace editor
