#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/LevelModel.h"

// The catalogue of levels (read-only content).
class LevelFacade : public virtual BaseFacade {
public:
    static LevelFacade* getInstance();

    LevelModel* findByEntityId(engine::__Integer* id) override = 0;

    // The level of that id (0 included), or null.
    virtual LevelModel* findLevelById(int id) = 0;
    // The level with the lowest sequence, or null when there are none.
    virtual LevelModel* findFirstLevel() = 0;
};
