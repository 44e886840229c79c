#pragma once

// Depends on: the tip base; the level's connectors, beam balances and
// resting floor (what a hand may aim at).
//
// The drag-and-drop tips: a hand picks up an object of the level, carries it
// to a target and lets go, again and again, until the level posts the
// tip's stop notification.

#include "game/tips/Tip.h"

#include <string>
#include <vector>

namespace engine {
class EventListenerCustom;
class Node;
}
class BeamBalanceConnector;
class Chain;
class UserInputObject;

// What both drag tips share; the subclasses choose the object and target.
//
// A hint shows an object the child can move: when its object cannot move
// (a weight locked on a balanced beam) there is nothing to show, and the
// mask that dims the level for the hint comes off with the hand. A weight
// on a beam whose sides already weigh the same is left alone too: the beam
// is turning level, which can take seconds, and locks once it is. Once a
// gap is built the tip looks again at once, so that a level solved under a
// hint is not left dimmed while the player walks on. The stop notification
// ends the tip once the move it waits for stands (moveStands): a move the
// level did not keep is still to be made, and its hint shows again.
class DragDropTip : public Tip {
public:
    ~DragDropTip() override;
    float getHintDelay() const override { return 3.0f; }
    void start() override;
    void cleanUp() override;

    std::string getStopNotification() const { return readString("stopNotification"); }
    int getDragNodeTag() const { return readInteger("dragNodeTag"); }
    int getDropNodeTag() const { return readInteger("dropNodeTag"); }
    // The target's position, plus that of its "nestedChildTag" child when
    // the key is given and names a child.
    engine::Vec2 getDropPosition(engine::Node* target) const;

    static constexpr int kMaskZ = 2;
    static constexpr int kTargetZ = 3;
    static constexpr int kDraggedZ = 4;
    static constexpr int kGestureZ = 5;

protected:
    DragDropTip() = default;
    // One showing: the object and the target chosen, the voice on odd
    // showings, the hand's carry.
    void show();
    // The dragged object and the target among the level's children.
    virtual void choose(engine::Node* level, int dragTag, int dropTag, engine::Node*& dragged,
                        engine::Node*& target) = 0;
    // The voice of a move to another kind of target (not a join).
    virtual std::string moveVoice(engine::Node* target) const = 0;
    // Whether the move the tip waits for stands, now that its stop
    // notification came: then the tip ends.
    virtual bool moveStands() { return true; }
    // The hand carries dragged onto target (both children of level).
    void showGesture(engine::Node* level, engine::Node* dragged, engine::Node* target);
    // The fingertip's way (the level's space): it presses on the dragged
    // piece's picture, lets go where the piece lands on the target, both
    // where the hand, hanging below its fingertip, lies over none of the
    // numbers the level shows when the pieces leave such room (else the
    // nearest such point of the piece: the fingertip on the piece comes
    // first), and between them it goes round the numbers. When no way is
    // found, `carried` is set false: the hand is not carried between.
    std::vector<engine::Vec2> onThePieces(engine::Node* level, engine::Node* dragged, engine::Node* target,
                                          bool* carried = nullptr);
    // The points (the level's space) of the piece's picture at which a
    // touch goes to the piece: those no other object that takes touches,
    // drawn over it, shows its picture at.
    static std::vector<engine::Vec2> takenAt(engine::Node* level, engine::Node* piece,
                                             const std::vector<engine::Vec2>& points);
    // Where the hand may let go (the level's space, a grid about `step`
    // apart): on a block to join, over the middle of a gap at the height it
    // snaps the piece to, about the resting floor's marker, on a pan's last
    // link; the design's drop position with a "nestedChildTag".
    std::vector<engine::Vec2> dropPoints(engine::Node* level, engine::Node* dragged, engine::Node* target,
                                         float step) const;

    // Whether a hint may move the node: a level object that takes touches,
    // is not frozen and does not hang on a beam whose sides weigh the same.
    static bool movable(engine::Node* node);

private:
    void firstStep();
    static bool onBalancedBeam(UserInputObject* object);
    // The hand and the mask put away: nothing to show.
    void putAway(engine::Node* level);
    void onGapBuilt();
    void stopWatchingGaps();

    engine::EventListenerCustom* _gapBuilt = nullptr;
    // The voice of the last showing.
    std::string _lastVoice;
};

class DragDropBlockTip : public DragDropTip {
public:
    DragDropBlockTip() = default;

protected:
    void choose(engine::Node* level, int dragTag, int dropTag, engine::Node*& dragged,
                engine::Node*& target) override;
    std::string moveVoice(engine::Node* target) const override;
};

// A weight tip aimed at a beam teaches balancing it, so it counts from
// what the beam and the bank hold at each showing: a loose weight that
// balances the beam on one of its chains is carried there (the lighter or,
// with "isInverse", the heavier pan's first); while none does and a weight
// hangs whose lifting lets one, that weight is carried off to the floor;
// only when neither helps, the choice of before. It ends when the beam's
// sides weigh the same: a weight hung that tips the beam the wrong way,
// and is taken off again, leaves its hint to show again.
class DragDropWeightTip : public DragDropTip {
public:
    DragDropWeightTip() = default;
    int getWeight() const { return hasKey("weight") ? readInteger("weight") : 0; }
    // Any node when "weight" is 0; otherwise a user input object of that
    // value.
    bool matchesWeight(engine::Node* node) const;
    bool getIsInverse() const { return hasKey("isInverse") && readBoolean("isInverse"); }

    // The marker a hint at the resting floor aims at.
    static constexpr int kFloorMarkerTag = 27;

protected:
    void choose(engine::Node* level, int dragTag, int dropTag, engine::Node*& dragged,
                engine::Node*& target) override;
    std::string moveVoice(engine::Node* target) const override;
    bool moveStands() override;

private:
    // The beam among the level's children with the drop tag (the leftmost),
    // or null.
    static BeamBalanceConnector* beamAimedAt(engine::Node* level, int dropTag);
    // A weight to hang or to lift that leads to the beam's balance, from
    // what the beam and the bank hold; false when none does.
    bool towardBalance(engine::Node* level, BeamBalanceConnector* beam, int dragTag, Chain* preferred,
                       engine::Node*& dragged, engine::Node*& target);
    // A new marker over the resting floor, in the level (null when the
    // level has no resting floor).
    engine::Node* floorMarker(engine::Node* level) const;
};
