#pragma once

#include <functional>
#include <stdexcept>
#include <string>

class MFMigrationManager;

// Told of each migration that ran.
class MFMigrationManagerDelegate {
public:
    virtual ~MFMigrationManagerDelegate() = default;
    virtual void migrationManagerDidMigrateToVersion(MFMigrationManager* manager,
                                                     const std::string& version) = 0;
};

// A mistake in the list of migrations: a malformed version, one above the
// application's version, or one registered after a greater one.
class MigrationException : public std::logic_error {
public:
    explicit MigrationException(const std::string& reason) : std::logic_error(reason) {}
    // "Migration Exception".
    const char* name() const noexcept { return kName; }
    static const char* const kName;
};

// Runs each registered migration once, when the application has moved past
// its version since the last migration recorded in the key-value settings.
// A fresh installation records its own version and runs none of the older
// migrations. Versions are one or more groups of one or two digits joined by
// ".", optionally followed by "-" and one or two digits; they compare group by
// group as numbers ("4.10" > "4.9"), and any version is above empty text.
class MFMigrationManager {
public:
    // An empty current version stands for the application's version; a name
    // keeps this manager's record apart ("<key>-<name>").
    explicit MFMigrationManager(const std::string& name = "", const std::string& currentVersion = "");

    // Runs the action when version is above the recorded last migration, then
    // records it and tells the delegate; an action that raises is neither
    // recorded nor told, and its exception reaches the caller. Throws MigrationException for a
    // malformed version, one above the current version (its part before "-"),
    // or one not above the version registered before it on this manager.
    void whenMigratingToVersion(const std::string& version, const std::function<void()>& action);

    // Forgets the last migration version.
    void reset();

    std::string initialVersion() const;
    void setInitialVersion(const std::string& version);
    std::string lastMigrationVersion() const;
    void setLastMigrationVersion(const std::string& version);
    const std::string& currentVersion() const { return _currentVersion; }

    // Not owned.
    MFMigrationManagerDelegate* delegate() const { return _delegate; }
    void setDelegate(MFMigrationManagerDelegate* delegate) { _delegate = delegate; }

    // The whole text matches the version pattern.
    static bool isValidVersion(const std::string& version);
    // Negative, 0 or positive as a is below, equal to or above b: runs of
    // digits compare as numbers, other characters as bytes, and a text that
    // ends first is the smaller.
    static int compareVersions(const std::string& a, const std::string& b);

    static const char* const kInitialVersionKey;
    static const char* const kLastVersionKey;

private:
    void storeInitialVersion();
    std::string stored(const std::string& key) const;
    void store(const std::string& key, const std::string& value);

    std::string _currentVersion;
    std::string _initialVersionKey;
    std::string _lastVersionKey;
    std::string _previousVersion;
    MFMigrationManagerDelegate* _delegate = nullptr;
};
