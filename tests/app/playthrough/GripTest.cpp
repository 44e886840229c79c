// Where the play-through's finger takes a piece, checked against the game
// itself: each point the model names is touched through the view, and the
// piece the game hands the touch to must be the one the model said. A
// piece half under a longer one is taken by its free end (a touch on its
// middle goes to the one drawn on top), one wholly covered not at all; one
// mostly below the window's edge is taken by its part inside.

#include "app/playthrough/Grip.h"

#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/objects/LevelObject.h"
#include "tests/app/playthrough/HeadlessScene.h"

#include <gtest/gtest.h>

#include <string>

namespace griptest {

using engine::Vec2;
using playthrough::Grip;

// A piece the child picks up (as a block or a weight), counting the
// touches the game hands it.
class Piece : public LevelObject {
public:
    Piece(GameBoard* board, const engine::Size& size) : LevelObject(board), _size(size) {}
    static Piece* create(GameBoard* board, const engine::Size& size) {
        return createLevelObject<Piece>(board, size);
    }
    bool init() override {
        if (!engine::Sprite::init()) return false;
        setContentSize(_size);
        return true;
    }
    bool isPickedUpByTouch() override { return true; }
    void onTouchBeganInside(engine::Touch*, const engine::Vec2&, engine::Event*) override { ++touches; }
    int touches = 0;

private:
    engine::Size _size;
};

class GripTest : public playthroughtest::HeadlessScene {
protected:
    void SetUp() override {
        HeadlessScene::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        board = GameBoard::create();
        board->retain();
        level = engine::Node::create();
        scene->addChild(level);
    }
    void TearDown() override {
        if (scene) scene->removeAllChildren();
        if (board) board->release();
        HeadlessScene::TearDown();
    }

    // A piece of that size centred at the design point, drawn at local z.
    Piece* piece(const engine::Size& size, const Vec2& centre, int z) {
        Piece* made = Piece::create(board, size);
        EXPECT_NE(made, nullptr);
        made->setPosition(centre);
        level->addChild(made, z);
        made->setTouchEnabled(true);
        return made;
    }

    // The piece the game hands a touch at the design point to (the view's
    // pixels are its points here, y down); null when none takes it.
    Piece* touched(const Vec2& at, std::initializer_list<Piece*> pieces) {
        for (Piece* each : pieces)
            each->touches = 0;
        float x = at.x;
        float y = 320.0f - at.y;
        intptr_t id = 0;
        view->handleTouchesBegin(1, &id, &x, &y);
        view->handleTouchesEnd(1, &id, &x, &y);
        Piece* taker = nullptr;
        for (Piece* each : pieces) {
            if (each->touches > 0) {
                EXPECT_EQ(taker, nullptr) << "two pieces took one touch";
                taker = each;
            }
        }
        return taker;
    }

    GameBoard* board = nullptr;
    engine::Node* level = nullptr;
};

TEST_F(GripTest, APieceHalfUnderALongerOneIsTakenByItsFreeEndAndOneWhollyUnderItNot) {
    // The short one (90 to 210) lies under the long one (110 to 410), drawn
    // on top: only its left end is free. The hidden one lies wholly under it.
    Piece* under = piece(engine::Size(120, 40), Vec2(150, 160), 1);
    Piece* hidden = piece(engine::Size(60, 30), Vec2(300, 160), 1);
    Piece* over = piece(engine::Size(300, 40), Vec2(260, 160), 40);
    director->mainLoop(1.0f / 60);
    const Grip grip(scene);
    // Its middle: the long one's, as the game says.
    EXPECT_EQ(grip.takerAt(Vec2(150, 160)), over);
    EXPECT_EQ(touched(Vec2(150, 160), {under, over}), over);
    // Its free end, though the long one's touch area reaches over it.
    Vec2 at;
    ASSERT_TRUE(grip.gripOn(under, &at));
    EXPECT_GE(at.x, 90.0f);
    EXPECT_LE(at.x, 110.0f);
    EXPECT_EQ(grip.takerAt(at), under);
    EXPECT_EQ(touched(at, {under, over}), under);
    // The long one by its middle.
    ASSERT_TRUE(grip.gripOn(over, &at));
    EXPECT_EQ(at, Vec2(260, 160));
    EXPECT_EQ(touched(at, {under, over}), over);
    // No point of the hidden one takes a touch.
    EXPECT_FALSE(grip.gripOn(hidden, &at));
    EXPECT_EQ(touched(Vec2(300, 160), {hidden, under, over}), over);
}

TEST_F(GripTest, APieceMostlyBelowTheWindowIsTakenByItsPartInside) {
    // 80 high, its middle 30 below the bottom edge: 10 of it in the window.
    Piece* sunk = piece(engine::Size(80, 80), Vec2(400, -30), 1);
    director->mainLoop(1.0f / 60);
    const Grip grip(scene);
    Vec2 at;
    ASSERT_TRUE(grip.gripOn(sunk, &at));
    EXPECT_GE(at.y, 4.0f);
    EXPECT_LE(at.y, 10.0f);
    EXPECT_EQ(touched(at, {sunk}), sunk);
    EXPECT_NEAR(Grip::shareInWindow(sunk), 10.0f / 80.0f, 0.01f);
    // Wholly below: nothing to take.
    sunk->setPosition(Vec2(400, -60));
    EXPECT_FALSE(Grip(scene).gripOn(sunk, &at));
    EXPECT_EQ(Grip::shareInWindow(sunk), 0.0f);
}

TEST_F(GripTest, EveryPointWhereTheChildsFingerMayTakeAPieceHandsItThatPiece) {
    // 120 x 60 with its middle 40 in from the window's left edge: its picture
    // and the border round it where it takes a touch run past the edge. A
    // piece drawn over its right end, and a button over its upper left.
    Piece* taken = piece(engine::Size(120, 60), Vec2(40, 160), 1);
    Piece* over = piece(engine::Size(80, 60), Vec2(120, 160), 40);
    engine::ui::Widget* button = engine::ui::Widget::create();
    ASSERT_NE(button, nullptr);
    button->setContentSize(engine::Size(30, 30));
    button->setPosition(Vec2(30, 185));
    scene->addChild(button, 100);
    button->setTouchEnabled(true);
    director->mainLoop(1.0f / 60);
    const engine::Rect buttonBox = Grip::boxOf(button);
    // Where the button stands, a touch is the button's, not the piece's.
    const Vec2 onButton(buttonBox.getMidX(), buttonBox.getMidY());
    ASSERT_EQ(Grip(scene).takerAt(onButton), taken);
    EXPECT_EQ(touched(onButton, {taken, over}), nullptr);

    const std::vector<Vec2> points = Grip(scene).touchPoints(taken);
    ASSERT_FALSE(points.empty());
    bool onBorder = false;
    for (const Vec2& at : points) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        EXPECT_GE(at.x, 4.0f);
        EXPECT_FALSE(buttonBox.containsPoint(at));
        EXPECT_EQ(touched(at, {taken, over}), taken);
        onBorder = onBorder || at.y > 190.0f || at.y < 130.0f;
    }
    // Not its picture alone: the border round it takes the touch too.
    EXPECT_TRUE(onBorder);
}

} // namespace griptest
