#pragma once

// Small questions the game asks about the device it runs on.

#include <string>

// What the device description is made of.
struct DeviceFacts {
    std::string appName;       // the edition's analytics name
    std::string version;       // the version shown to users
    std::string build;         // its build
    std::string systemName;    // "Linux"
    std::string systemVersion; // the kernel release
    std::string model;         // the distribution's name

    // The facts of this device and this edition.
    static DeviceFacts current();
};

// The device description for feedback mails: one "Name: value" line per fact.
std::string formatDeviceInfoText(const DeviceFacts& facts);
// The description of this device, also placed on the pasteboard; `placed`
// (when given) tells whether a paste now gives it.
std::string getDeviceInfoText(bool* placed = nullptr);

// The hardware name (uname's machine), such as "x86_64".
std::string getHardwareMachine();
// The marketing name of the hardware, for the hardware names the table
// knows; any other name comes back unchanged.
std::string getDeviceModelName();
std::string deviceModelNameFor(const std::string& machine);

// True when a network interface other than loopback is up; nothing is sent
// anywhere to find out.
bool isInternetReachable();
