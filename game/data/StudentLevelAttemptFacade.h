#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/StudentLevelAttemptModel.h"

#include <string>

// The play history: one row per finished play of a learner level.
class StudentLevelAttemptFacade : public virtual BaseFacade {
public:
    static StudentLevelAttemptFacade* getInstance();

    StudentLevelAttemptModel* findByEntityId(engine::__Integer* id) override = 0;

    // Adds an attempt; inside the caller's transaction when there is one.
    virtual void createAttempt(engine::__Integer* studentLevelId, const std::string& status, int steps,
                               int stars) = 0;
};
