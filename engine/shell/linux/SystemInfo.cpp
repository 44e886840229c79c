/*
 * Answers questions about the host system: kernel names from uname, the distribution's name from
 * an os-release file, and reachability from the list of network interfaces. The reachability check
 * uses a replaceable lister when one is installed and getifaddrs otherwise. That lister is the one
 * piece of shared state, and a mutex guards it.
 */
#include "engine/shell/linux/SystemInfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <mutex>

namespace engine {

namespace {

// Bounds the memory used whatever file the path names; text beyond it is ignored.
constexpr std::streamsize kMaxOsReleaseBytes = 64 * 1024;

// The value of one os-release assignment: shell-style quotes and backslash
// escapes undone.
std::string unquote(const std::string& raw) {
    // quote holds the open quote character, or '\0' outside quotes. For example, "A \"B\" C" gives
    // A "B" C, while 'A\B' keeps its backslash.
    std::string value;
    char quote = '\0';
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == '\0' && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote != '\0' && c == quote) {
            // Only the character that opened the quotes closes them, so the ' in "it's" is
            // ordinary text.
            quote = '\0';
        } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
            // The escaped character is taken as it is, so an escaped quote does not end the value.
            // A backslash at the very end has nothing to escape and is kept.
            value += raw[++i];
        } else {
            value += c;
        }
    }
    return value;
}

std::mutex& listerMutex() {
    static std::mutex mutex;
    return mutex;
}

NetworkReachability::InterfaceLister& installedLister() {
    static NetworkReachability::InterfaceLister lister;
    return lister;
}

} // namespace

std::string SystemInfo::systemName() { return "Linux"; }

std::string SystemInfo::kernelRelease() {
    // The braces zero the struct; a failed uname gives an empty string, not an error.
    struct utsname names {};
    return ::uname(&names) == 0 ? std::string(names.release) : std::string();
}

std::string SystemInfo::machine() {
    struct utsname names {};
    return ::uname(&names) == 0 ? std::string(names.machine) : std::string();
}

std::string SystemInfo::osReleaseName(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return systemName();
    std::string text(static_cast<size_t>(kMaxOsReleaseBytes), '\0');
    file.read(&text[0], kMaxOsReleaseBytes);
    // Cuts the buffer to the bytes really read; a file shorter than the limit leaves the stream in
    // a failed state, which does not matter here.
    text.resize(static_cast<size_t>(file.gcount()));

    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        // Moves on before any continue below, so skipped lines cannot stall the loop.
        start = end + 1;
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        // Splits at the first '=', so later ones stay in the value. A key given twice keeps its
        // last value.
        values[line.substr(0, equals)] = unquote(line.substr(equals + 1));
    }
    // An empty PRETTY_NAME counts as absent and NAME is tried next.
    for (const char* key : {"PRETTY_NAME", "NAME"}) {
        auto found = values.find(key);
        if (found != values.end() && !found->second.empty()) return found->second;
    }
    return systemName();
}

std::vector<NetworkInterface> NetworkReachability::listInterfaces() {
    std::vector<NetworkInterface> interfaces;
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return interfaces;
    // getifaddrs lists an interface once per address, so eth0 with an IPv4 and an IPv6 address
    // comes twice; such entries are merged by name.
    for (struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (!entry->ifa_name) continue;
        const std::string name = entry->ifa_name;
        NetworkInterface* known = nullptr;
        for (NetworkInterface& interface : interfaces) {
            if (interface.name == name) known = &interface;
        }
        if (!known) {
            interfaces.push_back(NetworkInterface{name, false, false});
            // Taken after push_back, which may move the elements; the pointer is not kept beyond
            // this entry.
            known = &interfaces.back();
        }
        known->up = known->up || (entry->ifa_flags & IFF_UP) != 0;
        known->loopback = known->loopback || (entry->ifa_flags & IFF_LOOPBACK) != 0;
    }
    ::freeifaddrs(list);
    return interfaces;
}

bool NetworkReachability::isReachable(const std::vector<NetworkInterface>& interfaces) {
    for (const NetworkInterface& interface : interfaces) {
        if (interface.up && !interface.loopback) return true;
    }
    return false;
}

bool NetworkReachability::isReachable() {
    InterfaceLister lister;
    {
        // The lister is copied under the lock and run outside it, so one that calls
        // setInterfaceLister does not deadlock.
        std::lock_guard<std::mutex> lock(listerMutex());
        lister = installedLister();
    }
    return isReachable(lister ? lister() : listInterfaces());
}

void NetworkReachability::setInterfaceLister(InterfaceLister lister) {
    std::lock_guard<std::mutex> lock(listerMutex());
    installedLister() = std::move(lister);
}

} // namespace engine
