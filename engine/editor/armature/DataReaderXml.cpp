// The XML form of armature data: degrees, y down, one duration per key frame,
// and the frames of a child bone stored in armature space, made relative to
// the parent bone here. Split from the data reader, which picks this decoder
// by the ".xml" suffix.

#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/editor/armature/TransformUtils.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

namespace editor {

namespace {

using tinyxml2::XMLElement;

// Turns 90 degrees into about 1.5708. Vertical skews are multiplied by its negative.
constexpr float kDegreesToRadians = 0.017453292f;
// From this tool version on, frames and sub-textures carry "engine_" coordinates.
constexpr float kEngineCoordinatesVersion = 2.0f;

// Chooses attribute names by tool version, so one decoder reads both layouts. The version is
// looked up through the context on each call and must be stored there before the first name is
// asked for.
struct XmlLoad {
    DataLoadContext* context;
    bool engineCoordinates() const { return context->toolVersion >= kEngineCoordinatesVersion; }
    const char* xName() const { return engineCoordinates() ? "engine_x" : "x"; }
    const char* yName() const { return engineCoordinates() ? "engine_y" : "y"; }
    const char* pivotXName() const { return engineCoordinates() ? "engine_pX" : "pX"; }
    const char* pivotYName() const { return engineCoordinates() ? "engine_pY" : "pY"; }
};

void skipped(const DataLoadContext* context, const char* what) {
    engine::log("armature data \"%s\": %s; skipped", context->filename.c_str(), what);
}

// A missing attribute leaves the field at the record's default.
void assignIfPresent(std::string& field, const XMLElement* element, const char* name) {
    if (const char* text = element->Attribute(name)) {
        field = text;
    }
}

// "NaN" is linear; the editor's 2 (ease in and out) is the engine's curve 3.
void readEasing(const XMLElement* element, int* easing) {
    // Without the attribute the easing keeps the value its record was built with.
    const char* text = element->Attribute("twE");
    if (!text) {
        return;
    }
    // Has to be matched as text, since it does not parse as an integer and would otherwise leave
    // the default in place.
    if (std::strcmp(text, "NaN") == 0) {
        *easing = 0;
        return;
    }
    int value = 0;
    // Text that is not a number changes nothing.
    if (element->QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS) {
        *easing = value == 2 ? 3 : value;
    }
}

// Any kind other than 3, 5 or 8 takes the last pair. A frame without a "bd" attribute does not
// come here and keeps its record's own blend function.
engine::BlendFunc blendOfKind(int kind) {
    switch (kind) {
    case 3:
        return {0x306u, 0x303u};
    case 5:
        return {1u, 0x301u};
    case 8:
        return {0x302u, 1u};
    default:
        return {1u, 0x303u};
    }
}

// A percentage multiplier plus an offset, as the editor stores colour.
int colorChannel(const XMLElement* element, const char* offsetName, const char* percentName) {
    int offset = 100;
    int percent = 0;
    element->QueryIntAttribute(offsetName, &offset);
    element->QueryIntAttribute(percentName, &percent);
    // An offset of 10 with a percentage of 50 gives about 137.5, stored as 137. The result is held
    // to int's range, not to 0 to 255.
    return DataReaderHelper::clampedInt(double(percent) * 2.55 + double(offset));
}

// The caller has already checked that the bone has a name. Apart from the names, the draw order
// and the displays, nothing is read, so the bone's pose keeps its defaults.
BoneData* decodeBone(const XMLElement* xml) {
    auto* bone = new BoneData();
    assignIfPresent(bone->name, xml, "name");
    assignIfPresent(bone->parentName, xml, "parent");
    xml->QueryIntAttribute("z", &bone->zOrder);
    for (const XMLElement* d = xml->FirstChildElement("d"); d; d = d->NextSiblingElement("d")) {
        int isArmature = 0;
        DisplayData* display = nullptr;
        // A missing, unreadable or zero "isArmature" makes the display a sprite.
        if (d->QueryIntAttribute("isArmature", &isArmature) == tinyxml2::XML_SUCCESS && isArmature != 0) {
            display = new ArmatureDisplayData();
        } else {
            display = new SpriteDisplayData();
        }
        assignIfPresent(display->displayName, d, "name");
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

ArmatureData* decodeArmature(const XMLElement* xml, const XmlLoad& load) {
    auto* armature = new ArmatureData();
    // Needs the attribute to be present, as a std::string cannot be assigned from null;
    // addDataFromXml checks it first.
    armature->name = xml->Attribute("name");
    for (const XMLElement* b = xml->FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
        // Movements find their bones by name, so a bone without one could not be reached.
        if (!b->Attribute("name")) {
            skipped(load.context, "a bone without a name");
            continue;
        }
        BoneData* bone = decodeBone(b);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

// A parent frame's pose, converted as frames are (but not scaled).
void readParentPose(const XMLElement* xml, const XmlLoad& load, BaseData* pose) {
    float x = 0.0f, y = 0.0f, skewX = 0.0f, skewY = 0.0f;
    xml->QueryFloatAttribute(load.xName(), &x);
    xml->QueryFloatAttribute(load.yName(), &y);
    xml->QueryFloatAttribute("kX", &skewX);
    xml->QueryFloatAttribute("kY", &skewY);
    pose->x = x;
    // The file's y runs down and the engine's runs up, so a y of 20 becomes -20. Flipping that
    // axis also turns the sign of skewY two lines below.
    pose->y = -y;
    pose->skewX = skewX * kDegreesToRadians;
    pose->skewY = skewY * -kDegreesToRadians;
}

// Attributes that are absent leave the record's defaults in place. A null parentFrame means that
// the frame stays as the file gives it, merely converted in units and axes.
FrameData* decodeFrame(const XMLElement* xml, const XMLElement* parentFrame, const XmlLoad& load) {
    auto* frame = new FrameData();
    assignIfPresent(frame->movementName, xml, "mov");
    assignIfPresent(frame->eventName, xml, "evt");
    assignIfPresent(frame->soundName, xml, "sd");
    assignIfPresent(frame->soundEffectName, xml, "sdE");
    xml->QueryBoolAttribute("tweenFrame", &frame->isTween);

    const float readScale = DataReaderHelper::getPositionReadScale();
    // Shared by the position and skew queries, and used just after a query succeeds, because
    // tinyxml2 leaves it unchanged on failure.
    float value = 0.0f;
    if (xml->QueryFloatAttribute(load.xName(), &value) == tinyxml2::XML_SUCCESS) {
        frame->x = value * readScale;
    }
    if (xml->QueryFloatAttribute(load.yName(), &value) == tinyxml2::XML_SUCCESS) {
        frame->y = -value * readScale;
    }
    // Queried straight into the record: no conversion is needed, and a missing attribute keeps the
    // default scale.
    xml->QueryFloatAttribute("cX", &frame->scaleX);
    xml->QueryFloatAttribute("cY", &frame->scaleY);
    if (xml->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS) {
        frame->skewX = value * kDegreesToRadians;
    }
    if (xml->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS) {
        // Signs and units must match readParentPose, since the two poses are combined at the end.
        frame->skewY = value * -kDegreesToRadians;
    }
    xml->QueryIntAttribute("dr", &frame->duration);
    xml->QueryIntAttribute("dI", &frame->displayIndex);
    xml->QueryIntAttribute("z", &frame->zOrder);
    xml->QueryFloatAttribute("twR", &frame->tweenRotate);
    int blendKind = 0;
    if (xml->QueryIntAttribute("bd", &blendKind) == tinyxml2::XML_SUCCESS) {
        frame->blendFunc = blendOfKind(blendKind);
    }
    readEasing(xml, &frame->tweenEasing);

    // hasColor is set just when the element exists, so frames without one are told apart from
    // those with a stored colour.
    if (const XMLElement* color = xml->FirstChildElement("colorTransform")) {
        frame->a = colorChannel(color, "a", "aM");
        frame->r = colorChannel(color, "r", "rM");
        frame->g = colorChannel(color, "g", "gM");
        frame->b = colorChannel(color, "b", "bM");
        frame->hasColor = true;
    }

    // Done last: the frame has to be in radians with y up before the parent's pose is taken out of
    // it.
    if (parentFrame) {
        BaseData parentPose;
        readParentPose(parentFrame, load, &parentPose);
        TransformUtils::transformFromParent(*frame, parentPose);
    }
    return frame;
}

// Null when the element holds no frames.
MovementBoneData* decodeMovementBone(const XMLElement* xml, const XMLElement* parentXml, const XmlLoad& load) {
    // Checked before anything is allocated, so the early return has nothing to release.
    if (!xml->FirstChildElement("f")) {
        skipped(load.context, "a movement bone without frames");
        return nullptr;
    }
    auto* movementBone = new MovementBoneData();
    movementBone->name = xml->Attribute("name");
    xml->QueryFloatAttribute("sc", &movementBone->scale);
    float delay = 0.0f;
    if (xml->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS) {
        // A positive delay is stored one lower, so 1 becomes 0 and 3 becomes 2; zero and negative
        // values stay.
        movementBone->delay = delay > 0.0f ? delay - 1.0f : delay;
    }

    // Gathered up front so that the loop below can move through the parent's frames by index while
    // it follows the child's.
    std::vector<const XMLElement*> parentFrames;
    if (parentXml) {
        for (const XMLElement* f = parentXml->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
            parentFrames.push_back(f);
        }
    }

    // Totals in 64 bits: durations come from the file.
    long long total = 0;
    const XMLElement* parentFrame = nullptr;
    long long parentStart = 0;
    int parentDuration = 0;
    size_t parentIndex = 0;
    for (const XMLElement* f = xml->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
        if (parentXml) {
            // Finds the parent frame playing when the child's frame starts. With parent durations
            // 10 and 5 and child durations 4, 8 and 3, the child's frames start at 0, 4 and 12:
            // the first two use the parent's first frame and the third its second, which covers 10
            // to 15. The position is kept between child frames, and past the parent's end its last
            // frame stays in use.
            while (parentIndex < parentFrames.size() &&
                   (!parentFrame || total < parentStart || total >= parentStart + parentDuration)) {
                // Adds the length of the frame being left, so it has to come before the next
                // duration is read.
                parentStart += parentDuration;
                parentFrame = parentFrames[parentIndex];
                parentFrame->QueryIntAttribute("dr", &parentDuration);
                ++parentIndex;
            }
        }
        FrameData* frame = decodeFrame(f, parentFrame, load);
        movementBone->addFrameData(frame);
        // Set after the frame was added, which works because the list holds the same object, and
        // before the total moves on to the next start.
        frame->frameIndex = DataReaderHelper::clampedInt(double(total));
        total += frame->duration;
        movementBone->duration = float(total);
        frame->release();
    }

    // Runs after every frame was made relative to its parent, because that step can change skews.
    // The closing frame then lands on the total left by the loop.
    DataReaderHelper::unwrapRotations(movementBone);
    DataReaderHelper::appendClosingFrame(movementBone);
    return movementBone;
}

// The armature supplies what the movement's XML does not state: which bone is the parent of which.
MovementData* decodeMovement(const XMLElement* xml, const ArmatureData* armature, const XmlLoad& load) {
    auto* movement = new MovementData();
    movement->name = xml->Attribute("name");
    xml->QueryIntAttribute("dr", &movement->duration);
    xml->QueryIntAttribute("to", &movement->durationTo);
    xml->QueryIntAttribute("drTW", &movement->durationTween);
    int loop = 0;
    if (xml->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS) {
        movement->loop = loop != 0;
    }
    readEasing(xml, &movement->tweenEasing);

    for (const XMLElement* b = xml->FirstChildElement("b"); b; b = b->NextSiblingElement("b")) {
        const char* name = b->Attribute("name");
        if (!name) {
            skipped(load.context, "a movement bone without a name");
            continue;
        }
        // When a name appears twice, the first entry is kept and the later one is passed over
        // without a log line.
        if (movement->getMovementBoneData(name)) {
            continue;
        }
        const BoneData* bone = armature->getBoneData(name);
        if (!bone) {
            skipped(load.context, "a movement bone of no bone of its armature");
            continue;
        }
        // Stays null for a root bone, and also when the parent has no entry in this movement; the
        // child's frames then are not made relative.
        const XMLElement* parentXml = nullptr;
        if (!bone->parentName.empty()) {
            // Searches from the start of the movement, so a parent may stand after its child. The
            // raw XML is used rather than a decoded parent, whose frames would already be relative
            // to its own parent.
            for (const XMLElement* p = xml->FirstChildElement("b"); p; p = p->NextSiblingElement("b")) {
                const char* parentName = p->Attribute("name");
                if (parentName && bone->parentName == parentName) {
                    parentXml = p;
                    break;
                }
            }
        }
        MovementBoneData* movementBone = decodeMovementBone(b, parentXml, load);
        // Null means that the element had no frames, and the movement simply goes without that
        // bone.
        if (movementBone) {
            movement->addMovementBoneData(movementBone);
            movementBone->release();
        }
    }
    return movement;
}

// The armature must be the one of the same name, found by the caller; it is passed on so that each
// movement can look up its bones.
AnimationData* decodeAnimation(const XMLElement* xml, const ArmatureData* armature, const XmlLoad& load) {
    auto* animation = new AnimationData();
    animation->name = xml->Attribute("name");
    for (const XMLElement* mov = xml->FirstChildElement("mov"); mov; mov = mov->NextSiblingElement("mov")) {
        if (!mov->Attribute("name")) {
            skipped(load.context, "a movement without a name");
            continue;
        }
        MovementData* movement = decodeMovement(mov, armature, load);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

TextureData* decodeTexture(const XMLElement* xml, const XmlLoad& load) {
    auto* texture = new TextureData();
    assignIfPresent(texture->name, xml, "name");
    // Zero when missing, which the divisions below test for.
    float pivotX = 0.0f, pivotY = 0.0f, width = 0.0f, height = 0.0f;
    xml->QueryFloatAttribute(load.pivotXName(), &pivotX);
    xml->QueryFloatAttribute(load.pivotYName(), &pivotY);
    xml->QueryFloatAttribute("width", &width);
    xml->QueryFloatAttribute("height", &height);
    // A region without extent on an axis has no pivot to place on it.
    texture->pivotX = width != 0.0f ? pivotX / width : 0.0f;
    // The pivot is stored as a fraction of the size, measured from the bottom. A height of 50 with
    // a pivot 10 from the top gives 0.8; on the x axis, a width of 40 with a pivot of 10 gives
    // 0.25.
    texture->pivotY = height != 0.0f ? (height - pivotY) / height : 0.0f;

    for (const XMLElement* con = xml->FirstChildElement("con"); con; con = con->NextSiblingElement("con")) {
        auto* contour = new ContourData();
        for (const XMLElement* vt = con->FirstChildElement("con_vt"); vt; vt = vt->NextSiblingElement("con_vt")) {
            float x = 0.0f, y = 0.0f;
            vt->QueryFloatAttribute("x", &x);
            vt->QueryFloatAttribute("y", &y);
            // y is flipped as it is for frames. The vertices keep the file's order, unlike in the
            // JSON decoder.
            contour->addVertex(engine::Vec2(x, -y));
        }
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

} // namespace

void DataReaderHelper::addDataFromXml(const std::string& content, DataLoadContext* context) {
    // The XML parser recurses once an element.
    if (!engine::xmlNestingAllowed("armature data", context->filename, content.data(), content.size())) {
        return;
    }
    tinyxml2::XMLDocument document;
    // A text can parse without having a root element, so both are checked before the root is used.
    if (document.Parse(content.c_str(), content.size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
        engine::log("armature data \"%s\": not an XML document; nothing loaded", context->filename.c_str());
        return;
    }
    const XMLElement* root = document.RootElement();
    // Must come before the first attribute name is chosen. Without a version the value stays 0,
    // which selects the plain "x" and "y" names.
    root->QueryFloatAttribute("version", &context->toolVersion);
    const XmlLoad load{context};

    // Armatures go first because the animations below look theirs up in the manager, where
    // handOver has just put them.
    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* xml = armatures->FirstChildElement("armature"); xml;
             xml = xml->NextSiblingElement("armature")) {
            if (!xml->Attribute("name")) {
                skipped(context, "an armature without a name");
                continue;
            }
            handOver(decodeArmature(xml, load), context);
        }
    }

    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        for (const XMLElement* xml = animations->FirstChildElement("animation"); xml;
             xml = xml->NextSiblingElement("animation")) {
            const char* name = xml->Attribute("name");
            if (!name) {
                skipped(context, "an animation without a name");
                continue;
            }
            // An animation belongs to the armature of the same name. The lookup goes to the
            // manager rather than to this document, so an armature the manager already held will
            // do as well.
            const ArmatureData* armature = manager->getArmatureData(name);
            if (!armature) {
                skipped(context, "an animation of no armature");
                continue;
            }
            handOver(decodeAnimation(xml, armature, load), context);
        }
    }

    // Textures depend on neither of the sections above, so they are handed over even when those
    // were absent or had entries skipped.
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* xml = atlas->FirstChildElement("SubTexture"); xml;
             xml = xml->NextSiblingElement("SubTexture")) {
            handOver(decodeTexture(xml, load), context);
        }
    }
}

} // namespace editor
