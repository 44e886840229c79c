#pragma once

// A bone's sprite display: a sprite whose transform is the bone's pose in
// armature space followed by the display's own pose in the bone, drawn by
// the armature with the armature's model-view matrix.

#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Sprite.h"

#include <string>

namespace editor {

class Armature;
class Bone;

class Skin : public engine::Sprite {
public:
    // Autoreleased; null on failure.
    static Skin* create();
    static Skin* create(const std::string& fileName);
    // Null when the sprite-frame cache holds no frame of that name.
    static Skin* createWithSpriteFrameName(const std::string& name);

    Skin();
    ~Skin() override;

    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& fileName) override;

    // The display's pose inside its bone.
    virtual void setSkinData(const BaseData& skinData);
    virtual const BaseData& getSkinData() const { return _skinData; }
    // Takes the bone's armature when it has one.
    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }
    virtual const std::string& getDisplayName() const { return _displayName; }

    // The node's transform becomes the bone's armature-space transform
    // followed by the skin's own.
    void updateArmatureTransform();
    // Rewrites the quad's corners from that transform (and the atlas's
    // quad at this skin's own index when it belongs to one).
    void updateTransform() override;
    engine::Mat4 getNodeToWorldTransform() const override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;

    const engine::Mat4& getSkinTransform() const { return _skinTransform; }

protected:
    using engine::Sprite::initWithFile;

    BaseData _skinData;
    Bone* _bone = nullptr;
    Armature* _armature = nullptr;
    engine::Mat4 _skinTransform;
    std::string _displayName;
    engine::QuadCommand _quadCommand;
};

} // namespace editor
