// The older binary form of armature data: the json tree stored as a binary
// node tree, every value a text. Split from the data reader, which picks this
// decoder by the ".esb" suffix. Objects are read by key, some by position:
// positions are read only after the child count is checked.

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Utils.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace editor {

namespace {

// Compared with getType() before the root is read by key or a colour node by position.
constexpr int kObject = 3;

// A node's children, empty for a node that has none or is no container.
struct Children {
    // Null whenever count is 0 through a failed lookup, which makes begin() and end() equal, so a
    // loop over the children of a missing node simply makes no passes.
    const BinaryJsonNode* first = nullptr;
    int count = 0;

    const BinaryJsonNode* begin() const { return first; }
    const BinaryJsonNode* end() const { return first ? first + count : nullptr; }
    // Out of range gives null. children() and value() accept that null, but key() and is() do not,
    // so a node fetched by position must be checked before its name is read.
    const BinaryJsonNode* at(int index) const { return index >= 0 && index < count ? first + index : nullptr; }
};

// Pairs the loader, which every name, value and child lookup needs, with the load context, so the
// decoders can pass both as one argument. A const BinaryLoad still lets decoders change the
// context: decodeArmature stores the data version through it.
struct BinaryLoad {
    BinaryJsonLoader* loader;
    DataLoadContext* context;

    Children children(const BinaryJsonNode* node) const {
        Children result;
        if (!node) {
            return result;
        }
        result.first = node->getChildren(loader);
        // The node's own count is trusted only when an array came back; otherwise the loops would
        // step through a null pointer.
        result.count = result.first ? node->getChildCount() : 0;
        return result;
    }
    const char* key(const BinaryJsonNode* node) const { return node->getName(loader); }
    const char* value(const BinaryJsonNode* node) const { return node ? node->getValue(loader) : nullptr; }
    bool is(const BinaryJsonNode* node, const char* name) const {
        const char* k = key(node);
        return k && std::strcmp(k, name) == 0;
    }
};

float number(const char* text) {
    return float(engine::utils::atof(text));
}

int integer(const char* text) {
    // A missing value reads as 0, since std::atoi must not be given null. Callers for which 0
    // would be a wrong default check the value themselves.
    return text ? std::atoi(text) : 0;
}

// "1" is on; any other text is off; no value keeps the default (on).
bool flag(const char* text) {
    return !text || std::strcmp(text, "1") == 0;
}

void readColorChildren(const BinaryLoad& load, const BinaryJsonNode* color, BaseData* node) {
    // The channels are read by position with alpha first, so exactly four children are required:
    // "255", "10", "20", "30" give a 255, r 10, g 20, b 30. Anything else leaves the colour as it
    // was.
    if (color->getType(load.loader) != kObject || color->getChildCount() != 4) {
        return;
    }
    const Children c = load.children(color);
    // The node may claim four children and still yield no array; going on would then set every
    // channel to 0.
    if (c.count != 4) {
        return;
    }
    node->a = integer(load.value(c.at(0)));
    node->r = integer(load.value(c.at(1)));
    node->g = integer(load.value(c.at(2)));
    node->b = integer(load.value(c.at(3)));
}

// The pose keys of a bone or frame node; other keys are left to the caller.
void decodeNode(const BinaryLoad& load, const BinaryJsonNode* node, BaseData* data) {
    const float scale = load.context->contentScale;
    // The version is the one the last decoded armature left in the context, so frames follow the
    // same rule as the bones before them. At 1.0 the colour is taken from the first child, at 1.1
    // from the "color" member.
    const bool colorMember = load.context->dataVersion >= 1.1f;
    const Children children = load.children(node);
    for (const BinaryJsonNode& child : children) {
        const char* key = load.key(&child);
        const char* value = load.value(&child);
        if (std::strcmp(key, "x") == 0) {
            // Only the position is scaled: with a content scale of 0.5, "12" becomes 6, while skew
            // and scale factors are taken as written.
            data->x = number(value) * scale;
        } else if (std::strcmp(key, "y") == 0) {
            data->y = number(value) * scale;
        } else if (std::strcmp(key, "z") == 0) {
            data->zOrder = integer(value);
        } else if (std::strcmp(key, "kX") == 0) {
            data->skewX = number(value);
        } else if (std::strcmp(key, "kY") == 0) {
            data->skewY = number(value);
        } else if (std::strcmp(key, "cX") == 0) {
            data->scaleX = number(value);
        } else if (std::strcmp(key, "cY") == 0) {
            data->scaleY = number(value);
        } else if (colorMember && std::strcmp(key, "color") == 0) {
            readColorChildren(load, &child, data);
            data->hasColor = true;
        }
    }
    if (!colorMember && children.count > 0) {
        // Older files kept the colour as the node's first child.
        const BinaryJsonNode* first = children.at(0);
        // A first child without children of its own is an ordinary pose key rather than a colour,
        // and is left alone.
        if (first->getChildCount() > 0 && load.children(first).count > 0) {
            data->hasColor = true;
            readColorChildren(load, first, data);
        }
    }
}

// Reads by position: name at 0, type at 1, skins at 2. The type node's key is checked as well, and
// a mismatch returns null, which makes decodeBone skip the record. Otherwise the caller owns the
// returned object and must release it.
DisplayData* decodeDisplay(const BinaryLoad& load, const BinaryJsonNode* node) {
    const Children children = load.children(node);
    const BinaryJsonNode* typeNode = children.at(1);
    if (!typeNode || !load.is(typeNode, "displayType")) {
        return nullptr;
    }
    const int type = integer(load.value(typeNode));
    DisplayData* display = nullptr;
    switch (type) {
    case CS_DISPLAY_SPRITE: {
        auto* sprite = new SpriteDisplayData();
        if (const char* name = load.value(children.at(0))) {
            sprite->displayName = name;
        }
        // Without a third child this is an empty list and the skin data keeps its defaults.
        const Children skins = load.children(children.at(2));
        if (skins.count > 0) {
            // Both scales apply to the skin's position: a read scale of 2 and a content scale of
            // 0.5 cancel out, so "10" stays 10. Only the first skin is read.
            const float placement = DataReaderHelper::getPositionReadScale() * load.context->contentScale;
            BaseData& skin = sprite->skinData;
            for (const BinaryJsonNode& field : load.children(skins.at(0))) {
                const char* key = load.key(&field);
                const char* value = load.value(&field);
                if (std::strcmp(key, "x") == 0) {
                    skin.x = number(value) * placement;
                } else if (std::strcmp(key, "y") == 0) {
                    skin.y = number(value) * placement;
                } else if (std::strcmp(key, "cX") == 0) {
                    skin.scaleX = number(value);
                } else if (std::strcmp(key, "cY") == 0) {
                    skin.scaleY = number(value);
                } else if (std::strcmp(key, "kX") == 0) {
                    skin.skewX = number(value);
                } else if (std::strcmp(key, "kY") == 0) {
                    skin.skewY = number(value);
                }
            }
        }
        display = sprite;
        break;
    }
    case CS_DISPLAY_ARMATURE:
        display = new ArmatureDisplayData();
        if (const char* name = load.value(node)) {
            display->displayName = name;
        }
        break;
    case CS_DISPLAY_PARTICLE:
        display = new ParticleDisplayData();
        for (const BinaryJsonNode& child : children) {
            const char* plist = load.value(&child);
            // The first "plist" that has a value wins; one without a value is passed over and the
            // search goes on.
            if (!load.is(&child, "plist") || !plist) {
                continue;
            }
            display->displayName = DataReaderHelper::particlePath(plist, load.context);
            break;
        }
        break;
    default:
        // An unknown type still yields a record, so the bone's list does not lose an entry. The
        // type number is kept below, and BoneDisplayFactory creates no node for a type it does not
        // know.
        display = new SpriteDisplayData();
        break;
    }
    display->displayType = type;
    return display;
}

BoneData* decodeBone(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* bone = new BoneData();
    // Two passes over the same children: the shared pose keys first, then the keys only a bone
    // has. Each pass ignores the other's keys.
    decodeNode(load, node, bone);
    for (const BinaryJsonNode& child : load.children(node)) {
        const char* value = load.value(&child);
        if (load.is(&child, "name")) {
            if (value) {
                bone->name = value;
            }
        } else if (load.is(&child, "parent")) {
            if (value) {
                bone->parentName = value;
            }
        } else if (load.is(&child, "display_data")) {
            for (const BinaryJsonNode& displayNode : load.children(&child)) {
                if (DisplayData* display = decodeDisplay(load, &displayNode)) {
                    bone->addDisplayData(display);
                    // The bone keeps its own reference, so the creation reference is dropped. The
                    // decoders below pair every add with a release in the same way.
                    display->release();
                }
            }
        }
    }
    return bone;
}

// Reads by position: version at 1, name at 2, bones at 3. Missing children leave the defaults in
// place.
ArmatureData* decodeArmature(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* armature = new ArmatureData();
    const Children children = load.children(node);
    if (const BinaryJsonNode* version = children.at(1)) {
        armature->dataVersion = number(load.value(version));
        // Must be stored before the bones are decoded, because decodeNode picks the colour layout
        // by it. It stays in the context afterwards and steers the animation decoders too.
        load.context->dataVersion = armature->dataVersion;
    }
    if (const char* name = load.value(children.at(2))) {
        armature->name = name;
    }
    for (const BinaryJsonNode& boneNode : load.children(children.at(3))) {
        BoneData* bone = decodeBone(load, &boneNode);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

// Pose keys are read by decodeNode, the frame's own keys here. Timing depends on the version:
// below 0.3 a frame carries a duration ("dr") and any "fi" is ignored, from 0.3 on it carries an
// index ("fi") and "dr" is ignored.
FrameData* decodeFrame(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* frame = new FrameData();
    decodeNode(load, node, frame);
    const float version = load.context->dataVersion;
    for (const BinaryJsonNode& child : load.children(node)) {
        const char* key = load.key(&child);
        const char* value = load.value(&child);
        if (std::strcmp(key, "twE") == 0) {
            frame->tweenEasing = integer(value);
        } else if (std::strcmp(key, "dI") == 0) {
            // Without the check a missing text would become 0, a real display index, instead of
            // leaving the default.
            if (value) frame->displayIndex = integer(value);
        } else if (std::strcmp(key, "bd_src") == 0) {
            if (value) frame->blendFunc.src = uint32_t(integer(value));
        } else if (std::strcmp(key, "bd_dst") == 0) {
            if (value) frame->blendFunc.dst = uint32_t(integer(value));
        } else if (std::strcmp(key, "tweenFrame") == 0) {
            frame->isTween = flag(value);
        } else if (std::strcmp(key, "evt") == 0) {
            if (value) frame->eventName = value;
        } else if (std::strcmp(key, "dr") == 0) {
            // A duration key without a value counts as one frame.
            if (version < 0.3f) frame->duration = value ? integer(value) : 1;
        } else if (std::strcmp(key, "fi") == 0) {
            if (version >= 0.3f && value) frame->frameIndex = integer(value);
        } else if (std::strcmp(key, "twEP") == 0) {
            // At most 255 children: the count is one byte in the file.
            const Children params = load.children(&child);
            if (params.count > 0) {
                // A repeated key replaces the earlier parameters, so the old array is freed first;
                // deleting null on the first pass does nothing.
                delete[] frame->easingParams;
                frame->easingParams = new float[size_t(params.count)];
                frame->easingParamCount = params.count;
                for (int i = 0; i < params.count; ++i) {
                    frame->easingParams[i] = number(load.value(params.at(i)));
                }
            }
        }
    }
    return frame;
}

MovementBoneData* decodeMovementBone(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* movementBone = new MovementBoneData();
    // Below 0.3 the frames have no index of their own, so the list has to be built through the
    // helpers instead of by plain adding.
    const bool runningIndexes = load.context->dataVersion < 0.3f;
    for (const BinaryJsonNode& child : load.children(node)) {
        const char* value = load.value(&child);
        if (load.is(&child, "name")) {
            if (value) movementBone->name = value;
        } else if (load.is(&child, "dl")) {
            movementBone->delay = number(value);
        } else if (load.is(&child, "frame_data")) {
            for (const BinaryJsonNode& frameNode : load.children(&child)) {
                FrameData* frame = decodeFrame(load, &frameNode);
                if (runningIndexes) {
                    DataReaderHelper::addFrameAtRunningIndex(movementBone, frame);
                } else {
                    movementBone->addFrameData(frame);
                }
                frame->release();
            }
        }
    }
    // Runs once all frames are in, as it works on the whole movement bone, and before the closing
    // frame is appended. Data at 0.2 gets both steps, at 0.5 only the unwrapping, at 1.0 neither.
    if (load.context->dataVersion < 1.0f) {
        DataReaderHelper::unwrapRotations(movementBone);
    }
    if (runningIndexes) {
        DataReaderHelper::appendClosingFrame(movementBone);
    }
    return movementBone;
}

MovementData* decodeMovement(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* movement = new MovementData();
    for (const BinaryJsonNode& child : load.children(node)) {
        const char* key = load.key(&child);
        const char* value = load.value(&child);
        if (std::strcmp(key, "name") == 0) {
            if (value) movement->name = value;
        } else if (std::strcmp(key, "lp") == 0) {
            // Present without a value means looping; when the key is absent, the movement's own
            // default stands.
            movement->loop = flag(value);
        } else if (std::strcmp(key, "drTW") == 0) {
            movement->durationTween = integer(value);
        } else if (std::strcmp(key, "to") == 0) {
            movement->durationTo = integer(value);
        } else if (std::strcmp(key, "dr") == 0) {
            movement->duration = integer(value);
        } else if (std::strcmp(key, "sc") == 0) {
            // A missing value means unscaled, where reading it as 0 would scale the movement away.
            movement->scale = value ? number(value) : 1.0f;
        } else if (std::strcmp(key, "twE") == 0) {
            movement->tweenEasing = integer(value);
        } else if (std::strcmp(key, "mov_bone_data") == 0) {
            for (const BinaryJsonNode& boneNode : load.children(&child)) {
                MovementBoneData* bone = decodeMovementBone(load, &boneNode);
                movement->addMovementBoneData(bone);
                bone->release();
            }
        }
    }
    return movement;
}

AnimationData* decodeAnimation(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* animation = new AnimationData();
    for (const BinaryJsonNode& child : load.children(node)) {
        if (load.is(&child, "name")) {
            if (const char* value = load.value(&child)) animation->name = value;
        } else if (load.is(&child, "mov_data")) {
            for (const BinaryJsonNode& movementNode : load.children(&child)) {
                MovementData* movement = decodeMovement(load, &movementNode);
                animation->addMovement(movement);
                movement->release();
            }
        }
    }
    return animation;
}

ContourData* decodeContour(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* contour = new ContourData();
    for (const BinaryJsonNode& child : load.children(node)) {
        if (!load.is(&child, "vertex")) {
            continue;
        }
        const Children vertices = load.children(&child);
        // Points are added last to first: A, B, C in the file reach the contour as C, B, A, which
        // reverses the direction in which its outline runs.
        for (int i = vertices.count - 1; i >= 0; --i) {
            const Children xy = load.children(vertices.at(i));
            contour->addVertex(engine::Vec2(number(load.value(xy.at(0))), number(load.value(xy.at(1)))));
        }
        // Only the first "vertex" list counts.
        break;
    }
    return contour;
}

TextureData* decodeTexture(const BinaryLoad& load, const BinaryJsonNode* node) {
    auto* texture = new TextureData();
    for (const BinaryJsonNode& child : load.children(node)) {
        const char* key = load.key(&child);
        const char* value = load.value(&child);
        // Tested before the value check below, because this key is a container whose content lies
        // in its children and which may have no text of its own.
        if (std::strcmp(key, "contour_data") == 0) {
            for (const BinaryJsonNode& contourNode : load.children(&child)) {
                ContourData* contour = decodeContour(load, &contourNode);
                texture->addContourData(contour);
                contour->release();
            }
        } else if (!value) {
            // Keys without a value leave the texture's defaults untouched, and the branches after
            // this one can use the text without checking it.
            continue;
        } else if (std::strcmp(key, "name") == 0) {
            texture->name = value;
        } else if (std::strcmp(key, "width") == 0) {
            texture->width = number(value);
        } else if (std::strcmp(key, "height") == 0) {
            texture->height = number(value);
        } else if (std::strcmp(key, "pX") == 0) {
            texture->pivotX = number(value);
        } else if (std::strcmp(key, "pY") == 0) {
            texture->pivotY = number(value);
        }
    }
    return texture;
}

} // namespace

// Decodes the whole tree in one pass over the root's keys, in file order. Order matters: the
// content scale affects only what follows it, and the version read from an armature governs the
// animations after it. Each decoded object is passed to handOver with its creation reference and
// is not released here. Sprite sheets come last, once all records are handed over.
void DataReaderHelper::addDataFromBinary(const char* bytes, size_t size, DataLoadContext* context) {
    BinaryJsonLoader loader;
    // The checks run left to right, so the parser is never given null or empty input. On failure
    // the context is left as it was.
    if (!bytes || size == 0 || !loader.parseBinary(bytes, size, context->filename)) {
        engine::log("armature data \"%s\": not a binary tree; nothing loaded", context->filename.c_str());
        return;
    }
    const BinaryJsonNode* root = loader.getRootNode();
    // Points at the local loader, so it is valid only during this call; the decoders copy names
    // into strings rather than keeping the loader's text.
    const BinaryLoad load{&loader, context};
    if (!root || root->getType(&loader) != kObject) {
        engine::log("armature data \"%s\": the tree's root is no object; nothing loaded", context->filename.c_str());
        return;
    }

    // Reset for each file, so that one without "content_scale" is read at 1 and does not inherit
    // the scale of a file loaded earlier with the same context.
    context->contentScale = 1.0f;
    const Children rootChildren = load.children(root);
    for (const BinaryJsonNode& child : rootChildren) {
        const char* key = load.key(&child);
        if (std::strcmp(key, "content_scale") == 0) {
            context->contentScale = number(load.value(&child));
        } else if (std::strcmp(key, "armature_data") == 0) {
            for (const BinaryJsonNode& node : load.children(&child)) {
                handOver(decodeArmature(load, &node), context);
            }
        } else if (std::strcmp(key, "animation_data") == 0) {
            for (const BinaryJsonNode& node : load.children(&child)) {
                handOver(decodeAnimation(load, &node), context);
            }
        } else if (std::strcmp(key, "texture_data") == 0) {
            for (const BinaryJsonNode& node : load.children(&child)) {
                handOver(decodeTexture(load, &node), context);
            }
        }
    }

    if (!mayLoadSpriteSheets(context) || rootChildren.count == 0) {
        return;
    }
    // Collects the entries of every "config_file_path" node in file order, so that addSpriteSheets
    // is called once with the full list. The pointers are borrowed from the loader and must be
    // used before this function returns.
    std::vector<const char*> sheets;
    for (const BinaryJsonNode& child : rootChildren) {
        if (!load.is(&child, "config_file_path")) {
            continue;
        }
        for (const BinaryJsonNode& entry : load.children(&child)) {
            sheets.push_back(load.value(&entry));
        }
    }
    addSpriteSheets(sheets, context, false);
}

} // namespace editor
