#pragma once

#include <string>
#include <vector>

namespace engine {

// The command-line options every program of the desktop build shares:
//   --device NAME      the device profile to pretend to be (see DeviceProfile)
//   --headless         draw without a window
//   --frames N         stop after N frames (N from 1 to 10000000)
//   --bundle-id ID     the bundle identifier, which names the edition
//   --help, -h         print the usage
// "--option=value" works as well as "--option value". Arguments that are not
// among these are kept, in order, for the program to look at.
struct LaunchOptions {
    std::string device;
    bool headless = false;
    long frames = 0; // 0: no limit
    std::string bundleId;
    bool help = false;
    std::vector<std::string> otherArguments;

    // Reads argv[1..argc-1]. False, with a message naming the problem, for an
    // unknown device, a missing or malformed value, or an empty argument
    // anywhere (the programs' own options' values among them).
    bool parse(int argc, const char* const* argv, std::string* error);

    // Makes the chosen device profile and bundle identifier current.
    void apply() const;

    // The usage text, with the known device names; without --frames for a
    // program that does not stop after a number of frames.
    static std::string usage(const std::string& program, bool withFrames = true);
    // "phone, phone-hd, pad, pad-hd".
    static std::string deviceNames();
};

} // namespace engine
