#pragma once

// Depends on: the tip base, the level's blocks.
//
// Teaches the swipe that cuts a block: the first free block is locked
// against dragging, only a cut into halves counts, the screen is darkened
// without blocking touches, and a sideways hand with a white cutting line
// shows the cut again and again until the level posts "block_sliced".

#include "game/tips/Tip.h"

#include <functional>
#include <string>

class Block;

class SliceBlockTip : public Tip {
public:
    SliceBlockTip() = default;
    ~SliceBlockTip() override;

    void start() override;
    void cleanUp() override;
    virtual engine::Action* getStreakAction() const { return _streakAction; }
    virtual void setStreakAction(engine::Action* action);

    void onBlockSliced(engine::Ref* sender);
    void addMotionStreak(Block* block);
    void showHideSliceTip(float dt);

    // The counter shared by every slice tip of the process: "cut here" is
    // said when it reaches a multiple of three, the first line of the run
    // included.
    static int getSliceStreakCount();
    static void setSliceStreakCount(int count);

    // Kept word for word: the schedule key and the level's notification.
    static constexpr const char* kScheduleKey = "ShowHideSliceTip";
    static constexpr const char* kBlockSliced = "block_sliced";
    static constexpr int kMaskZ = 801;
    static constexpr int kBlockZ = 802;
    static constexpr int kGestureZ = 803;
    static constexpr int kGestureTag = 19;
    static constexpr int kStreakZ = 804;
    static constexpr int kStreakTag = 90211;
    static constexpr int kLineSteps = 50;

private:
    void firstStep();
    void show();
    void newLine(Block* block);
    void lineStep(Block* block);
    void unscheduleFrameCheck();
    // The per-frame check, doing nothing once the tip is gone.
    std::function<void(float)> guardedFrame();

    engine::Action* _streakAction = nullptr;
    // The scene the frame check runs on, retained while it does.
    engine::Node* _frameScene = nullptr;
};
