#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Facts about the machine the game runs on, read from the system.
struct SystemInfo {
    // "Linux".
    static std::string systemName();
    // The kernel release (uname), such as "6.1.0-18-amd64"; empty when unknown.
    static std::string kernelRelease();
    // The hardware name (uname's machine), such as "x86_64"; empty when unknown.
    static std::string machine();

    // The distribution's name from an os-release file: PRETTY_NAME, else
    // NAME, else "Linux" (also when the file cannot be read). Quotes and
    // backslash escapes are undone; at most the first 64 KiB are read.
    static std::string osReleaseName(const std::string& path = "/etc/os-release");
};

// One network interface as the system lists it.
struct NetworkInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
};

// Tells whether the machine has a way out, from its interfaces alone:
// nothing is sent anywhere to find out.
class NetworkReachability {
public:
    using InterfaceLister = std::function<std::vector<NetworkInterface>()>;

    // The interfaces that getifaddrs reports, one entry per name.
    static std::vector<NetworkInterface> listInterfaces();

    // True when an interface other than loopback is up.
    static bool isReachable();
    static bool isReachable(const std::vector<NetworkInterface>& interfaces);

    // Where isReachable() takes the interface list from; an empty function
    // goes back to listInterfaces.
    static void setInterfaceLister(InterfaceLister lister);
};

} // namespace engine
