#pragma once

// What the programs of app/ share when they start: whether a display is
// there, the off-screen view of a run without a window, and the line naming
// the device.

#include <string>

namespace engine {
class GLViewImpl;
struct LaunchOptions;
} // namespace engine

namespace programshell {

// Serves the heap in 2 MiB pages where the kernel allows it (large blocks
// included, and freed memory kept for the next blocks). A launch touches
// tens of megabytes before its first frame (shaders compiled, pictures
// decoded, the frame's buffers); in small pages each fresh page is a fault
// of its own, which on a virtual machine costs more than the work. Called
// first in main; false when the heap stays as it was (a sanitizer's heap,
// ENGINE_KEEP_HEAP=0 in the environment, or the kernel refused).
bool useLargeHeapPages();

// DISPLAY or WAYLAND_DISPLAY is set.
bool hasDisplay();

// Makes the options current and names the per-user folders after the
// program; true when the run is to draw off-screen (asked for, or no display).
bool applyOptions(const char* program, const engine::LaunchOptions& options);

// An off-screen view whose frames step exactly one frame interval each,
// with the folder for its screenshots ("screenshots/" in the writable
// folder, created); null after a message naming the program when either
// cannot be made.
engine::GLViewImpl* createOffScreenView(const char* program, const std::string& viewName,
                                        std::string* screenshotFolder);

// "<program>: device NAME, WxH pixels, N dpi[, off-screen]".
void printDevice(const char* program, bool headless);

// Seconds since the process started, as the kernel recorded its start (in
// clock ticks, 10 ms on Linux): what the user waits from the launch includes
// the loading and linking before main. Negative when it cannot be read.
double secondsSinceProcessStart();

} // namespace programshell
