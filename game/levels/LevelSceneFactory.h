#pragma once

namespace engine {
class Scene;
}

class BaseLevel;
class StudentLevelModel;

// A new scene (autoreleased) holding the learner's level, built by the
// level's type, the record marked as the learner's current level; null with
// a log line for a record without a level or of no known type.
engine::Scene* buildLevelScene(StudentLevelModel* level);
// The scene of the active learner's next level, or null.
engine::Scene* buildCurrentLevelScene();
// A new scene with the level as its child (when both exist).
engine::Scene* wrapLevelInScene(BaseLevel* level);
