#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/LevelModel.h"

// The catalogue of levels (read-only content).
class LevelFacade : public virtual BaseFacade {
public:
    static LevelFacade* getInstance();

    LevelModel* findByEntityId(engine::__Integer* id) override = 0;
};
