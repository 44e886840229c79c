/*
 * Declares an abstract look-up that returns topics by entity id, already typed as TopicModel.
 */
#pragma once

#include "game/data/BaseFacade.h"
#include "game/data/TopicModel.h"

// The curriculum's topics (read-only content).
class TopicFacade : public virtual BaseFacade {
public:
    static TopicFacade* getInstance();

    TopicModel* findByEntityId(engine::__Integer* id) override = 0;
};
