#pragma once

#include "game/data/SQLite.h"

#include <stdexcept>
#include <string>

// The working copy could not be prepared: no sound seed to copy, or the copy
// could not be written. No partial working copy is left behind.
class DatabaseBootstrapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prepares the learner database and opens the one shared connection: the seed
// from the bundle is copied into the writable folder when there is no working
// copy (or when force is true), a damaged working copy is kept aside under a
// new name and replaced by a fresh copy, and the missing tables are created.
// Failures raise DatabaseBootstrapError or the binder's exceptions.
void bootstrapDatabase(bool force);

// A copy of the shared database; raises sqlite::exceptions::misuse before the
// first bootstrapDatabase.
sqlite::database getSharedDatabase();

// The bundle name of the seed and the file name of the working copy.
extern const char* const kSeedDatabaseResource;
extern const char* const kWorkingDatabaseFileName;
