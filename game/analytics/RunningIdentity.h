#pragma once

#include "game/base/ProductVariant.h"

namespace zorvanta {
namespace analytics {

// The names of the edition running now. Unlike AppIdentity::getInstance
// (fixed for the process) they follow the bundle identifier, which a test
// may change between cases; they are built again only when it changes, as
// the analytics ask for them on every report. Main thread only.
const AppIdentity& runningIdentity();
// The running edition is the fire-water one, free or paid.
bool isRunningFireWaterEdition();

} // namespace analytics
} // namespace zorvanta
