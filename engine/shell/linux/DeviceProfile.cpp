#include "engine/shell/linux/DeviceProfile.h"

#include <atomic>
#include <iterator>

namespace engine {

namespace {

// Densities follow from idiom and scale: 163 dpi per unit of scale for phones,
// 132 for pads. The pad's 768-pixel height at 132 dpi is the 5.82-inch screen
// the design resolution is measured against.
const DeviceProfile kProfiles[] = {
    {"phone", 480, 320, 163, DeviceProfile::PHONE, 1.0f},
    {"phone-hd", 1136, 640, 326, DeviceProfile::PHONE, 2.0f},
    {"pad", 1024, 768, 132, DeviceProfile::PAD, 1.0f},
    {"pad-hd", 2048, 1536, 264, DeviceProfile::PAD, 2.0f},
};

const DeviceProfile* defaultProfile() {
    return DeviceProfile::find(DeviceProfile::DEFAULT_NAME);
}

std::atomic<const DeviceProfile*> g_current{nullptr};

} // namespace

const char* const DeviceProfile::DEFAULT_NAME = "pad";

const DeviceProfile* DeviceProfile::all(size_t* count) {
    if (count) *count = std::size(kProfiles);
    return kProfiles;
}

const DeviceProfile* DeviceProfile::find(const std::string& name) {
    for (const DeviceProfile& p : kProfiles) {
        if (name == p.name) return &p;
    }
    return nullptr;
}

const DeviceProfile& DeviceProfile::current() {
    const DeviceProfile* p = g_current.load();
    return p ? *p : *defaultProfile();
}

bool DeviceProfile::setCurrent(const std::string& name) {
    const DeviceProfile* p = find(name);
    if (!p) return false;
    g_current.store(p);
    return true;
}

} // namespace engine
