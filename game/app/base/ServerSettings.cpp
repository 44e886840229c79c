#include "game/app/base/ServerSettings.h"

#include "engine/platform/linux/DeviceProfile.h"

ServerSettings* ServerSettings::getInstance() { return ProcessInstance<ServerSettings>::get(); }

ServerSettings::~ServerSettings() { ProcessInstance<ServerSettings>::forget(this); }

bool ServerSettings::init() { return true; }

bool ServerSettings::isTablet() { return engine::DeviceProfile::current().idiom == engine::DeviceProfile::PAD; }
