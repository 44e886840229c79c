#pragma once

// Depends on: the level object base, the board (configuration, power-ups,
// voice counter), the physics queries and the connectors (where a dropped
// object snaps); the physics world is only named here and used in the .cpp.
//
// The objects the child picks up, drags and drops. A drop ends in the first
// of these that applies:
//   over a gap that accepts it      - snapped to the gap
//   next to a beam-balance chain    - snapped to the balance; refused there
//     (a weight or balloon: within    (full, or balanced already): lightning
//     a finger's reach of a link or   over the beam, back where it was taken
//     of what hangs on the chain)
//   on a like object, player still  - short travel: let go; joinable: joined;
//                                     no glue, panel shown: voice and let go;
//                                     otherwise the boing and let go
//   on a resting floor or chain     - taken by it (not when let go with its
//                                     middle over a gap that refuses it)
//   on a gap that refuses it        - lightning, thrown three heights up
//   a weight or balloon moved over  - lightning over the beam, back where it
//     or under a beam's span          was taken (it would fall or rise
//                                     through what hangs there); one just
//                                     taken off the beam goes back among
//                                     the loose pieces instead, where it
//                                     last lay loose or as near as is clear:
//                                     what the child takes off stays off
//   anything else                   - let go where it is; a block moved
//                                     there a little above an open gap
//                                     falls onto it
// A block let go is watched until it comes to rest: landed on a gap, or
// come to rest lying in one (pushed there), it is taken as if dropped
// there, or refused as a drop is (Block::watchWhereItComesToRest).
// A weight or balloon let go where it is (not one just taken off a beam)
// that then comes to rest against the place it would hang from is taken as
// if let go there (Weight).

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/PhysicsQueries.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Connector;

class UserInputObject : public LevelObject, public FrozenObjectVoice {
public:
    enum Type { kTypeBlock = 0, kTypeWeight = 1, kTypeWater = 2 };

    virtual int& getType() { return _type; }
    virtual void setType(int type) { _type = type; }
    virtual void setValue(int value) { _value = value; }
    virtual void snapToConnector(Connector* connector);
    virtual float getGravityScale() { return 1.0f; }
    // No body, or a static one (held by a gap).
    virtual bool isStatic();
    virtual void applyGravityScale() {}
    virtual bool isWeight() { return false; }
    virtual bool isFrozen() { return _frozen; }
    virtual std::string getFrozenImageName() { return "Game-Assets/image/zorvanta/levelObjects/frozen.png"; }
    // Kept word for word: the picture's file name.
    virtual std::string getIciclesImageName() { return "Game-Assets/image/zorvanta/levelObjects/icecles.png"; }
    virtual void onReleasedFromConnector(Connector* connector);

    void onEnter() override;
    void update(float dt) override;
    void onTouchBeganInside(engine::Touch* touch, const engine::Vec2& point, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    float getDefaultRotation() override { return 0.0f; }
    std::string getClassName() override { return "UserInputObject"; }
    bool isPickedUpByTouch() override { return true; }
    // A box of the object's size (weights and water have their own later).
    void activatePhysics() override;

    int getValue() const { return _value; }
    int getUserInputObjectType() const { return _type; }
    // The nominal length in points, from the value at construction.
    float getLength() const { return _length; }
    bool showsValueLabel() const { return _showValueLabel; }

    // Let go where it is: gravity as the object wants it, dynamic, solid,
    // rotation cleared.
    void resetUserInputObject();
    // Detaches the picked-up object from everything jointed to it.
    void joinOrSnap();
    // The body comes to rest without gravity.
    void stopBody();
    void addGlueParticles();
    void addFrozenOverlay();
    // The kicks the two pieces of a cut get.
    void bounceLeft();
    void bounceRight();

    // How near a weight or balloon let go must come to a link of a beam's
    // chain, or to what hangs there, to hang on it, in weight units (a
    // tile and a half): a finger lets go where the piece visibly touches
    // the plate, a swinging beam moving it on a little meanwhile. Less than
    // the room the lock screens leave between their loose weights and what
    // hangs from the beam (a fifth of a tile), so that a weight put back
    // where it lay stays loose.
    static constexpr float kHangingReach = 0.1f;

    static constexpr int kDragParticlesTag = 15;

protected:
    UserInputObject(GameBoard* board, int value, bool showValueLabel, bool frozen);
    // Whether the object was taken off a beam balance by the drag that let
    // it go last.
    bool wasTakenOffABeam() const { return _liftedOff != nullptr; }
    // The drop of a weight or balloon onto a beam balance: hung when the
    // balance takes it, else thrown back.
    void hangOrThrowBack(Connector* balance);
    // The beam balance of this object's level, if any, for which `test`
    // holds.
    Connector* balanceWhere(const std::function<bool(Connector*)>& test);
    // A tile-sized object without a picture of its own.
    bool init() override;
    virtual unsigned short collisionMask() const { return 0xFFFF; }

    // How a movable object's box body differs by kind.
    struct BoxBody {
        // Ends the log line of a refused body: "No body for <what> W x H".
        const char* what;
        CollisionFilter filter;
        // Asked once the size is known to be sound.
        float (*density)(UserInputObject* object);
        bool fixedRotation = true;
        float angularDamping = 0.0f;
        bool bullet = false;
        bool sensor = false;
    };
    // The object's body: a dynamic box of the node's scaled size at its
    // position (rounded by 0.01 m, friction 0.2, no bounce), made the
    // object's body. Null, with a log line, when the box is too small, too
    // large or not at a finite place.
    b2Body* makeBoxBody(const BoxBody& kind);
    // A child that carries the object's number turned back against the
    // object: it reads upright whichever way the object is turned.
    void keepUpright(engine::Node* child) const;
    // The child let it go where it is (no gap, beam, floor or glue took
    // it): called once it is let go, with whether the finger moved it.
    virtual void onLetGo(bool /*moved*/) {}
    // A gap refused it: lightning over the gap, and it is thrown three of
    // its heights up, out of the gap.
    void refusedBy(Connector* gap);

    int _value;
    float _length;
    bool _showValueLabel;
    bool _frozen;
    int _type = kTypeBlock;

private:
    // Let go where it is, then onLetGo.
    void letGo(bool moved);
    // A weight or balloon the balance refused, or let go where it would
    // pass through what hangs there: lightning over the beam, and back
    // where the child took it (on the beam again, when it was taken off
    // it and the beam refused it), clear of what the child must read.
    void throwBack(Connector* balance);
    // A weight or balloon taken off the beam and let go over or under its
    // span: back among the loose pieces, where it last lay loose (where it
    // is, when it never lay loose) or as near there as is clear; let go
    // there.
    void layLooseAgain(Connector* balance);

    // Where the child took the object, and the balance it was lifted off then.
    engine::Vec2 _takenFrom;
    std::shared_ptr<Connector> _liftedOff;
    // Where the child last took it while it lay loose (not hung).
    engine::Vec2 _lastLooseAt;
    bool _wasLoose = false;
};

// The number rod: `value` log units carried by a bat.
class Block : public UserInputObject {
public:
    static Block* create(GameBoard* board, int value, bool frozen);

    virtual int getMinimumPieceValue() { return _minimumPieceValue; }
    virtual void setMinimumPieceValue(int value) { _minimumPieceValue = value; }
    virtual float getSliceLength() { return _length; }
    virtual int getSliceValue() { return _value; }
    virtual int getSmallerPieceValue(int a, int b);

    bool init() override;
    void update(float dt) override;
    void activatePhysics() override;
    bool canConsume(LevelObject* object) override;
    void onConsume(LevelObject* object) override;
    float onRayCast(const engine::Vec2& point, const engine::Vec2& normal, const engine::Vec2& rayStart,
                    const engine::Vec2& rayEnd, const std::vector<engine::Vec2>& swipePoints,
                    float fraction) override;
    bool beginContact(LevelObject* other) override;
    float getDefaultRotation() override { return 0.0f; }
    std::string getClassName() override { return "Block"; }
    // Kept word for word: the voice clip's key.
    const char* getFrozenVoiceLine() const override { return "FrozenLogsCannotBeDetached"; }
    void snapToConnector(Connector* connector) override;
    void applyGravityScale() override;
    void onReleasedFromConnector(Connector* connector) override;

    void addBat();
    // The bat over the block's top, upright in the level.
    void placeBat();
    float getAge() const { return _age; }
    // Where the swipe crosses the block's middle line, in metres. False when
    // the swipe has no point beyond one of the block's two edges.
    bool getCutPoint(const std::vector<engine::Vec2>& swipePoints, engine::Vec2* cut);

    // Watches where the block comes to rest, for a few seconds: lying over
    // an open gap then, with its middle between the posts, it is taken
    // when the gap takes it, as if let go there, and refused (lightning,
    // thrown up out of the gap) when not, so that nothing lies in a gap
    // looking placed. Every block the child lets go is watched, and every
    // block the level makes (a factory's, a join's, a cut's).
    void watchWhereItComesToRest();
    // Falling onto the gap below it, let go a little above it.
    bool isFallingOntoAGap() const { return _fallingOnto != nullptr; }
    // How far above an open gap, in tiles (from the top of the gap's place
    // to the block's lower edge), a block the child moves and lets go over
    // it falls onto it: the child meant it for the gap.
    static constexpr float kFallOntoGapReach = 2.0f;

    // "Log_1.png" for units 0-4, 10-14, ...; "Log.png" for 5-9, 15-19, ...
    static std::string logPictureName(int index);
    static engine::Sprite* createLogSprite(GameBoard* board, int index);
    static engine::Sprite* createUnitLogSprite(GameBoard* board) { return createLogSprite(board, 0); }
    static engine::Sprite* createPlainLogSprite(GameBoard* board);
    // One log unit on screen, and the same at the snapping scale.
    static engine::Size getUnitSize(GameBoard* board);
    static engine::Size getSnappingUnitSize(GameBoard* board);

    static constexpr int kBatTag = 12;
    // The marker the slicing tip puts on the block it shows.
    static constexpr int kSliceTipMarkerTag = 19;
    // Kept word for word: the tips and the level observe them.
    static constexpr const char* kBlockJoined = "block_joined";
    static constexpr const char* kBlockSliced = "block_sliced";

protected:
    Block(GameBoard* board, int value, bool frozen);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    unsigned short collisionMask() const override { return 0xFEFF; }
    // Rescales to the gap, rebuilds the body and lets the gap take it; the
    // world is free.
    virtual void snapRebuilt(Connector* connector);
    // Watched where it comes to rest; a little above an open gap, it falls
    // onto it.
    void onLetGo(bool moved) override;

    float _age = 0.0f;
    int _minimumPieceValue = 1;

private:
    // One frame of the watch: landed on the gap it falls onto, or come to
    // rest, it is taken or refused where it lies.
    void watchRest(float dt);
    void stopFalling();
    // At rest lying over the open gap: taken when the gap takes it, else
    // refused.
    void cameToRestIn(Connector* gap);

    // Seconds watched so far; below 0 when not watched.
    float _watched = -1.0f;
    // Frames in a row it has not moved, and where it lay at the last one.
    int _stillFrames = 0;
    engine::Vec2 _lastPosition;
    std::shared_ptr<Connector> _fallingOnto;
};

// A block above 100: stacked ten-rods with the ones on top; one row once
// snapped.
class BigBlock : public Block {
public:
    static BigBlock* create(GameBoard* board, int value);

    bool init() override;
    float getSliceLength() override;
    int getSliceValue() override { return _units; }
    std::string getClassName() override { return "BigBlock"; }

    void layoutStacked();
    void layoutRow();
    int getTens() const { return _tens; }
    int getUnits() const { return _units; }
    engine::Sprite* createTenSprite();

protected:
    BigBlock(GameBoard* board, int value) : Block(board, value, false) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    // Laid out as one row first.
    void snapRebuilt(Connector* connector) override;

private:
    void countPlaces();

    int _tens = 0;
    int _units = 0;
};

// The invisible strip along the map's bottom that sweeps away blocks
// dropped flat into it.
class UserInputObjectRestingFloor : public LevelObject {
public:
    static UserInputObjectRestingFloor* create(GameBoard* board);
    std::string getClassName() override { return "UserInputObjectRestingFloor"; }
    void activatePhysics() override;
    bool canConsume(LevelObject* object) override;
    void onConsume(LevelObject* object) override;
    bool areTipsFinished() const { return _tipsFinished; }

    // Kept word for word: posted by the tips and by the floor.
    static constexpr const char* kTipsFinished = "FinishedExecutingTips";
    static constexpr const char* kBlockRemoved = "block_removed";

protected:
    explicit UserInputObjectRestingFloor(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    void onTipsFinished(engine::Ref*) { _tipsFinished = true; }
    bool _tipsFinished = false;
};
