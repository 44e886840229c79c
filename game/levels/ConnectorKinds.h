#pragma once

// Depends on: every gap kind besides the simple one, as the connector
// builder makes them: fires, the friendly-numbers triangle, the balance beam
// and its chains. Kept so that code naming the kinds through one header
// finds them all.

#include "game/levels/BeamBalanceConnector.h"
#include "game/levels/Chain.h"
#include "game/levels/Connectors.h"
#include "game/levels/FireConnectors.h"
#include "game/levels/MovingTriangleConnector.h"
