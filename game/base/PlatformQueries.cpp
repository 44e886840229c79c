/*
 * Answers questions about the running device by asking the engine's Linux shell classes and
 * passing the answers on. The device description takes one path: the facts are gathered into a
 * DeviceFacts, formatted as text, then put on the pasteboard and returned. The model name takes
 * another: the hardware name is looked up in a constant table and comes back unchanged when it is
 * not there. The functions keep no state of their own, though the edition name comes from the
 * shared AppIdentity record.
 */
#include "game/base/PlatformQueries.h"

#include "engine/shell/linux/MainBundle.h"
#include "engine/shell/linux/Pasteboard.h"
#include "engine/shell/linux/SystemInfo.h"
#include "game/base/ProductVariant.h"

namespace {

struct ModelName {
    const char* machine;
    const char* name;
};

// No machine name appears twice, so the order of the rows does not affect a lookup. Display names
// do repeat, as with "iPhone3,1" and "iPhone3,2", so a name cannot be turned back into a machine.
const ModelName kModelNames[] = {
    {"AppleTV2,1", "Apple TV 2G"},
    {"AppleTV3,1", "Apple TV 3G"},
    {"AppleTV3,2", "Apple TV 3G"},
    {"AppleTV5,3", "Apple TV 4G"},
    {"Watch1,1", "Apple Watch"},
    {"Watch1,2", "Apple Watch"},
    {"iPhone1,1", "iPhone"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4"},
    {"iPhone3,2", "iPhone 4"},
    {"iPhone3,3", "iPhone 4 (CDMA)"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5 (GSM)"},
    {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
    {"iPhone5,3", "iPhone 5C (GSM)"},
    {"iPhone5,4", "iPhone 5C (GSM+CDMA)"},
    {"iPhone6,1", "iPhone 5S (GSM)"},
    {"iPhone6,2", "iPhone 5S (GSM+CDMA)"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPhone7,2", "iPhone 6"},
    {"iPhone8,1", "iPhone 6s"},
    {"iPhone8,2", "iPhone 6s Plus"},
    {"iPod1,1", "iPod Touch"},
    {"iPod2,1", "iPod Touch 2G"},
    {"iPod3,1", "iPod Touch 3G"},
    {"iPod4,1", "iPod Touch 4G"},
    {"iPod5,1", "iPod Touch 5G"},
    {"iPod7,1", "iPod Touch 6G"},
    {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2 (WiFi)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2 (WiFi)"},
    {"iPad3,1", "iPad 3 (WiFi)"},
    {"iPad3,2", "iPad 3 (GSM+CDMA)"},
    {"iPad3,3", "iPad 3 (GSM)"},
    {"iPad3,4", "iPad 4 (WiFi)"},
    {"iPad3,5", "iPad 4 (GSM)"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"iPad4,1", "iPad Air (WiFi)"},
    {"iPad4,2", "iPad Air (Cellular)"},
    {"iPad4,3", "iPad Air"},
    {"iPad5,3", "iPad Air 2 (WiFi)"},
    {"iPad5,4", "iPad Air 2 (Cellular)"},
    {"iPad6,7", "iPad Pro (WiFi)"},
    {"iPad6,8", "iPad Pro (Cellular)"},
    {"iPad2,5", "iPad Mini (WiFi)"},
    {"iPad2,6", "iPad Mini (GSM)"},
    {"iPad2,7", "iPad Mini (GSM+CDMA)"},
    {"iPad4,4", "iPad Mini 2 (WiFi)"},
    {"iPad4,5", "iPad Mini 2 (Cellular)"},
    {"iPad4,6", "iPad Mini 2"},
    {"iPad4,7", "iPad mini 3 (WiFi)"},
    {"iPad4,8", "iPad mini 3 (Cellular)"},
    {"iPad4,9", "iPad mini 3 (China Model)"},
    {"iPad5,1", "iPad mini 4 (WiFi)"},
    {"iPad5,2", "iPad mini 4 (Cellular)"},
    {"i386", "Simulator"},
    {"x86_64", "Simulator"},
};

} // namespace

// The model field gets the operating system's release name, not the hardware; the hardware name is
// available through getHardwareMachine().
DeviceFacts DeviceFacts::current() {
    DeviceFacts facts;
    facts.appName = AppIdentity::getInstance().analyticsAppName;
    facts.version = engine::MainBundle::getShortVersion();
    facts.build = engine::MainBundle::getBuildVersion();
    facts.systemName = engine::SystemInfo::systemName();
    facts.systemVersion = engine::SystemInfo::kernelRelease();
    facts.model = engine::SystemInfo::osReleaseName();
    return facts;
}

// The spacing is uneven: the first three values are followed by a space before the line break, and
// "Model:" has none after its colon. Text that parses or compares this output depends on both.
std::string formatDeviceInfoText(const DeviceFacts& facts) {
    return "AppName: " + facts.appName + " \nVersion: " + facts.version + " \nBuild: " + facts.build +
           " \nOS: " + facts.systemName + "\nOS Version: " + facts.systemVersion + "\nModel:" + facts.model + "\n";
}

// Each call writes to the pasteboard. The text is returned even when that fails, so only the
// placed flag tells the two outcomes apart.
std::string getDeviceInfoText(bool* placed) {
    const std::string text = formatDeviceInfoText(DeviceFacts::current());
    const bool onPasteboard = engine::Pasteboard::setString(text);
    if (placed) *placed = onPasteboard;
    return text;
}

std::string getHardwareMachine() { return engine::SystemInfo::machine(); }

std::string getDeviceModelName() { return deviceModelNameFor(getHardwareMachine()); }

// Compares whole names, letter case included, and stops at the first equal row: "iPhone8,1" gives
// "iPhone 6s", "x86_64" gives "Simulator", and "aarch64" has no row and returns as it came.
std::string deviceModelNameFor(const std::string& machine) {
    for (const ModelName& entry : kModelNames) {
        if (machine == entry.machine) return entry.name;
    }
    return machine;
}

bool isInternetReachable() { return engine::NetworkReachability::isReachable(); }
