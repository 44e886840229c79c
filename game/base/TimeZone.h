#pragma once

#include <string>

// The name of the local time zone: the TZ environment value when it is set
// (without the leading ":" of its file form; a path inside a zoneinfo folder
// gives the name after that folder), else the zone that the link at
// `localtimeLink` points to; empty when neither names one.
std::string getLocalTimeZoneName(const std::string& localtimeLink = "/etc/localtime");

// True when the local time zone is exactly "Asia/Kolkata" or "Asia/Calcutta".
bool isIndiaTimeZone();
// True when the local time zone is exactly "Europe/London".
bool isLondonTimeZone();
