#pragma once

namespace engine {
class Scene;
}

class BaseLevel;
class GameBoard;
class StudentLevelModel;

// A new scene (autoreleased) holding the learner's level, built by the
// level's type, the record marked as the learner's current level; null with
// a log line for a record without a level or of no known type.
engine::Scene* buildLevelScene(StudentLevelModel* level);
// The learner's current level back to what it was before buildLevelScene
// made the board's level current: a level refused when it loads leaves no
// mark in the learner's record. Nothing for a board no build marked.
void restoreCurrentLevel(GameBoard* board);
// The scene of the active learner's next level, or null.
engine::Scene* buildCurrentLevelScene();
// A new scene with the level as its child (when both exist).
engine::Scene* wrapLevelInScene(BaseLevel* level);
