#pragma once

#include "engine/foundation/__Integer.h"

// Icon widgets report 1 when the finger goes down on them and 0 when it
// lifts; the parents' area acts on the press.
inline bool isPressBegan(engine::Ref* state) {
    auto* value = dynamic_cast<engine::__Integer*>(state);
    return value && value->getValue() == 1;
}
