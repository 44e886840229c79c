#pragma once

#include "game/app/base/ProductVariant.h"

namespace zorvanta {
namespace analytics {

// The names of the edition running now. Built afresh on every call (unlike
// AppIdentity::getInstance, fixed for the process): a test may change the
// bundle identifier between cases, and the analytics must follow it.
inline AppIdentity runningIdentity() {
    AppIdentity identity;
    identity.initForBundle();
    return identity;
}

} // namespace analytics
} // namespace zorvanta
