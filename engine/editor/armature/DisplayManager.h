#pragma once

// The displays of one bone (one per display record of its data) and the one
// shown: a skin (a sprite placed in armature space), a nested armature or a
// particle system. The armature draws sprites and nested armatures itself;
// none of them joins the scene graph as a child.

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

namespace engine {
class Node;
}

namespace editor {

class Bone;
class BoneData;
class ColliderDetector;
class DisplayData;

class DecorativeDisplay : public engine::Ref {
public:
    // Autoreleased.
    static DecorativeDisplay* create();

    DecorativeDisplay() = default;
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual void setDisplay(engine::Node* display);
    virtual engine::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* displayData);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* colliderDetector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

protected:
    engine::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

class DisplayManager : public engine::Ref {
public:
    DisplayManager() = default;
    ~DisplayManager() override;

    bool init(Bone* bone);

    // One display per display record of the data, all created at once.
    virtual void initDisplayList(BoneData* boneData);
    // Shows entry index of the list; -1 shows nothing. An index past the end
    // of the list changes nothing. force keeps key frames from changing it.
    void changeDisplayWithIndex(int index, bool force);
    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    // Null for an index outside the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
    const engine::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }

    engine::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    // Nothing at all while no display is shown.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    // The shown display's box; the zero rectangle when nothing is shown.
    engine::Rect getBoundingBox() const;
    // Only a shown sprite display is hit; its child with tag 0 stands for it.
    virtual bool containPoint(const engine::Vec2& point);
    virtual bool containPoint(float x, float y);
    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

protected:
    engine::Vector<DecorativeDisplay*> _decoDisplayList;
    engine::Node* _displayRenderNode = nullptr;
    int _displayType = 3;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
};

// Whether point (world space) falls in the node's content rectangle, bounds
// included; outPoint (when given) receives it in the node's space.
bool spriteContainsPoint(engine::Node* sprite, const engine::Vec2& point, engine::Vec2* outPoint = nullptr);

} // namespace editor
