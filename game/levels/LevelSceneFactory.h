#pragma once

namespace engine {
class Scene;
}

class StudentLevelModel;

// A new scene holding the learner's level, autoreleased; null while no level
// kind can be built.
engine::Scene* buildLevelScene(StudentLevelModel* level);
