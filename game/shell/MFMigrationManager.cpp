/*
 * Runs version-bound actions in ascending order and remembers in the user settings how far they
 * have got. Construction fills in a missing record, then each whenMigratingToVersion call checks
 * its version, compares it with the record and moves the record forward after the action. Register
 * versions from lowest to highest on one manager, since it also remembers the last one registered.
 */
#include "game/shell/MFMigrationManager.h"

#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/MainBundle.h"

#include <cctype>
#include <regex>

const char* const MigrationException::kName = "Migration Exception";
const char* const MFMigrationManager::kInitialVersionKey = "MFMigrationManagerInitialVersionKey";
const char* const MFMigrationManager::kLastVersionKey = "MFMigrationManagerLastVersionKey";

// The body reads the keys and the current version, so it relies on the initialiser list having set
// them. A name "levels" gives "MFMigrationManagerLastVersionKey-levels".
MFMigrationManager::MFMigrationManager(const std::string& name, const std::string& currentVersion)
    : _currentVersion(currentVersion.empty() ? engine::MainBundle::getShortVersion() : currentVersion),
      _initialVersionKey(name.empty() ? kInitialVersionKey : std::string(kInitialVersionKey) + "-" + name),
      _lastVersionKey(name.empty() ? kLastVersionKey : std::string(kLastVersionKey) + "-" + name) {
    storeInitialVersion();
}

// "4.2" and "4.10.1-3" match; "4" lacks a dot and "4.123" has a group of three digits. The static
// pattern is compiled once.
bool MFMigrationManager::isValidVersion(const std::string& version) {
    static const std::regex kPattern("^([0-9]{1,2}\\.)+[0-9]{1,2}(-[0-9]{1,2})?$");
    return std::regex_match(version, kPattern);
}

int MFMigrationManager::compareVersions(const std::string& a, const std::string& b) {
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // For "4.10" and "4.9" the first groups and the dots tie, then the runs "10" and "9"
        // differ in length, so the first is greater.
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Leading zeros do not count; then the longer run is the larger
            // number, and runs of one length compare digit by digit.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            const int digits = a.compare(i, endA - i, b, j, endB - j);
            if (digits != 0) return digits < 0 ? -1 : 1;
            // A run of zeros only is empty after the skipping, yet the indexes have moved past it,
            // so the loop still advances and "1.00" equals "1.0".
            i = endA;
            j = endB;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is a prefix of the other up to here: "4.2-1" is above "4.2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

void MFMigrationManager::whenMigratingToVersion(const std::string& version,
                                                const std::function<void()>& action) {
    if (!isValidVersion(version)) {
        throw MigrationException("Invalid version string \"" + version +
                                 "\", see regex and spec for appropriate version format");
    }
    // The part from "-" on is left out, so "4.2-1" may run in application version "4.2", although
    // it compares as greater.
    if (compareVersions(version.substr(0, version.find('-')), _currentVersion) > 0) {
        throw MigrationException("Cannot run migration for a version (" + version +
                                 ") that is bigger than the current app version (" + _currentVersion + ")");
    }
    if (!_previousVersion.empty() && compareVersions(version, _previousVersion) <= 0) {
        throw MigrationException("Migration version " + version + " is defined after version " +
                                 _previousVersion + ", which is not permitted!");
    }
    // Set even when the action is skipped, so the order check covers migrations that ran long ago.
    // It is also set before the action, so after a throw the same version can only be registered
    // on a new manager.
    _previousVersion = version;
    if (compareVersions(version, lastMigrationVersion()) > 0) {
        if (action) action();
        // Recorded after the action, so one that throws part way is run again later and must cope
        // with its own partial work.
        setLastMigrationVersion(version);
        if (_delegate) _delegate->migrationManagerDidMigrateToVersion(this, version);
    }
}

// On this manager, later registrations then all count as new. A manager constructed afterwards
// fills the record again through storeInitialVersion.
void MFMigrationManager::reset() {
    store(_lastVersionKey, "");
}

std::string MFMigrationManager::initialVersion() const {
    return stored(_initialVersionKey);
}

void MFMigrationManager::setInitialVersion(const std::string& version) {
    store(_initialVersionKey, version);
}

std::string MFMigrationManager::lastMigrationVersion() const {
    return stored(_lastVersionKey);
}

void MFMigrationManager::setLastMigrationVersion(const std::string& version) {
    store(_lastVersionKey, version);
}

void MFMigrationManager::storeInitialVersion() {
    if (!lastMigrationVersion().empty()) return;
    const std::string initial = initialVersion();
    // Writes the last-migration record, not the initial one. A fresh start at "4.2" records "4.2",
    // so migrations up to and including it are skipped; an initial version set earlier takes
    // precedence.
    setLastMigrationVersion(initial.empty() ? _currentVersion : initial);
}

std::string MFMigrationManager::stored(const std::string& key) const {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // Missing settings read as empty text, like a key that was never stored.
    return settings ? settings->getStringForKey(key.c_str(), "") : std::string();
}

void MFMigrationManager::store(const std::string& key, const std::string& value) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    if (!settings) return;
    settings->setStringForKey(key.c_str(), value);
    // Flushed on each write, so a finished migration is not left waiting for some later save.
    settings->flush();
}
