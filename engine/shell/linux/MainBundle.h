#pragma once

#include <string>

namespace engine {

// The identity of the running application as its bundle would give it: the
// identifier (chosen with the --bundle-id launch option), the version shown
// to users and the build.
class MainBundle {
public:
    // The bundle identifier; DEFAULT_IDENTIFIER until another is set.
    static std::string getIdentifier();
    // Empty text goes back to DEFAULT_IDENTIFIER.
    static void setIdentifier(const std::string& identifier);

    // The version shown to users ("5.0").
    static std::string getShortVersion();
    // The build number of this version.
    static std::string getBuildVersion();

    static const char* const DEFAULT_IDENTIFIER;
};

} // namespace engine
