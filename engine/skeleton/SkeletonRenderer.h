#pragma once

#include "engine/math/Geometry.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct EngineAttachmentLoader;
struct skAtlas;
struct skMeshAttachment;
struct skRegionAttachment;
struct skSkeleton;
struct skSkeletonClipping;

namespace skeleton {

class AttachmentVertices;

// The node that owns one skeleton and draws it: every region and mesh of its
// slots, in draw order, becomes one triangle command over the frame memory of
// the skeleton batches. Colour is node x skeleton x slot x attachment, with
// alpha premultiplied unless switched off; each slot's blend mode picks the
// blend function. A node whose program state is the two-colour batch's draws
// with the slots' dark colours too. The skeleton's clock runs while the node
// is in the running scene.
class SkeletonRenderer : public engine::Node, public engine::BlendProtocol {
public:
    // Smallest scratch buffer of the bounding box, in floats.
    static constexpr size_t kMinWorldVertices = 1000;

    void setBlendFunc(const engine::BlendFunc& blendFunc) override;
    engine::BlendFunc getBlendFunc() const override;
    // The scratch buffer, the clipper, the blend function, premultiplied
    // alpha and the plain program state.
    virtual void initialize();
    virtual AttachmentVertices* getAttachmentVertices(skRegionAttachment* attachment) const;
    virtual AttachmentVertices* getAttachmentVertices(skMeshAttachment* attachment) const;

    ~SkeletonRenderer() override;
    void onEnter() override;
    void onExit() override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t transformFlags) override;
    // The box of the visible attachments' corners, scaled by the node's
    // scale, at the node's position; rotation and anchor are ignored.
    engine::Rect getBoundingBox() const override;
    void update(float deltaTime) override;
    // Premultiplied alpha.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    // Reads the skeleton through a loader over the atlas (kept and disposed
    // with the node) at the scale. False, with a log line, when the skeleton
    // cannot be read.
    bool initWithJsonFile(const std::string& skeletonDataFile, skAtlas* atlas, float scale);

    void updateWorldTransform();
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Null (or no argument) selects the default skin; false when there is no such skin.
    bool setSkin(const char* skinName);
    bool setSkin(const std::string& skinName) { return setSkin(skinName.c_str()); }
    // A null attachment name clears the slot; false when the slot or the attachment is unknown.
    bool setAttachment(const std::string& slotName, const char* attachmentName);
    bool setAttachment(const std::string& slotName, const std::string& attachmentName) {
        return setAttachment(slotName, attachmentName.c_str());
    }
    skSkeleton* getSkeleton() const { return _skeleton; }

    // Multiplies the time handed to the skeleton (and to its animations).
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

protected:
    SkeletonRenderer();

    // Whether the next sibling goes on with this node's two-colour batch, so
    // that its last command need not draw what is staged.
    bool continuesTwoColorBatch(engine::GLProgramState* twoColorState) const;

    bool _ownsSkeletonData = false;
    skAtlas* _atlas = nullptr;
    EngineAttachmentLoader* _attachmentLoader = nullptr;
    engine::BlendFunc _blendFunc = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    float* _worldVertices = nullptr;
    size_t _worldVerticesCapacity = 0;
    bool _premultipliedAlpha = false;
    skSkeleton* _skeleton = nullptr;
    float _timeScale = 1.0f;
    skSkeletonClipping* _clipper = nullptr;
};

} // namespace skeleton
