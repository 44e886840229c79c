/*
 * Runs the application from launch to termination, works out the user's language and hands links
 * to the desktop. The language comes from a stored preference or, failing that, the locale
 * environment, and both pass through the same reduction to a two-letter code. A link is checked,
 * given to a separate opener process and waited for on a detached thread, which posts a failure
 * back to the engine thread.
 */
#include "engine/shell/Application.h"

#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Log.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/HeapSettings.h"
#include "engine/shell/linux/MainBundle.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

// POSIX leaves this declaration to the program; it lets the opener inherit the environment.
extern char** environ;

namespace engine {

namespace {

// Empty means that the environment decides.
std::string s_preferredLanguage;

// The first locale variable that is set and not empty, in the order the C
// library consults them for messages. LANGUAGE may list several languages.
std::string localeFromEnvironment() {
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value && *value) {
            std::string text(value);
            // Keeps the first entry: "de:en" gives "de". A value such as ":en" leaves nothing, and
            // the search moves on to the next variable.
            const size_t colon = text.find(':');
            if (colon != std::string::npos) {
                text.resize(colon);
            }
            if (!text.empty()) {
                return text;
            }
        }
    }
    return std::string();
}

std::string currentLanguageCode() {
    return Application::languageCodeFromLocale(s_preferredLanguage.empty() ? localeFromEnvironment()
                                                                           : s_preferredLanguage);
}

bool isAllowedScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme != "http" && scheme != "https" && scheme != "mailto") {
        return false;
    }
    // Something must follow the scheme.
    return colon + 1 < url.size();
}

bool hasUnsafeCharacters(const std::string& url) {
    // The unsigned type matters: as negative chars, bytes from 0x80 up would fall under the first
    // limit and be refused.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

} // namespace

int Application::run() {
    // Set before launching, so that the launch already allocates under these settings. If the
    // launch reports false, neither the main loop nor applicationWillTerminate runs.
    keepHeapBetweenFrames();
    if (!applicationDidFinishLaunching()) {
        return 0;
    }
    if (EngDirectorCaller* caller = EngDirectorCaller::sharedDirectorCaller()) {
        caller->startMainLoop();
        EngDirectorCaller::runMainLoop();
    }
    applicationWillTerminate();
    return 0;
}

void Application::setAnimationInterval(float interval) {
    if (EngDirectorCaller* caller = EngDirectorCaller::sharedDirectorCaller()) {
        caller->setAnimationInterval(static_cast<double>(interval));
    }
}

void Application::setPreferredLanguage(const std::string& code) {
    s_preferredLanguage = code;
}

// Takes the leading letters in lower case: "pt_BR.UTF-8" gives "pt". "C.UTF-8" stops at "c" and,
// like an empty or one-letter result, becomes "en".
std::string Application::languageCodeFromLocale(const std::string& locale) {
    std::string code;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            break;
        }
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (code.size() < 2 || code == "c" || code == "posix") {
        return "en";
    }
    return code.substr(0, 2);
}

LanguageType Application::getCurrentLanguage() {
    return utils::getLanguageTypeByISO2(currentLanguageCode().c_str());
}

const char* Application::getCurrentLanguageCode() {
    // The returned pointer refers to this one buffer, which the next call overwrites; callers that
    // keep the code must copy it. strncpy adds no terminator after two characters, hence the
    // explicit one.
    static char code[3];
    const std::string current = currentLanguageCode();
    std::strncpy(code, current.c_str(), 2);
    code[2] = '\0';
    return code;
}

// Follows the chosen device profile, not the Linux host.
ApplicationProtocol::Platform Application::getTargetPlatform() {
    return DeviceProfile::current().idiom == DeviceProfile::PAD ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

std::string Application::getVersion() {
    return MainBundle::getShortVersion();
}

bool Application::openURL(const std::string& url) {
    return openURL(url, nullptr);
}

namespace {

// The failure callback on the engine thread, after the caller has returned;
// in place where no director runs (no engine thread would ever call it).
void reportOpenFailure(Application::OpenURLFailed failed) {
    if (failed && !performInEngineThread(failed)) {
        failed();
    }
}

} // namespace

bool Application::openURL(const std::string& url, OpenURLFailed failed) {
    if (!isAllowedScheme(url) || hasUnsafeCharacters(url) || url.size() != std::strlen(url.c_str())) {
        reportOpenFailure(std::move(failed));
        return false;
    }
    // argv needs writable strings, hence the copies. No shell is involved: the URL arrives as a
    // single argument, whatever characters it holds.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so the message uses result, not errno.
    const int result = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (result != 0) {
        log("the URL could not be opened: xdg-open did not start (%s)", std::strerror(result));
        reportOpenFailure(std::move(failed));
        return false;
    }
    // The opener hands the URL on and exits (or waits for the program it
    // started); it is reaped off the main thread, and a failure status (no
    // program for this kind of link) is reported back to the engine thread.
    std::thread([pid, failed = std::move(failed)] {
        int status = 0;
        // A signal can interrupt the wait; only then is it repeated.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            return;
        }
        log("the URL could not be opened: xdg-open ended with status %d",
            WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        // Unlike reportOpenFailure, never calls failed in place, because this thread is not the
        // engine thread.
        if (failed && !performInEngineThread(failed)) {
            log("the failure to open a URL came after the director had gone");
        }
    }).detach();
    // True means only that the opener started; failed may still be called later.
    return true;
}

} // namespace engine
