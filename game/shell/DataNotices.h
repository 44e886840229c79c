#pragma once

#include "game/data/LearnerDatabase.h"

#include <string>

// What a parent is told about the saved progress, in plain words: what
// happened, what became of the old file and what to do. Paths stand on lines
// of their own (the home folder written as "~") so that the alert never has to
// break them inside a word.
struct DataNotice {
    std::string title;
    std::string message;

    bool empty() const { return message.empty(); }
};

// The home folder written as "~" at the start of a path.
std::string displayPath(const std::string& path);

// After a launch: a damaged progress file that was replaced (titled "repaired"
// when something of it came back, "could not be recovered" when the game
// starts afresh), or progress that cannot be saved. Empty when there is
// nothing to tell. Behind another program's lock on the file the game plays
// on, progress is not saved yet: it is kept, and saved once that program lets
// go (this notice is in the game's language; the others in English).
DataNotice learnerDatabaseNotice(const LearnerDatabaseState& state);

// A change after the launch that the learner database refused (the launch
// had found nothing wrong): progress made now is not saved (behind a lock:
// not yet), why, and what to do; the same words as the launch's notice of the
// same cause.
DataNotice saveRefusedNotice(StorageProblem problem, const std::string& workingCopy);

// From now on the first refused change of the process is told in an alert
// over the running screen, which goes on under it; later ones are only
// logged. The program calls it once, before the data is prepared.
void tellRefusedSaves();

// A launch that failed because the data folder cannot take the progress file
// (read-only, full, missing, locked, or not writable for a reason not told
// apart); a failure no folder can mend (a broken bundle) gets a general text
// with the error's own words, which are the game's, never SQLite's.
DataNotice launchFailureNotice(const DatabaseBootstrapError& error);
// The same for a database failure of a later launch step, by what it says of
// the data folder.
DataNotice launchFailureNotice(StorageProblem problem, const std::string& folder);

// A level the game would not open: its file is damaged or holds more than a
// level may. Shown over the screen the child returns to.
DataNotice levelRefusedNotice(const std::string& levelName);
