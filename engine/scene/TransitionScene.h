#pragma once

#include "engine/scene/Scene.h"

namespace engine {

// A scene that animates the change from one scene to another. The director
// gives neither the outgoing nor the incoming scene its life-cycle calls
// at a switch that involves a transition: the transition drives them.
class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

protected:
    TransitionScene();
};

} // namespace engine
