#pragma once

// The level player's insides, shared by the two files that make its moves:
// LevelPlayer.cpp (the finger's gestures and drops, the moves, the play and
// its mistakes) and GapPlays.cpp (what the level offers and what each kind
// of gap and lock screen asks of the child). Private to the play-through.

#include "app/playthrough/LevelPlayer.h"

#include "app/playthrough/ChildFinger.h"
#include "app/playthrough/Finger.h"
#include "app/playthrough/Frames.h"
#include "app/playthrough/Grip.h"
#include "app/playthrough/HintFollower.h"
#include "app/playthrough/HintWatch.h"
#include "app/playthrough/Mistakes.h"
#include "app/playthrough/SceneNodes.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/scenes/ResultLayer.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/Weight.h"
#include "game/levels/objects/BridgePlan.h"

#include <functional>
#include <string>
#include <vector>

namespace playthrough {

// Frames a dropped object, a cut or a tap is given to settle.
constexpr int kSettleFrames = 20;

template <class T> std::vector<T*> childrenOf(engine::Node* parent) {
    std::vector<T*> found;
    if (!parent) return found;
    for (engine::Node* child : parent->getChildren()) {
        if (auto* each = dynamic_cast<T*>(child)) found.push_back(each);
    }
    return found;
}

inline engine::Vec2 centreOf(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
}

struct LevelPlayer::Impl {
    Frames& frames;
    Finger& finger;
    // Where the finger takes pieces and lets them go.
    ChildFinger& child;
    // A drop took on neither of the child's two tries: the play ends.
    bool missed = false;
    // Both held for the whole play (see play): the game leaves a level it
    // refuses at its load, and its scene goes when nothing else holds it.
    BaseLevel* level = nullptr;
    engine::Scene* scene = nullptr;
    Goal goal = Goal::Win;
    PlayOutcome outcome;
    // The fire a short play left burning: the player never passes it.
    FireConnector* burningOn = nullptr;
    // The short play is over: it left the level waiting for a throw that
    // would still win it.
    bool waitsForThrow = false;
    // Frames of looking before each move, and whether the finger has moved
    // since the last look (a wait between two looks is no move).
    long thinkFrames = 0;
    bool movedSinceLook = true;
    // The lock screen the last look saw (only compared, never followed): one
    // that came while the driver waited, with no move since, is new to the
    // child and is looked at before its first move all the same.
    const BaseLockScreen* lockLookedAt = nullptr;
    // With looks before the moves: the hints each look saw, and the one
    // that follows them (when asked to).
    HintWatch hints;
    HintFollower follower;
    bool followHints = false;
    // --mistake: which wrong move to make first, the frame it was made on,
    // and how soon after it a level that cannot be won must end.
    int mistakeIndex = -1;
    long mistakeFrame = -1;
    long mistakeLossFrames = 0;
    std::string wayBeforeEnd;
    // The number check at the pauses (null when none looks), the profile,
    // and the move the finger makes, named if it needs a touch outside the
    // window.
    PauseSight* sight = nullptr;
    std::string profile;
    std::string moving;

    Impl(Frames& f, Finger& g, ChildFinger& c) : frames(f), finger(g), child(c) {}

    GameBoard* board() { return level->getGameBoard(); }
    PowerUpManager* powers() { return board()->getPowerUpManager(); }
    b2World* world() { return board()->getLevelConfiguration()->getWorld(); }

    DefaultResultLayer* result() {
        for (DefaultResultLayer* found : childrenOf<DefaultResultLayer>(scene)) return found;
        return nullptr;
    }
    BaseLockScreen* lockScreen() {
        for (BaseLockScreen* found : childrenOf<BaseLockScreen>(scene)) return found;
        return nullptr;
    }

    // A level point (the level may have scrolled) as a design point.
    engine::Vec2 onScreen(const engine::Vec2& levelPoint) { return level->convertToWorldSpace(levelPoint); }

    // Whether a design point is on the screen, away from its edges.
    static bool inSight(const engine::Vec2& point) {
        engine::Director* director = engine::Director::getInstance();
        const engine::Vec2 origin = director->getVisibleOrigin();
        const engine::Size size = director->getVisibleSize();
        return point.x > origin.x + 20 && point.x < origin.x + size.width - 20 && point.y > origin.y + 20 &&
               point.y < origin.y + size.height - 20;
    }

    // Whether the child sees the piece to take it: its middle away from the
    // window's edges, or most of it inside the window (a long block whose
    // middle lies by the edge).
    bool takeable(UserInputObject* object) {
        return inSight(onScreen(object->getPosition())) || Grip::shareInWindow(object) > 0.5f;
    }

    // Defined in LevelPlayer.cpp.

    // --- gestures -------------------------------------------------------
    void dragPath(const engine::Vec2& from, const engine::Vec2& to);
    void dragFollowing(const engine::Vec2& from, const std::function<engine::Vec2()>& target);
    void tap(const engine::Vec2& at);
    engine::Vec2 grabPoint(LevelObject* object);
    engine::Vec2 gripPoint(LevelObject* object);
    bool grippable(LevelObject* object);
    void dragObject(LevelObject* object, const engine::Vec2& to, const engine::Rect& over = engine::Rect());
    void dragTo(LevelObject* object, const engine::Vec2& to);

    // --- drops onto a place -------------------------------------------------

    // Where a drop goes: the box its place shows on the screen now (design
    // points; a plate on a swinging beam moves), what it is called in a
    // failure, and the point the exact finger lets the piece's middle go
    // (design points) with what it must lie over (see withinReach).
    struct Place {
        std::function<engine::Rect()> box;
        std::string name;
        engine::Vec2 exact;
        engine::Rect over;
        // Where the piece's middle must lie besides (empty: anywhere).
        engine::Rect middleIn;
        // How far above the place (design points) the child's finger may
        // let a block go for it to fall onto it (a gap's part); 0: never.
        float fallFrom = 0.0f;
    };

    static engine::Size draggedSize(LevelObject* object);
    static float leastTravel();
    static engine::Rect reachable();
    void dropOnto(LevelObject* object, const Place& place);
    bool onAnotherPiece(LevelObject* object, const engine::Rect& place, const engine::Vec2& offset);
    bool dropTaking(UserInputObject* object, const Place& place, const std::function<bool()>& took);
    void traceDrop(LevelObject* object, const Place& place);
    static engine::Rect drawnBox(engine::Node* node);
    static engine::Vec2 intoWindow(const engine::Vec2& point);
    static engine::Vec2 withinReach(const engine::Vec2& point, const engine::Rect& over);
    engine::Rect onTheScreen(const engine::Rect& area);
    engine::Rect stripBetween(float a, float b, float y);
    float fallFrom();

    // --- waiting ----------------------------------------------------------
    void untilPlayerRests();

    // --- moves ---------------------------------------------------------------
    void made(Move move);
    bool snap(UserInputObject* object, SimpleConnector* gap);
    void dropOnGap(UserInputObject* block, Connector* gap, const engine::Vec2& at);

    // The bars a gap draws over its parts: the gap's, or the triangle's
    // left one, and the triangle's right one.
    static constexpr int kLeftBarTag = 345;
    static constexpr int kRightBarTag = 346;

    engine::Rect partOfGap(Connector* gap, int barTag);
    bool join(UserInputObject* a, UserInputObject* b);
    static long long sumOf(UserInputObject* a, UserInputObject* b);
    static bool oldEnough(UserInputObject* object);
    bool cut(UserInputObject* object, int keep);
    bool crossesAnother(UserInputObject* object, const engine::Vec2& a, const engine::Vec2& b);
    bool tapFactory(BaseFactory* factory);

    // --- the play ------------------------------------------------------------
    void trace(Connector* gap);
    bool lookFirst();
    void lookBefore();
    bool followTheHints();
    bool oneMove();
    void run(long budget);
    bool touchedOutside();

    // --- mistakes (Mistakes.cpp) ---------------------------------------------
    Hands hands();
    void makeTheMistake();
    void judgeTheMistake();

    // Defined in GapPlays.cpp.

    // --- what the level offers -------------------------------------------
    std::vector<UserInputObject*> freeObjects(int type);
    std::vector<BaseFactory*> factories(bool weights);
    int joins();
    int slices();
    int maxBlock();

    // --- making a block of a value ------------------------------------------
    UserInputObject* blockOf(int value, const std::vector<UserInputObject*>& reserved = {});
    bool workTowards(int value, int type, const std::vector<UserInputObject*>& reserved = {});

    // --- the gap kinds ---------------------------------------------------------
    bool playSimple(SimpleConnector* gap);
    bridgeplan::BridgeStock bridgeStock(std::vector<UserInputObject*>* blocks);
    bool makeFill(const bridgeplan::Fill& fill, const std::vector<UserInputObject*>& blocks,
                  UserInputObject** ready);
    bool wasteMaterial(long long needed);
    bool playTriangle(MovingTriangleConnector* gap);
    bool fillTriangle(MovingTriangleConnector* gap, const bridgeplan::TrianglePlan& plan,
                      const std::vector<UserInputObject*>& blocks);
    bool layBeside(MovingTriangleConnector* gap, UserInputObject* block, bool left);
    bool playTriangleAsBefore(MovingTriangleConnector* gap);
    bool slide(MovingTriangleConnector* gap, int units);
    void slideWatching(MovingTriangleConnector* gap, int wanted);
    bool playBalance(BeamBalanceConnector* beam, engine::Node* objectsParent);
    bool hang(UserInputObject* weight, Chain* chain, engine::Node* parent);
    static std::string describeAnchor(BeamBalanceConnector* beam, Chain* chain, engine::Node* anchor);
    bool playFire(FireConnector* fire);
    bool pumpOnce(WaterIndicator* indicator, engine::Node* pumpButton);
    bool pumpAway(WaterIndicator* indicator, engine::Node* pumpButton);

    // --- lock screens -------------------------------------------------------
    NumPad* pad(BaseLockScreen* lock);
    void press(NumPad* numbers, int key);
    bool solveLock(BaseLockScreen* lock);
    void playBalanceOnLock(BeamBalanceConnector* beam, engine::Node* parent);
};

} // namespace playthrough
