/*
 * Loads a skeleton, advances its clock and turns its slots into triangle commands for one of two
 * batches. initWithJsonFile takes over the atlas, reads the data and ends in initialize, which
 * draw and getBoundingBox depend on for the clipper and the scratch buffer. draw walks the slots
 * in draw order, writes world positions straight into frame memory, and sends clipped attachments
 * through the clipper before queuing them. Two-colour commands are staged by their batch, so draw
 * finishes by deciding whether the last one must flush.
 */
#include "engine/skeleton/SkeletonRenderer.h"

#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/AttachmentVertices.h"
#include "engine/skeleton/SkeletonBatch.h"
#include "engine/skeleton/SkeletonTwoColorBatch.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonClipping.h"
#include "engine/skeleton/runtime/SkeletonJson.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace skeleton {

namespace {

// Floats per vertex in the two vertex formats.
constexpr int kPlainStride = sizeof(engine::V3F_C4B_T2F) / sizeof(float);
// Strides are counted in floats, not bytes, because the runtime writes x and y through a float
// pointer and steps by this many floats to reach the next vertex.
constexpr int kTwoColorStride = sizeof(V3F_C4B_C4B_T2F) / sizeof(float);

// A colour channel computed in 0 .. 255, truncated to a byte.
uint8_t channel(float value) {
    // Written as a negated test so that NaN also ends up as 0. Converting a NaN or an out-of-range
    // float to a byte would be undefined. In between the fraction is dropped: 127.5 gives 127.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

// Premultiplied colours already carry their alpha, so the source factor is GL_ONE; otherwise
// GL_SRC_ALPHA applies it while blending. Additive with straight alpha thus gives {GL_SRC_ALPHA,
// GL_ONE}. Multiply and screen use the same factors in both cases.
engine::BlendFunc blendFor(skBlendMode mode, bool premultipliedAlpha) {
    const uint32_t source = premultipliedAlpha ? GL_ONE : GL_SRC_ALPHA;
    switch (mode) {
    case SK_BLEND_MODE_ADDITIVE:
        return {source, GL_ONE};
    case SK_BLEND_MODE_MULTIPLY:
        return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case SK_BLEND_MODE_SCREEN:
        return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    default:
        return {source, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// The largest world-vertex span of any attachment of the skeleton's skins.
size_t largestAttachment(const skSkeletonData* data) {
    // Starts at the 8 floats of a region, four corners of x and y, so a skeleton without meshes
    // still gets a usable size. Spans are in floats, two per vertex.
    size_t largest = 8;
    for (const skSkin* skin : data->skins) {
        for (const auto& entries : skin->attachments) {
            for (const skSkinEntry& entry : entries) {
                if (entry.attachment->type == SK_ATTACHMENT_MESH) {
                    const auto* mesh = static_cast<const skMeshAttachment*>(entry.attachment);
                    largest = std::max(largest, static_cast<size_t>(mesh->worldVerticesLength));
                }
            }
        }
    }
    return largest;
}

} // namespace

SkeletonRenderer::SkeletonRenderer() = default;

// The data is reached through _skeleton, so it has to be disposed while that pointer is still
// good, and only when this node owns it.
SkeletonRenderer::~SkeletonRenderer() {
    if (_ownsSkeletonData && _skeleton) {
        skSkeletonData_dispose(_skeleton->data);
    }
    skSkeleton_dispose(_skeleton);
    skAtlas_dispose(_atlas);
    skAttachmentLoader_dispose(_attachmentLoader);
    delete[] _worldVertices;
    skSkeletonClipping_dispose(_clipper);
}

bool SkeletonRenderer::initWithJsonFile(const std::string& skeletonDataFile, skAtlas* atlas, float scale) {
    if (!Node::init()) {
        return false;
    }
    installEngineHooks();
    // From here on the node owns the atlas, and the destructor disposes it even if reading the
    // skeleton fails below. When Node::init fails, the atlas has not been taken over.
    _atlas = atlas;
    _attachmentLoader = EngineAttachmentLoader_create(_atlas);
    skSkeletonJson* json = skSkeletonJson_create(_attachmentLoader);
    // Has to be set before the read, which applies the scale while it builds the data.
    json->scale = scale;
    skSkeletonData* data = skSkeletonJson_readSkeletonDataFile(json, skeletonDataFile.c_str());
    if (!data) {
        if (json->error == engine::nestingReason()) {
            // The line every reader logs for a file nested too deep.
            engine::logNestingRefused("skeleton", skeletonDataFile);
        } else {
            engine::log("Skeleton: cannot read the skeleton %s: %s", skeletonDataFile.c_str(),
                        json->error.c_str());
        }
        // The reader holds the error text, so it is disposed only after the message has been
        // logged.
        skSkeletonJson_dispose(json);
        return false;
    }
    skSkeletonJson_dispose(json);
    _skeleton = skSkeleton_create(data);
    _ownsSkeletonData = true;
    // Comes after _skeleton is set, because the scratch buffer is sized from the skeleton's data.
    // The call is virtual: a SkeletonAnimation runs its own override here.
    initialize();
    return true;
}

// Can run more than once: the buffer and the clipper are made the first time and kept, while the
// blend function, the premultiplied flag and the program state go back to their defaults on every
// call.
void SkeletonRenderer::initialize() {
    if (!_worldVertices) {
        // A largest mesh of 300 floats still gets kMinWorldVertices, 1000; one of 1400 floats gets
        // 1400. The size is not revised later, which is why getBoundingBox checks against it.
        _worldVerticesCapacity = std::max(kMinWorldVertices, _skeleton ? largestAttachment(_skeleton->data) : 0);
        _worldVertices = new float[_worldVerticesCapacity];
    }
    if (!_clipper) {
        _clipper = skSkeletonClipping_create();
    }
    _blendFunc = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    setOpacityModifyRGB(true);
    setGLProgramState(
        engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

void SkeletonRenderer::setBlendFunc(const engine::BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
}

engine::BlendFunc SkeletonRenderer::getBlendFunc() const {
    return _blendFunc;
}

// draw reads this flag twice for each visible slot, for the colour multiplier and for the blend
// source factor. The two must agree, or colours would be multiplied by alpha twice or not at all.
void SkeletonRenderer::setOpacityModifyRGB(bool value) {
    _premultipliedAlpha = value;
}

bool SkeletonRenderer::isOpacityModifyRGB() const {
    return _premultipliedAlpha;
}

// The cast relies on the renderer object being an AttachmentVertices. draw gets its vertices
// through this virtual method, so an override can substitute others; a null result makes draw skip
// the slot.
AttachmentVertices* SkeletonRenderer::getAttachmentVertices(skRegionAttachment* attachment) const {
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

AttachmentVertices* SkeletonRenderer::getAttachmentVertices(skMeshAttachment* attachment) const {
    return static_cast<AttachmentVertices*>(attachment->rendererObject);
}

// Updates are scheduled on entering and unscheduled on leaving, so the skeleton's clock stands
// still while the node is out of the running scene.
void SkeletonRenderer::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonRenderer::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

// Only the skeleton gets the scaled time; Node::update sees the real one. With a time scale of
// 0.5, a frame of 0.016 s moves the skeleton on by 0.008 s.
void SkeletonRenderer::update(float deltaTime) {
    Node::update(deltaTime);
    skSkeleton_update(_skeleton, deltaTime * _timeScale);
}

// Neither update nor draw in this class calls this, so code that changes the pose has to do so
// before positions are computed from the bones.
void SkeletonRenderer::updateWorldTransform() {
    skSkeleton_updateWorldTransform(_skeleton);
}

void SkeletonRenderer::setToSetupPose() {
    skSkeleton_setToSetupPose(_skeleton);
}

void SkeletonRenderer::setBonesToSetupPose() {
    skSkeleton_setBonesToSetupPose(_skeleton);
}

void SkeletonRenderer::setSlotsToSetupPose() {
    skSkeleton_setSlotsToSetupPose(_skeleton);
}

bool SkeletonRenderer::setSkin(const char* skinName) {
    return skSkeleton_setSkinByName(_skeleton, skinName);
}

bool SkeletonRenderer::setAttachment(const std::string& slotName, const char* attachmentName) {
    return skSkeleton_setAttachment(_skeleton, slotName.c_str(), attachmentName);
}

// For each slot: find the attachment's vertices, reserve frame memory, compute world positions in
// it, work out the colours, clip if a clip is open, then queue one command. Every way out of the
// loop body passes the slot to skSkeletonClipping_clipEnd, because a clip is closed by reaching
// its end slot. If that slot were skipped without the call, the clip would go on cutting the slots
// after it.
void SkeletonRenderer::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t transformFlags) {
    SkeletonBatch* batch = SkeletonBatch::getInstance();
    SkeletonTwoColorBatch* twoColorBatch = SkeletonTwoColorBatch::getInstance();
    engine::GLProgramState* twoColorState = twoColorBatch->getTwoColorGLProgramState();
    // Two-colour drawing is chosen by comparing program state pointers. When the batch has no
    // state, the null check keeps a node without one from matching it.
    const bool twoColor = twoColorState && getGLProgramState() == twoColorState;
    if (!_skeleton) {
        return;
    }

    const engine::Color3B& displayed = getDisplayedColor();
    const float nodeR = displayed.r / 255.0f;
    const float nodeG = displayed.g / 255.0f;
    const float nodeB = displayed.b / 255.0f;
    const float nodeA = getDisplayedOpacity() / 255.0f;
    const skColor& skeletonColor = _skeleton->color;
    const int stride = twoColor ? kTwoColorStride : kPlainStride;
    // Remembered across the slots because only after the loop is it known which two-colour command
    // is the node's last.
    TwoColorTrianglesCommand* lastTwoColorCommand = nullptr;

    for (skSlot* slot : _skeleton->drawOrder) {
        skAttachment* attachment = slot->attachment;
        if (!attachment || (attachment->type != SK_ATTACHMENT_REGION && attachment->type != SK_ATTACHMENT_MESH)) {
            // A clipping attachment draws nothing itself. It opens a clip that affects the slots
            // following it in draw order.
            if (attachment && attachment->type == SK_ATTACHMENT_CLIPPING) {
                skSkeletonClipping_clipStart(_clipper, slot, static_cast<skClippingAttachment*>(attachment));
            }
            skSkeletonClipping_clipEnd(_clipper, slot);
            continue;
        }

        AttachmentVertices* vertices = nullptr;
        skColor attachmentColor;
        if (attachment->type == SK_ATTACHMENT_REGION) {
            auto* region = static_cast<skRegionAttachment*>(attachment);
            vertices = getAttachmentVertices(region);
            attachmentColor = {region->r, region->g, region->b, region->a};
        } else {
            auto* mesh = static_cast<skMeshAttachment*>(attachment);
            vertices = getAttachmentVertices(mesh);
            attachmentColor = {mesh->r, mesh->g, mesh->b, mesh->a};
        }
        if (!vertices) {
            skSkeletonClipping_clipEnd(_clipper, slot);
            continue;
        }
        // These are the attachment's own triangles. The unclipped paths below pass its indices on
        // without copying them, so they must stay alive until the command has been drawn.
        const engine::TrianglesCommand::Triangles& source = *vertices->_triangles;
        const int vertexCount = source.vertCount;

        // Positions (and texture coordinates) straight into the frame memory.
        engine::V3F_C4B_T2F* plain = nullptr;
        V3F_C4B_C4B_T2F* dual = nullptr;
        float* positions = nullptr;
        float* uvs = nullptr;
        if (twoColor) {
            dual = twoColorBatch->allocateVertices(static_cast<uint32_t>(vertexCount));
            // The source has the plain layout, so fields are copied one by one. x and y come from
            // the runtime below, and both colours are filled in once they are known.
            for (int i = 0; i < vertexCount; ++i) {
                dual[i].position.z = 0.0f;
                dual[i].texCoords = source.verts[i].texCoords;
            }
            positions = &dual[0].position.x;
            uvs = &dual[0].texCoords.u;
        } else {
            plain = batch->allocateVertices(static_cast<uint32_t>(vertexCount));
            // The layouts match here, so a block copy brings texture coordinates and z along. x, y
            // and the colour are overwritten afterwards.
            std::memcpy(plain, source.verts, sizeof(engine::V3F_C4B_T2F) * static_cast<size_t>(vertexCount));
            // Both pointers lead into the same interleaved array; together with the stride they
            // let the runtime and the clipper step through it directly.
            positions = &plain[0].vertices.x;
            uvs = &plain[0].texCoords.u;
        }
        if (attachment->type == SK_ATTACHMENT_REGION) {
            skRegionAttachment_computeWorldVertices(static_cast<skRegionAttachment*>(attachment), slot->bone,
                                                    positions, 0, stride);
        } else {
            skVertexAttachment_computeWorldVertices(static_cast<skMeshAttachment*>(attachment), slot, 0,
                                                    vertexCount * stride, positions, 0, stride);
        }

        // Already on the 0 to 255 scale: with a slot alpha of 0.5 and the others at 1 this is
        // 127.5, stored as the byte 127.
        const float alpha = nodeA * skeletonColor.a * slot->color.a * 255 * attachmentColor.a;
        if (alpha == 0.0f) {
            // Its vertices stay taken until the frame ends.
            skSkeletonClipping_clipEnd(_clipper, slot);
            continue;
        }
        // With premultiplied alpha the colour channels are scaled by alpha, which already contains
        // the factor 255. Full red at half alpha becomes 127 this way and stays 255 with straight
        // alpha.
        const float multiplier = _premultipliedAlpha ? alpha : 255;
        const engine::Color4B color(
            channel(nodeR * skeletonColor.r * slot->color.r * multiplier * attachmentColor.r),
            channel(nodeG * skeletonColor.g * slot->color.g * multiplier * attachmentColor.g),
            channel(nodeB * skeletonColor.b * slot->color.b * multiplier * attachmentColor.b), channel(alpha));
        // Black is the neutral dark colour: the two-colour fragment shader then reduces to texel
        // times light colour. That shader does not read the dark alpha.
        engine::Color4B darkColor(0, 0, 0, 1);
        if (twoColor && slot->hasDarkColor) {
            // Node, skeleton and attachment colours do not tint the dark colour, and it is not
            // premultiplied here; the fragment shader multiplies it by the final alpha.
            darkColor.r = channel(slot->darkColor.r * 255);
            darkColor.g = channel(slot->darkColor.g * 255);
            darkColor.b = channel(slot->darkColor.b * 255);
        }
        const engine::BlendFunc blend = blendFor(slot->data->blendMode, _premultipliedAlpha);
        engine::Texture2D* texture = vertices->_texture;

        if (skSkeletonClipping_isClipping(_clipper)) {
            // The clipper reads the positions just written and leaves its result in arrays of its
            // own. Only after this call may the unclipped vertices be given back, and since
            // nothing was allocated in between they are still the last ones handed out, as
            // deallocateVertices requires.
            skSkeletonClipping_clipTriangles(_clipper, positions, vertexCount * stride, source.indices,
                                             source.indexCount, uvs, stride);
            if (twoColor) {
                twoColorBatch->deallocateVertices(static_cast<uint32_t>(vertexCount));
            } else {
                batch->deallocateVertices(static_cast<uint32_t>(vertexCount));
            }
            const skShortArray* clippedTriangles = _clipper->clippedTriangles;
            // The attachment lies wholly outside the clip, so there is nothing to queue.
            if (clippedTriangles->size == 0) {
                skSkeletonClipping_clipEnd(_clipper, slot);
                continue;
            }
            const float* clippedPositions = _clipper->clippedVertices->items;
            const float* clippedUVs = _clipper->clippedUVs->items;
            // The size counts floats, two per vertex: 10 floats make 5 vertices. The clipped
            // outline can have more or fewer vertices than the attachment, hence the new
            // allocation.
            const int clippedCount = _clipper->clippedVertices->size / 2;
            const auto indexCount = static_cast<uint32_t>(clippedTriangles->size);
            if (twoColor) {
                TwoColorTrianglesCommand::Triangles triangles;
                triangles.verts = twoColorBatch->allocateVertices(static_cast<uint32_t>(clippedCount));
                triangles.indices = twoColorBatch->allocateIndices(indexCount);
                triangles.vertCount = clippedCount;
                triangles.indexCount = clippedTriangles->size;
                std::memcpy(triangles.indices, clippedTriangles->items, sizeof(unsigned short) * indexCount);
                // Queuing before filling works here because the command keeps pointers and the
                // batch reads the vertices when its draw callback runs. The loop below must still
                // finish before the next allocation, which may move the memory.
                lastTwoColorCommand = twoColorBatch->addCommand(renderer, _globalZOrder, texture ? texture->getName() : 0,
                                                                getGLProgramState(), blend, triangles, transform,
                                                                transformFlags);
                for (int i = 0; i < clippedCount; ++i) {
                    V3F_C4B_C4B_T2F& vertex = triangles.verts[i];
                    vertex.position = engine::Vec3(clippedPositions[i * 2], clippedPositions[i * 2 + 1], 0.0f);
                    vertex.texCoords = engine::Tex2F(clippedUVs[i * 2], clippedUVs[i * 2 + 1]);
                    vertex.color = color;
                    vertex.color2 = darkColor;
                }
            } else {
                engine::TrianglesCommand::Triangles triangles;
                triangles.verts = batch->allocateVertices(static_cast<uint32_t>(clippedCount));
                triangles.indices = batch->allocateIndices(indexCount);
                triangles.vertCount = clippedCount;
                triangles.indexCount = clippedTriangles->size;
                std::memcpy(triangles.indices, clippedTriangles->items, sizeof(unsigned short) * indexCount);
                // Filled before queuing: the renderer may take its copy then.
                for (int i = 0; i < clippedCount; ++i) {
                    engine::V3F_C4B_T2F& vertex = triangles.verts[i];
                    vertex.vertices = engine::Vec3(clippedPositions[i * 2], clippedPositions[i * 2 + 1], 0.0f);
                    vertex.texCoords = engine::Tex2F(clippedUVs[i * 2], clippedUVs[i * 2 + 1]);
                    vertex.colors = color;
                }
                batch->addCommand(renderer, _globalZOrder, texture, getGLProgramState(), blend, triangles, transform,
                                  transformFlags);
            }
        } else if (twoColor) {
            TwoColorTrianglesCommand::Triangles triangles;
            triangles.verts = dual;
            triangles.indices = source.indices;
            triangles.vertCount = vertexCount;
            triangles.indexCount = source.indexCount;
            lastTwoColorCommand = twoColorBatch->addCommand(renderer, _globalZOrder, texture ? texture->getName() : 0,
                                                            getGLProgramState(), blend, triangles, transform,
                                                            transformFlags);
            // As in the clipped case, the vertices may be completed after queuing, as long as no
            // further allocation comes first.
            for (int i = 0; i < vertexCount; ++i) {
                dual[i].color = color;
                dual[i].color2 = darkColor;
            }
        } else {
            engine::TrianglesCommand::Triangles triangles;
            triangles.verts = plain;
            triangles.indices = source.indices;
            triangles.vertCount = vertexCount;
            triangles.indexCount = source.indexCount;
            // Colours go in before the command is queued, for the same reason as in the clipped
            // plain branch.
            for (int i = 0; i < vertexCount; ++i) {
                plain[i].colors = color;
            }
            batch->addCommand(renderer, _globalZOrder, texture, getGLProgramState(), blend, triangles, transform,
                              transformFlags);
        }
        skSkeletonClipping_clipEnd(_clipper, slot);
    }
    // Closes a clip whose end slot never came up, so that it cannot carry over into the next draw.
    skSkeletonClipping_clipEnd2(_clipper);

    if (lastTwoColorCommand && !continuesTwoColorBatch(twoColorState)) {
        // Set after queuing, which is early enough: the flag is read when the batch processes the
        // command.
        lastTwoColorCommand->setForceFlush(true);
    }
}

// Answers false whenever in doubt, which costs an extra draw call but leaves no triangles staged
// behind other nodes. Children of this node could be drawn between it and its sibling, so having
// some rules it out. The limit of 100 siblings bounds the linear search each drawn skeleton would
// otherwise make.
bool SkeletonRenderer::continuesTwoColorBatch(engine::GLProgramState* twoColorState) const {
    const engine::Node* parent = getParent();
    if (!parent || parent->getChildrenCount() > 100 || getChildrenCount() > 0) {
        return false;
    }
    const auto& siblings = parent->getChildren();
    // Stops one short of the end: the last child has no next sibling and falls through to false.
    for (ssize_t i = 0; i + 1 < siblings.size(); ++i) {
        if (siblings.at(i) != this) {
            continue;
        }
        // The cast gives null for a sibling of another kind, which makes the answer false. A
        // different global Z order would place the sibling's commands elsewhere in the queue.
        const auto* next = dynamic_cast<const SkeletonRenderer*>(siblings.at(i + 1));
        return next && next->getGLProgramState() == twoColorState && next->isVisible() &&
               next->getGlobalZOrder() == getGlobalZOrder();
    }
    return false;
}

// Recomputes each attachment's corners into the scratch buffer with a stride of 2, x and y only,
// and grows the box around them. Slot order does not matter for this, and neither colour nor
// clipping is looked at.
engine::Rect SkeletonRenderer::getBoundingBox() const {
    float minX = FLT_MAX;
    float minY = FLT_MAX;
    float maxX = -FLT_MAX;
    float maxY = -FLT_MAX;
    bool seen = false;
    const float scaleX = getScaleX();
    const float scaleY = getScaleY();
    if (_skeleton && _worldVertices) {
        for (const skSlot* slot : _skeleton->slots) {
            const skAttachment* attachment = slot->attachment;
            if (!attachment) {
                continue;
            }
            int count = 0;
            if (attachment->type == SK_ATTACHMENT_MESH) {
                const auto* mesh = static_cast<const skMeshAttachment*>(attachment);
                count = mesh->worldVerticesLength;
                // The scratch buffer was sized from the skins when it was created, so a mesh that
                // would not fit is left out rather than written past the end.
                if (count <= 0 || static_cast<size_t>(count) > _worldVerticesCapacity) {
                    continue;
                }
                skVertexAttachment_computeWorldVertices(mesh, slot, 0, count, _worldVertices, 0, 2);
            } else if (attachment->type == SK_ATTACHMENT_REGION) {
                count = 8;
                skRegionAttachment_computeWorldVertices(static_cast<const skRegionAttachment*>(attachment),
                                                        slot->bone, _worldVertices, 0, 2);
            } else {
                continue;
            }
            for (int i = 0; i < count; i += 2) {
                // Scaled before comparing, so a negative scale still gives an ordered box: x from
                // 10 to 30 at scale -1 becomes -30 to -10, with a width of 20.
                const float x = _worldVertices[i] * scaleX;
                const float y = _worldVertices[i + 1] * scaleY;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
                seen = true;
            }
        }
    }
    const engine::Vec2& position = getPosition();
    // Without any corner the limits still hold their FLT_MAX start values, whose difference would
    // overflow, so an empty box at the node's position is returned.
    if (!seen) {
        return engine::Rect(position.x, position.y, 0.0f, 0.0f);
    }
    return engine::Rect(position.x + minX, position.y + minY, maxX - minX, maxY - minY);
}

} // namespace skeleton
