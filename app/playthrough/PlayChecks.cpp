/*
 * Compares what the learner database holds after a play with what the play's record says it should
 * hold. The expected stars are worked out here from steps and par, then set against the newest
 * attempt row and the learner's level row, and the recorded events are searched for the end
 * reason. The rows are read afresh at each check, so the play must have been stored first. A
 * deliberate store fault has to be applied between the storing and the check to be noticed.
 */
#include "app/playthrough/PlayChecks.h"

#include "game/data/LearnerDatabase.h"
#include "game/data/SQLite.h"

#include <algorithm>

namespace playthrough {

// The one-star limit is inclusive and the other two are exclusive. For par 8 the limits are 14, 12
// and 10: 9 steps earn three stars, 10 earn two, 12 earn one, and 15 earn none although the play
// was won.
int expectedStars(bool won, int steps, int par, bool fireWaterEdition) {
    if (!won) return 0;
    // Products as 32-bit floats, truncated toward zero.
    const int oneStar = static_cast<int>(static_cast<float>(par) * 1.75f);
    const int twoStars = static_cast<int>(static_cast<float>(par) * 1.5f);
    // With a small par the cut matters: par 3 gives 3 here, so a play of exactly 3 steps gets two
    // stars, while the edition's limit of 4 gives it three.
    const int threeStars = fireWaterEdition ? par + 1 : static_cast<int>(static_cast<float>(par) * 1.3f);
    if (steps > oneStar) return 0;
    int stars = 1;
    if (steps < twoStars) ++stars;
    if (steps < threeStars) ++stars;
    return stars;
}

std::vector<AttemptRow> attemptsOf(int studentId, int levelId) {
    std::vector<AttemptRow> rows;
    // The order by id puts the newest attempt last, which checkPlay and applyStoreFault rely on
    // when they take the back of the list. The selected columns must keep the order of the
    // lambda's parameters.
    getSharedDatabase() << "select a.entityId, a.status, a.stepsToSolveLevel, a.numberOfStars from "
                           "StudentLevelAttempts a join StudentLevels s on a.studentLevelId = s.entityId "
                           "where s.studentId = ? and s.levelId = ? order by a.entityId"
                        << studentId << levelId >>
        [&rows](int id, std::string status, int steps, int stars) {
            rows.push_back({id, status, steps, stars});
        };
    return rows;
}

LearnerLevelRow learnerLevelOf(int studentId, int levelId) {
    // Without a matching row this keeps its defaults, so id 0 and an empty status stand for a
    // level never stored.
    LearnerLevelRow row;
    getSharedDatabase() << "select entityId, status, isCurrent, minStepsToSolveLevel, maxNumberOfStars from "
                           "StudentLevels where studentId = ? and levelId = ? limit 1"
                        << studentId << levelId >>
        [&row](int id, std::string status, int isCurrent, int minSteps, int maxStars) {
            row = {id, status, isCurrent, minSteps, maxStars};
        };
    return row;
}

std::vector<std::string> checkPlay(const PlayRecord& play) {
    std::vector<std::string> failures;
    auto fail = [&](const std::string& text) { failures.push_back(play.level + ": " + text); };
    const std::string status = play.won ? "COMPLETED" : "FAILED";
    const int stars = expectedStars(play.won, play.steps, play.par, play.fireWaterEdition);

    const std::vector<AttemptRow> attempts = attemptsOf(play.studentId, play.levelId);
    // The last row is compared only when exactly one was added; otherwise it might belong to an
    // earlier play.
    if (attempts.size() != play.attemptsBefore + 1) {
        fail("StudentLevelAttempts: " + std::to_string(attempts.size() - play.attemptsBefore) +
             " new rows, expected 1");
    } else {
        const AttemptRow& row = attempts.back();
        const std::string name = "StudentLevelAttempts row " + std::to_string(row.id);
        if (row.status != status) fail(name + ": status \"" + row.status + "\", expected \"" + status + "\"");
        if (row.steps != play.steps) {
            fail(name + ": " + std::to_string(row.steps) + " steps, the moves made count " + std::to_string(play.steps));
        }
        if (row.stars != stars) {
            fail(name + ": " + std::to_string(row.stars) + " stars, expected " + std::to_string(stars) + " for " +
                 std::to_string(play.steps) + " steps against par " + std::to_string(play.par));
        }
    }

    const LearnerLevelRow level = learnerLevelOf(play.studentId, play.levelId);
    const std::string name = "StudentLevels row " + std::to_string(level.id);
    if (play.won) {
        if (level.status != "COMPLETED") fail(name + ": status \"" + level.status + "\", expected \"COMPLETED\"");
        // A best of 0 means no earlier win, and taking the minimum with it would expect 0 steps. A
        // best of 12 followed by 9 steps expects 9, and a best of 0 followed by 9 also expects 9.
        const int bestSteps = play.bestStepsBefore >= 1 ? std::min(play.bestStepsBefore, play.steps) : play.steps;
        if (level.minSteps != bestSteps) {
            fail(name + ": best steps " + std::to_string(level.minSteps) + ", expected " + std::to_string(bestSteps));
        }
        // A poorer win must not lower the stored stars: three before and one now still expects
        // three.
        const int bestStars = std::max(play.bestStarsBefore, stars);
        if (level.maxStars != bestStars) {
            fail(name + ": best stars " + std::to_string(level.maxStars) + ", expected " + std::to_string(bestStars));
        }
    } else if (level.status == "COMPLETED" && play.bestStepsBefore == 0) {
        // Reached only when no best steps existed before, since a level won earlier rightly stays
        // completed after a loss.
        fail(name + ": a lost play stored the level as \"COMPLETED\"");
    }

    const std::string expected = play.endReasonText;
    // One matching event is enough; further events with other reasons are no failure.
    if (std::find(play.levelPlayedReasons.begin(), play.levelPlayedReasons.end(), expected) ==
        play.levelPlayedReasons.end()) {
        std::string seen;
        for (const std::string& reason : play.levelPlayedReasons) seen += (seen.empty() ? "" : ", ") + reason;
        fail("no \"Level Played\" event with \"" + expected + "\" (seen: " + (seen.empty() ? "none" : seen) + ")");
    }
    return failures;
}

void applyStoreFault(StoreFault fault, int studentId, int levelId) {
    const std::vector<AttemptRow> attempts = attemptsOf(studentId, levelId);
    // With no attempt stored there is no row to spoil, and the database is left as it is.
    if (fault == StoreFault::None || attempts.empty()) return;
    const int id = attempts.back().id;
    if (fault == StoreFault::ExtraStep) {
        (getSharedDatabase() << "update StudentLevelAttempts set stepsToSolveLevel = stepsToSolveLevel + 1 "
                                "where entityId = ?"
                             << id)
            .execute();
    } else {
        (getSharedDatabase() << "update StudentLevelAttempts set status = case status when 'COMPLETED' then "
                                "'FAILED' else 'COMPLETED' end where entityId = ?"
                             << id)
            .execute();
    }
}

} // namespace playthrough
