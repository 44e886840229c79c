#pragma once

#include "engine/foundation/__Array.h"
#include "engine/scene/SpriteBatchNode.h"

namespace engine {
class Sprite;
}

// The spinning waiting sign: one spinner sprite playing the 12 frames
// "activityindicator_<n>.gif" of "Assets/image/zorvanta/loading/activityindicator.plist".
class EngActivityIndicator : public engine::SpriteBatchNode {
public:
    // Null when the sheet or its frames cannot be loaded.
    static EngActivityIndicator* create();

    ~EngActivityIndicator() override;

    bool init() override;
    // Moves the spinner, not the batch node.
    void setPosition(const engine::Vec2& position) override;
    // A stopped indicator that hides when stopped is hidden once it has a parent.
    void setParent(engine::Node* parent) override;

    bool getHidesWhenStopped() const { return _hidesWhenStopped; }
    void setHidesWhenStopped(bool hides) { _hidesWhenStopped = hides; }
    bool isAnimating() const { return _animating; }
    engine::Sprite* getSpinner() const { return _spinner; }

    // Shows the spinner and runs the frames for ever, 0.1 s each; nothing when running.
    void start();
    // Stops the frames and hides the spinner when it hides when stopped; nothing when stopped.
    void stop();

    static constexpr int kFrameCount = 12;

protected:
    EngActivityIndicator() = default;
    template <class T> friend T* createAutoreleased();

private:
    bool _hidesWhenStopped = true;
    bool _animating = false;
    engine::__Array* _frames = nullptr;
    engine::Sprite* _spinner = nullptr;
};
