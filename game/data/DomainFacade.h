/*
 * Narrows the inherited id lookup to return a DomainModel, leaving the implementation to a
 * subclass.
 */
#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/DomainModel.h"

// The curriculum's domains (read-only content).
class DomainFacade : public virtual BaseFacade {
public:
    static DomainFacade* getInstance();

    DomainModel* findByEntityId(engine::__Integer* id) override = 0;
};
