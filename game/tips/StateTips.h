#pragma once

// Depends on: the tip base, the level's objects.
//
// The tips that show nothing: at a chosen moment they switch touches,
// visibility or the z-order of a group of level objects and hand over to the
// next tip. Nothing restores the change.

#include "game/tips/Tip.h"

// What the three share: the start notification (or none) and the one-shot
// step that applies the change and finishes.
class StateTip : public Tip {
public:
    void start() override;
    TipTargetGroup getTargetGroup() const { return _targetGroup; }

protected:
    explicit StateTip(TipTargetGroup group) : _targetGroup(group) {}
    // The handler of the start notification (or called at once).
    void onStartNotification(engine::Ref* sender);
    virtual void apply() = 0;

    TipTargetGroup _targetGroup;
};

class EnableTouchesOnTip : public StateTip {
public:
    explicit EnableTouchesOnTip(TipTargetGroup group) : StateTip(group) {}
    void enableTouchesOnNotification(engine::Ref* sender) { onStartNotification(sender); }
    bool getIsTouchEnabled() const { return readBoolean("isTouchEnabled"); }
    void setTouchEnabledOnUserInputObjects(bool enabled, int tag);

protected:
    void apply() override;
};

class SetVisibilityOfTip : public StateTip {
public:
    explicit SetVisibilityOfTip(TipTargetGroup group) : StateTip(group) {}
    void setVisibilityOnNotification(engine::Ref* sender) { onStartNotification(sender); }
    bool getIsVisible() const { return readBoolean("isVisible"); }
    void setBlockFactoryVisible(bool visible);
    void setUserInputObjectsVisible(bool visible);

protected:
    void apply() override;
};

class ChangeZOrderOfTip : public StateTip {
public:
    explicit ChangeZOrderOfTip(TipTargetGroup group) : StateTip(group) {}
    // The handler keeps the touch tip's name.
    void enableTouchesOnNotification(engine::Ref* sender) { onStartNotification(sender); }
    int getZOrder() const { return readInteger("zOrder"); }
    void setZOrderOfUserInputObjects(int zOrder, int tag);

protected:
    void apply() override;
};
