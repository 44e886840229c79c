#pragma once

#include "game/data/DatabaseSalvage.h"
#include "game/data/SQLite.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// Why the learner database cannot be written or prepared: the binder's own
// classification (read-only, locked, full, missing folder, other).
using StorageProblem = sqlite::error_kind;

// The working copy could not be prepared: no sound seed to copy, the copy
// could not be written, or the file could not be opened or read (its folder
// read-only, full or missing, another program holding it locked). No partial
// working copy is left behind. what() is for the log: it may hold SQLite's text.
class DatabaseBootstrapError : public std::runtime_error {
public:
    explicit DatabaseBootstrapError(const std::string& what, StorageProblem problem = StorageProblem::other,
                                    std::string folder = "")
        : std::runtime_error(what), _problem(problem), _folder(std::move(folder)) {}

    StorageProblem problem() const { return _problem; }
    // The data folder the working copy belongs in; empty for a fault of the
    // bundle (a missing or damaged seed), which no folder can mend.
    const std::string& folder() const { return _folder; }

private:
    StorageProblem _problem;
    std::string _folder;
};

// What the last bootstrapDatabase found, for the parent to be told.
struct LearnerDatabaseState {
    // The working copy's path.
    std::string workingCopy;
    // Where a damaged working copy was kept; empty when none was found (by
    // this preparation, or by an earlier one of the same file in this process).
    std::string damagedCopy;
    // What of the damaged copy came over into the fresh one.
    SalvageReport salvaged;
    // Why changes cannot be saved (none when they can).
    StorageProblem writeProblem = StorageProblem::none;
    // Another program held the working copy so that it could not be read or
    // prepared: the game plays on the seed in memory (writeProblem is locked),
    // saves nothing, and leaves the file as it was for the next launch.
    bool inMemory = false;
    // Why the first change after a launch that found nothing wrong was
    // refused; none while every change has been saved. It is the refusal the
    // parent is told of.
    StorageProblem laterProblem = StorageProblem::none;
};
const LearnerDatabaseState& learnerDatabaseState();

// How long the database waits for another program's write lock before it
// counts as locked; a few seconds unless set.
void setDatabaseBusyTimeout(int milliseconds);

// Prepares the learner database and opens the one shared connection: the seed
// from the bundle is copied into the writable folder when there is no working
// copy (or when force is true), a damaged working copy is kept aside under a
// dated name and replaced by a fresh copy that gets every learner row still
// readable in it, and the missing tables are created. Whether changes can be
// saved is tried once; learnerDatabaseState() tells what was found. When
// another program holds the working copy so that it cannot be read or its
// tables made, the game plays on the seed in memory instead (inMemory), the
// file untouched. Other failures raise DatabaseBootstrapError (the binder's
// errors of the open and of the first read come as such too, named for what
// they say of the folder).
//
// A working copy that another program holds (workingCopyIsHeld) is never
// replaced, renamed or moved aside, nor are its journal, log and index: an
// empty or damaged one is then left for the seed in memory as above, and a
// forced fresh copy raises DatabaseBootstrapError (locked) instead.
void bootstrapDatabase(bool force);

// True when some connection holds the working copy now: one in a transaction,
// one in exclusive locking mode, or one that has it open in write-ahead mode.
// Asked of SQLite without waiting; a missing file is held by nobody. Before
// this process opens the database, the holder is another program.
bool workingCopyIsHeld();

// Every change to the learner database goes through storeLearnerData and
// every look-up through readLearnerData, so that no failure of the database
// (read-only, locked past the busy time-out, a full disk, an I/O error, a file
// gone) reaches the game: the child plays on, unsaved.
//
// storeLearnerData runs the write in a transaction of its own, taking the
// write lock at its start (so it waits for another program's lock the busy
// time-out, whatever it reads first): all of it is saved, or none of it
// (rolled back), and what was stored before stays whole.
// It returns true when the write was saved. A refused write is logged with its
// cause; the first refusal after a launch that found nothing wrong also goes
// to the refusal listener, which tells the parent. When the launch found that
// changes cannot be saved, its own notice has said so: refusals are only logged.
//
// A write or look-up made inside a write (an operation that is part of a
// larger one, or on a connection already in a transaction) joins it: its
// failure fails the whole, which the outer write reports. `what` names the
// operation in the log.
bool storeLearnerData(const std::string& what, const std::function<void(const sqlite::database&)>& write);
// The game's last write, as it ends (the window closed, a termination
// signal, any end of its frames): the progress held since a save was refused
// (StudentLevelFacade.h) is written, waiting the busy time-out for another
// program's lock as every write does, even in a moment whose writes already
// met it. True when nothing is held any more. A refusal is only logged (there
// is no screen left to tell it on): that progress is then lost.
bool saveHeldProgress();
// Runs a look-up; false, with a log line, when the database failed it: the
// caller then gives its empty or absent answer.
bool readLearnerData(const std::string& what, const std::function<void(const sqlite::database&)>& read);
// Who hears of the first refused write (with its cause); the shell installs
// the one that tells the parent. Null: nobody.
void setSaveRefusalListener(std::function<void(StorageProblem)> listener);

// Behind another program's lock a write waits the busy time-out before it is
// refused, and a screen that saves several things would wait it for each. So
// once a write has been refused as locked, the writes that follow in the same
// moment of the game are refused at once (logged as locked, like the first);
// the next moment tries again. The source names the current moment (the shell
// counts frames); 0 means it knows none, and then every write is a moment of
// its own, as it is while no source is set. Look-ups are not held back: a
// write lock leaves them free.
void setDatabaseMomentSource(std::function<std::uint64_t()> source);

// A copy of the shared database; raises sqlite::exceptions::misuse before the
// first bootstrapDatabase.
sqlite::database getSharedDatabase();

// The bundle name of the seed and the file name of the working copy.
extern const char* const kSeedDatabaseResource;
extern const char* const kWorkingDatabaseFileName;
