#pragma once

#include <string>

// The name of the local time zone: the TZ environment value (without the
// leading ":" of its file form) when it is set, else the zone that
// /etc/localtime links to; empty when neither names one.
std::string getLocalTimeZoneName();

// True when the local time zone is exactly "Asia/Kolkata" or "Asia/Calcutta".
bool isIndiaTimeZone();
