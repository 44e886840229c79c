/*
 * Keeps the application's identifier as one process-wide string behind a mutex and returns the
 * version texts from constants.
 */
#include "engine/shell/linux/MainBundle.h"

#include <mutex>

namespace engine {

namespace {

const char kShortVersion[] = "5.0";
const char kBuildVersion[] = "1";

std::mutex& identifierMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold identifierMutex, as the reference gives direct access to the shared string.
std::string& identifier() {
    static std::string value = MainBundle::DEFAULT_IDENTIFIER;
    return value;
}

} // namespace

const char* const MainBundle::DEFAULT_IDENTIFIER = "com.zorvanta.orrinvale";

std::string MainBundle::getIdentifier() {
    std::lock_guard<std::mutex> lock(identifierMutex());
    // The copy is made under the lock, so a later setIdentifier cannot change it.
    return identifier();
}

void MainBundle::setIdentifier(const std::string& value) {
    std::lock_guard<std::mutex> lock(identifierMutex());
    identifier() = value.empty() ? DEFAULT_IDENTIFIER : value;
}

std::string MainBundle::getShortVersion() { return kShortVersion; }

std::string MainBundle::getBuildVersion() { return kBuildVersion; }

} // namespace engine
