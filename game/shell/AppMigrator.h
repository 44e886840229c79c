#pragma once

#include "engine/foundation/Ref.h"
#include "game/base/FrameInstance.h"

// Converts what earlier releases left on the device, once per release that
// needs it (MFMigrationManager keeps the record). One instance for the process.
class AppMigrator : public engine::Ref {
public:
    static AppMigrator* getInstance();
    ~AppMigrator() override;

    virtual bool init();
    // Runs the migrations due (AppMigrator_Linux::migrate).
    virtual void migrate();

protected:
    AppMigrator() = default;
    template <class T> friend T* createRetained();
};

// The migrations and their versions.
class AppMigrator_Linux {
public:
    static AppMigrator_Linux* sharedInstance();

    // Registers every migration on a manager for the application's version:
    // "4.9" copies the parent's real e-mail and every learner (the active one
    // last, so that it stays active) into the store shared with the maker's
    // other apps. While another program holds the learner database (the game
    // plays on the seed in memory) "4.9" is not done and not recorded: it
    // runs at the next launch that opens the database.
    void migrate();

    // The "4.9" migration itself.
    static void migrateTo4_9();
};
