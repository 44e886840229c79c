/*
 * Shares one settings object per frame through FrameInstance, while create makes a separate object
 * that is not shared. The destructor's forget compares pointers, so destroying a separate one
 * leaves the shared one in place.
 */
#include "game/app/base/ZorvantaConfiguration.h"

#include "engine/platform/linux/DeviceProfile.h"
#include "game/app/base/FrameInstance.h"

ZorvantaConfiguration* ZorvantaConfiguration::create() { return createAutoreleased<ZorvantaConfiguration>(); }

ZorvantaConfiguration* ZorvantaConfiguration::getInstance() { return FrameInstance<ZorvantaConfiguration>::get(); }

ZorvantaConfiguration::~ZorvantaConfiguration() { FrameInstance<ZorvantaConfiguration>::forget(this); }

int ZorvantaConfiguration::getGridSize() {
    return engine::DeviceProfile::current().idiom == engine::DeviceProfile::PAD ? 6 : 4;
}

bool ZorvantaConfiguration::init() { return true; }
