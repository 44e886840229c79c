#include "app/ProgramShell.h"

#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/linux/LaunchOptions.h"
#include "engine/shell/linux/MonotonicClock.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace programshell {

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool applyOptions(const char* program, const engine::LaunchOptions& options) {
    options.apply();
    engine::FileUtils::setApplicationName(program);
    if (!options.headless && !hasDisplay()) {
        std::printf("%s: no display: drawing off-screen\n", program);
        return true;
    }
    return options.headless;
}

engine::GLViewImpl* createOffScreenView(const char* program, const std::string& viewName,
                                        std::string* screenshotFolder) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string folder = files ? files->getWritablePath() + "screenshots/" : std::string();
    if (folder.empty() || !files->createDirectory(folder)) {
        std::fprintf(stderr, "%s: cannot create the screenshot folder %s\n", program, folder.c_str());
        return nullptr;
    }
    std::string error;
    engine::GLViewImpl* view = engine::GLViewImpl::createHeadless(viewName, &error);
    if (!view) {
        std::fprintf(stderr, "%s: cannot draw: %s\n", program, error.c_str());
        return nullptr;
    }
    engine::EngDirectorCaller::sharedDirectorCaller()->setClock(std::make_shared<engine::FixedStepClock>());
    *screenshotFolder = folder;
    return view;
}

void printDevice(const char* program, bool headless) {
    const engine::DeviceProfile& profile = engine::DeviceProfile::current();
    std::printf("%s: device %s, %dx%d pixels, %d dpi%s\n", program, profile.name, profile.pixelWidth,
                profile.pixelHeight, profile.dpi, headless ? ", off-screen" : "");
}

double secondsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat;
    if (!std::getline(in, stat)) return -1.0;
    // The command name in parentheses may hold blanks: the fields counted
    // here follow its last ")". Field 22, the start time, is the 20th after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 0; i < 19 && (fields >> field); ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return -1.0;
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    // The start time counts from the boot on the clock that includes suspend.
    struct timespec now {};
    if (perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1.0;
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9 - static_cast<double>(ticks) / perSecond;
}

} // namespace programshell
