#pragma once

// What a finished play must have stored and said: one new attempt row with
// the play's status, steps and stars; the learner's level row with its best
// values; the next level unlocked after a win; and the "Level Played" event
// with the end reason's text. Each failed check is one line naming the level
// and the row.

#include <string>
#include <vector>

namespace playthrough {

// Stars of a play under the result screen's table: the steps against the
// map's par, with the fire-and-water editions' own three-star limit.
int expectedStars(bool won, int steps, int par, bool fireWaterEdition);

// One attempt row as stored.
struct AttemptRow {
    int id = 0;
    std::string status;
    int steps = 0;
    int stars = 0;
};

// The learner's row of a level as stored.
struct LearnerLevelRow {
    int id = 0;
    std::string status;
    int isCurrent = 0;
    int minSteps = 0;
    int maxStars = 0;
};

// Reads the learner's rows from the shared learner database.
std::vector<AttemptRow> attemptsOf(int studentId, int levelId);
LearnerLevelRow learnerLevelOf(int studentId, int levelId);

struct PlayRecord {
    std::string level;            // the level's code, for the messages
    int studentId = 0;
    int levelId = 0;
    int nextLevelId = 0;          // 0: the last level
    bool won = false;
    int steps = 0;                // the driver's own count
    int par = 0;
    bool fireWaterEdition = false;
    std::string endReasonText;    // "Win", "PowerExhausted", ...
    size_t attemptsBefore = 0;
    int bestStepsBefore = 0;      // the learner's row before the play
    int bestStarsBefore = 0;
    std::vector<std::string> levelPlayedReasons; // the "Level Played" events of the play
};

// The failed checks, one line each; empty when everything holds. `moved`
// tells whether the result screen moved on to the level it should have.
std::vector<std::string> checkPlay(const PlayRecord& play);

// The seam through which a test makes the store go wrong on purpose: the
// last attempt row gets one step too many, or the other status.
enum class StoreFault { None, ExtraStep, WrongStatus };
void applyStoreFault(StoreFault fault, int studentId, int levelId);

} // namespace playthrough
