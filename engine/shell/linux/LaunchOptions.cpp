/*
 * Turns the command line into a LaunchOptions value and later applies it. parse makes two passes:
 * the first refuses empty arguments, the second reads options from left to right, so a repeated
 * option keeps its last value. Values are checked as they are read, but the device and bundle
 * identifier take effect for the process only when apply is called, and apply does not touch the
 * other fields.
 */
#include "engine/shell/linux/LaunchOptions.h"

#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/MainBundle.h"

#include <cerrno>
#include <cstdlib>

namespace engine {

namespace {

constexpr long kMaxFrames = 10000000;

// Splits "--name=value"; false when there is no '='.
bool splitInline(const std::string& argument, std::string* name, std::string* value) {
    // Only the first '=' splits, so "--a=b=c" gives the name "--a" and the value "b=c".
    const size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    *name = argument.substr(0, equals);
    *value = argument.substr(equals + 1);
    return true;
}

// strtol would accept a leading sign, hence the check up front. It stops at the first character it
// cannot use, hence the look at *end: "12x" stops at 'x' and is refused. Overflow shows in errno,
// which is cleared first because success does not reset it. *frames changes only on success.
bool parseFrames(const std::string& text, long* frames) {
    if (text.empty() || text[0] == '-' || text[0] == '+') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || value < 1 || value > kMaxFrames) {
        return false;
    }
    *frames = value;
    return true;
}

// Reverse-domain names: letters, digits, dots and hyphens.
bool isBundleIdentifier(const std::string& text) {
    if (text.empty() || text.size() > 255) {
        return false;
    }
    for (char c : text) {
        // The explicit ranges keep the test independent of the locale.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !other) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string LaunchOptions::deviceNames() {
    size_t count = 0;
    const DeviceProfile* profiles = DeviceProfile::all(&count);
    std::string names;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            names += ", ";
        }
        names += profiles[i].name;
    }
    return names;
}

std::string LaunchOptions::usage(const std::string& program, bool withFrames) {
    return "usage: " + program + " [--device NAME] [--headless]" + (withFrames ? " [--frames N]" : "") +
           " [--bundle-id ID]\n"
           "  --device NAME    the device to show: " +
           deviceNames() + " (default " + DeviceProfile::DEFAULT_NAME +
           ")\n"
           "  --headless       draw without a window\n" +
           (withFrames ? "  --frames N       stop after N frames\n" : "") +
           "  --bundle-id ID   the bundle identifier (default " + MainBundle::DEFAULT_IDENTIFIER + ")\n";
}

// Options read before a faulty one stay stored when this returns false.
bool LaunchOptions::parse(int argc, const char* const* argv, std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    // An empty argument names nothing, whichever option it would be the
    // value of: refused before any is read (a folder left empty by an unset
    // variable would otherwise become the root or the working folder).
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && argv[i][0] == '\0') {
            // The previous argument is named only if it starts with '-': "--device" followed by ""
            // gives "argument 2 (after --device) is empty".
            const bool afterOption = i > 1 && argv[i - 1] && argv[i - 1][0] == '-';
            return fail("argument " + std::to_string(i) +
                        (afterOption ? std::string(" (after ") + argv[i - 1] + ")" : std::string()) +
                        " is empty: it names no file, folder or value");
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) {
            continue;
        }
        const std::string argument = argv[i];
        std::string name = argument;
        std::string value;
        bool hasValue = false;
        // splitInline writes name only when it finds '=', so otherwise name stays the whole
        // argument.
        if (argument.compare(0, 2, "--") == 0 && splitInline(argument, &name, &value)) {
            hasValue = true;
        }
        const bool takesValue = name == "--device" || name == "--frames" || name == "--bundle-id";
        if (takesValue && !hasValue) {
            // The next argument is taken whatever it looks like: in "--device --headless" the
            // second word is read as the device name.
            if (i + 1 >= argc || !argv[i + 1]) {
                return fail(name + " needs a value");
            }
            value = argv[++i];
            hasValue = true;
        }

        if (name == "--device") {
            if (!DeviceProfile::find(value)) {
                return fail("unknown device \"" + value + "\"; the devices are: " + deviceNames());
            }
            device = value;
        } else if (name == "--frames") {
            if (!parseFrames(value, &frames)) {
                return fail("--frames needs a whole number from 1 to " + std::to_string(kMaxFrames) +
                            ", not \"" + value + "\"");
            }
        } else if (name == "--bundle-id") {
            if (!isBundleIdentifier(value)) {
                return fail("--bundle-id needs letters, digits, dots and hyphens such as com.zorvanta.orrinvale, "
                            "not \"" + value + "\"");
            }
            bundleId = value;
        } else if (name == "--headless" && !hasValue) {
            headless = true;
        } else if ((name == "--help" || name == "-h") && !hasValue) {
            help = true;
        } else {
            // The argument is kept whole, with any "=value" part. "--headless=1" lands here too,
            // because the flags match only without a value.
            otherArguments.push_back(argument);
        }
    }
    return true;
}

// Empty fields leave the current profile and identifier as they are.
void LaunchOptions::apply() const {
    if (!device.empty()) {
        DeviceProfile::setCurrent(device);
    }
    if (!bundleId.empty()) {
        MainBundle::setIdentifier(bundleId);
    }
}

} // namespace engine
