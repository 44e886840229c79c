/*
 * Answers device queries for the desktop build: screen density is computed from the current
 * profile and cached, while accelerometer settings and text drawing are passed on to their own
 * classes.
 */
#include "engine/shell/Device.h"

#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngAccelerometerDispatcher.h"
#include "engine/renderer/linux/TextRendererLinux.h"

namespace engine {

namespace {

// Density of the profile it was computed for; a new profile chosen on the
// command line is a different device.
int g_dpi = -1;
// Compared by address, which works because profiles live in one static table.
const DeviceProfile* g_dpiProfile = nullptr;

} // namespace

int Device::getDPI() {
    const DeviceProfile& profile = DeviceProfile::current();
    if (g_dpi != -1 && g_dpiProfile == &profile) return g_dpi;
    // A scale that is not positive counts as 1. For "pad-hd" the result is 2 * 132 = 264, for
    // "phone-hd" 2 * 163 = 326; an idiom that is neither uses 160.
    float scale = profile.contentScale > 0.0f ? profile.contentScale : 1.0f;
    float base = 160.0f;
    if (profile.idiom == DeviceProfile::PAD) {
        base = 132.0f;
    } else if (profile.idiom == DeviceProfile::PHONE) {
        base = 163.0f;
    }
    g_dpi = static_cast<int>(scale * base);
    g_dpiProfile = &profile;
    return g_dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    EngAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    EngAccelerometerDispatcher::sharedAccelerometerDispatcher()->setAccelerometerInterval(interval);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    return TextRendererLinux::render(text, textDefinition, static_cast<int>(align), width, height,
                                     hasPremultipliedAlpha);
}

} // namespace engine
