#pragma once

#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__Set.h"
#include "engine/foundation/__String.h"
#include "game/data/BaseModel.h"

// What every table's facade offers. Table interfaces derive from it
// virtually, so that the SQL implementation of these operations serves a call
// through any interface.
class BaseFacade {
public:
    // The row of that id as the table's model, or null.
    virtual BaseModel* findByEntityId(engine::__Integer* id) = 0;
    // The models of the ids that match a row, in order (null ids: empty).
    virtual engine::__Array* findByEntityIds(engine::__Array* ids) = 0;
    // The id's leading digits as the id (0 when there are none).
    virtual BaseModel* findByEntityIdString(engine::__String* id) = 0;
    virtual engine::__Set* findByEntityIdStrings(engine::__Set* ids) = 0;
    virtual engine::__String* getEntityIdString(BaseModel* model) = 0;
    virtual void updateRemoteId(engine::__Integer* id, engine::__String* remoteId) = 0;
    virtual void deleteEntity(engine::__Integer* id) = 0;
    // Sets the columns named by the keys to their values (texts or
    // integers). Columns outside the table's allow-list are refused.
    virtual void updateFields(engine::__Integer* id, engine::__Dictionary* fields) = 0;
    virtual void createTableIfNotExists() = 0;
    virtual ~BaseFacade() = default;
};
