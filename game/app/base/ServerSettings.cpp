/*
 * Serves one process-wide settings object and makes the default parental gate through a registered
 * function, so this code needs no definition of the scene class. The builder is kept outside the
 * instance: it can be set before the first getInstance and outlives the object.
 */
#include "game/app/base/ServerSettings.h"

#include "engine/platform/linux/DeviceProfile.h"

ServerSettings* ServerSettings::getInstance() { return ProcessInstance<ServerSettings>::get(); }

ServerSettings::~ServerSettings() { ProcessInstance<ServerSettings>::forget(this); }

namespace {

ServerSettings::ParentalGateBuilder s_parentalGateBuilder = nullptr;

} // namespace

void ServerSettings::setParentalGateBuilder(ParentalGateBuilder builder) { s_parentalGateBuilder = builder; }

NumericParentalGateScene* ServerSettings::buildDefaultParentalGate() {
    return s_parentalGateBuilder ? s_parentalGateBuilder() : nullptr;
}

bool ServerSettings::init() { return true; }

bool ServerSettings::isTablet() { return engine::DeviceProfile::current().idiom == engine::DeviceProfile::PAD; }
