#include "game/app/base/ZorvantaUtil.h"

#include "game/app/base/ServerSettings.h"

ZorvantaUtil* ZorvantaUtil::getInstance() { return ProcessInstance<ZorvantaUtil>::get(); }

ZorvantaUtil::~ZorvantaUtil() { ProcessInstance<ZorvantaUtil>::forget(this); }

bool ZorvantaUtil::isTablet() { return ServerSettings::getInstance()->isTablet(); }

bool ZorvantaUtil::init() { return true; }
