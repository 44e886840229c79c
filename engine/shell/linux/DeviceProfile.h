#pragma once

#include <cstddef>
#include <string>

namespace engine {

// A screen the desktop build pretends to run on: the pixel size of the
// (landscape) view, its density, the kind of device and the content scale.
struct DeviceProfile {
    enum Idiom : int { PHONE = 0, PAD = 1 };

    const char* name;
    int pixelWidth;
    int pixelHeight;
    int dpi;
    int idiom;
    float contentScale;

    // The known profiles; `count` receives their number.
    static const DeviceProfile* all(size_t* count);
    // The profile with this name, or null.
    static const DeviceProfile* find(const std::string& name);

    // The profile in use; a pad profile until another is chosen.
    static const DeviceProfile& current();
    // Switches to the named profile; false (and no change) for an unknown name.
    static bool setCurrent(const std::string& name);

    static const char* const DEFAULT_NAME;
};

} // namespace engine
