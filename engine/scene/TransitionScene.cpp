/*
 * Defines the protected constructor and the destructor, both defaulted, out of line.
 */
#include "engine/scene/TransitionScene.h"

namespace engine {

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() = default;

} // namespace engine
