#include "app/ProgramShell.h"

#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/linux/LaunchOptions.h"
#include "engine/shell/linux/MonotonicClock.h"

#include <malloc.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace programshell {

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define PROGRAM_SHELL_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PROGRAM_SHELL_SANITIZED_HEAP 1
#endif

#ifndef PROGRAM_SHELL_SANITIZED_HEAP
constexpr size_t kLargePage = size_t{2} << 20;
// The heap grows by this much at once (address space only until touched),
// so that one advice covers what a launch and its first screens use.
constexpr size_t kHeapReserve = size_t{512} << 20;
// The largest threshold glibc accepts: blocks below it come from the heap.
constexpr int kMapThreshold = 32 << 20;
#endif

} // namespace

bool useLargeHeapPages() {
#ifdef PROGRAM_SHELL_SANITIZED_HEAP
    return false;
#else
    // The same switch that leaves the C library's heap settings alone
    // elsewhere leaves them alone here.
    const char* keep = std::getenv("ENGINE_KEEP_HEAP");
    if (keep && std::strcmp(keep, "0") == 0) {
        return false;
    }
    if (mallopt(M_MMAP_THRESHOLD, kMapThreshold) != 1 || mallopt(M_TRIM_THRESHOLD, 2 * static_cast<int>(kHeapReserve)) != 1 ||
        mallopt(M_TOP_PAD, static_cast<int>(kHeapReserve)) != 1) {
        return false;
    }
    // A block larger than the heap's free top makes it grow by the reserve;
    // freed, it goes back to the top, untouched.
    void* probe = std::malloc(kLargePage);
    if (probe == nullptr) return false;
    const uintptr_t first = reinterpret_cast<uintptr_t>(probe);
    std::free(probe);
    const uintptr_t start = (first + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(::sbrk(0)) & ~(kLargePage - 1);
    if (end <= start) return false;
    return ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0;
#endif
}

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
