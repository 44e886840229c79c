/*
 * Words the messages a parent sees when progress is damaged, cannot be saved or keeps the game
 * from starting, and when a level cannot be opened. The public functions turn a state or a
 * StorageProblem into a DataNotice with title and text; causeAndRemedy() supplies the shared
 * wording on what went wrong and what to do. Most functions only build text, while
 * tellRefusedSaves() registers a listener that logs and shows the notice for a refused save.
 */
#include "game/shell/DataNotices.h"

#include "engine/platform/NativeAlert.h"
#include "game/base/GameLog.h"
#include "game/shell/LocalizationSystem.h"

#include <cstdlib>
#include <vector>

namespace {

const char kTitle[] = "Orrin Vale";

// "data/play.db" gives "data"; a bare "play.db" gives ".", the current folder.
std::string folderPart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string filePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stops at one character, so the root "/" stays as it is.
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string plural(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why changes cannot be saved, and what the parent can do about it.
std::string causeAndRemedy(StorageProblem problem, const std::string& folder) {
    switch (problem) {
    case StorageProblem::read_only:
        return "The progress file or its folder is read-only.\n\nMake this folder and the files in it writable, "
               "then start the game again:\n" +
               folder;
    // Reached for a locked file when the game runs on the seed in memory or cannot start; a lock
    // met while playing on the file gets heldNotice() instead.
    case StorageProblem::locked:
        return "Another program is using the progress file.\n\nClose that program (or the other copy of the "
               "game), then start the game again.";
    case StorageProblem::full:
        return "The disk is full.\n\nFree some space on the disk, then start the game again.";
    case StorageProblem::missing_folder:
        return "The data folder is missing and cannot be made:\n" + folder +
               "\n\nCheck that the folders above it exist and are writable, then start the game again.";
    // No cause is known here, so the general text below names both the folder and the disk.
    case StorageProblem::none:
    case StorageProblem::other:
        break;
    }
    return "The progress file cannot be written in this folder:\n" + folder +
           "\n\nCheck that the folder is writable and the disk is not full, then start the game again.";
}

const char kNotSavedTitle[] = "Progress will not be saved";

// The part of a notice that says progress is not saved, why, and what to do.
std::string notSavedText(StorageProblem problem, const std::string& workingCopy) {
    return "Progress made now will not be saved. " +
           causeAndRemedy(problem, displayPath(folderPart(workingCopy)));
}

// Behind another program's lock on the file itself the game holds what it
// could not save and writes it with its next save once the lock is gone, or
// as it ends: the parent is told that, and what makes it lost. Keys of the
// language files, in every language.
const char kHeldTitle[] = "Progress not saved yet";
const char kHeldWhy[] = "Another program is using the progress file. The game keeps the progress made meanwhile "
                        "and saves it once that program lets go of the file.";
const char kHeldRemedy[] = "Close that program (or the other copy of the game) before closing this game, or the "
                           "progress made meanwhile is lost.";

// A refusal whose progress is held: another program's lock on a file the
// game reads (not the seed in memory, which keeps nothing for the file).
bool heldUntilUnlocked(StorageProblem problem, bool inMemory) {
    return problem == StorageProblem::locked && !inMemory;
}

DataNotice heldNotice() {
    DataNotice notice;
    notice.title = LocalizationSystem::localize(kHeldTitle)->getCString();
    notice.message = std::string(LocalizationSystem::localize(kHeldWhy)->getCString()) + "\n\n" +
                     LocalizationSystem::localize(kHeldRemedy)->getCString();
    return notice;
}

} // namespace

// Shortens a path under the home folder for reading. With HOME=/home/user, "/home/user/data"
// becomes "~/data" and "/home/user" becomes "~". A missing or empty HOME, or one that is the root,
// leaves the path unchanged.
std::string displayPath(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return path;
    const std::string prefix = withoutTrailingSlash(home);
    if (prefix == "/" || path.compare(0, prefix.size(), prefix) != 0) return path;
    if (path.size() == prefix.size()) return "~";
    // The match has to end at a folder border: "/home/username/data" also begins with "/home/user"
    // but lies outside it.
    if (path[prefix.size()] != '/') return path;
    return "~" + path.substr(prefix.size());
}

// Joins up to two parts, what became of a damaged file and why saving does not work now, with a
// blank line between them. When both apply, the title of the second replaces that of the first, as
// it calls for action by the parent.
DataNotice learnerDatabaseNotice(const LearnerDatabaseState& state) {
    DataNotice notice;
    std::string text;
    if (!state.damagedCopy.empty()) {
        const SalvageReport& saved = state.salvaged;
        text = "The file that keeps the children's progress was damaged, so the game made a new one.";
        // Tested before the totals: what was read from the damaged file does not count if none of
        // it reached the new one.
        if (saved.notWritten) {
            text += "\n\nNothing could be copied from the damaged file into the new one.";
        } else if (saved.total() > 0) {
            std::vector<std::string> parts;
            if (saved.learners > 0) parts.push_back(plural(saved.learners, "learner", "learners"));
            if (saved.levelRows > 0) parts.push_back(plural(saved.levelRows, "level record", "level records"));
            if (saved.attempts > 0) parts.push_back(plural(saved.attempts, "played game", "played games"));
            std::string list;
            // Commas between the parts and "and" before the last: 2 learners, 1 level record and 5
            // played games come out in just that form. Kinds with a count of 0 were left out
            // above.
            for (size_t i = 0; i < parts.size(); ++i)
                list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
            // Picks the verb: "1 learner was", but "2 learners were", although both lists have a
            // single part.
            const bool one = parts.size() == 1 && saved.learners + saved.levelRows + saved.attempts == 1;
            // The total can be above 0 while all three counts are 0; what came back is then named
            // as the parent's account, with "was".
            if (parts.empty()) list = "the parent's account";
            text += "\n\nFrom the damaged file, " + list + (one || parts.empty() ? " was" : " were") +
                    " brought back.";
            if (saved.unreadable) text += " Some records could not be read and are missing.";
        } else {
            text += "\n\nNothing in the damaged file could be read.";
        }
        text += "\n\nThe damaged file is kept, named\n" + filePart(state.damagedCopy) + "\nin the folder\n" +
                displayPath(folderPart(state.damagedCopy));
        // Titled by what came of it: a repair brought something back, else the
        // game starts afresh.
        notice.title = saved.total() > 0 ? "Saved progress repaired" : "Saved progress could not be recovered";
    }
    // A held save gets its own text, since its progress is not lost yet; the other problems say
    // outright that nothing will be saved.
    if (heldUntilUnlocked(state.writeProblem, state.inMemory)) {
        const DataNotice held = heldNotice();
        if (!text.empty()) text += "\n\n";
        text += held.message;
        notice.title = held.title;
    } else if (state.writeProblem != StorageProblem::none) {
        if (!text.empty()) text += "\n\n";
        text += notSavedText(state.writeProblem, state.workingCopy);
        notice.title = kNotSavedTitle;
    }
    notice.message = text;
    // With nothing to tell, title and message both stay empty. A message whose title came out
    // empty gets the general one.
    if (!notice.message.empty() && notice.title.empty()) notice.title = kTitle;
    return notice;
}

DataNotice saveRefusedNotice(StorageProblem problem, const std::string& workingCopy) {
    // Only a game on its file is refused later: the seed in memory takes every change.
    if (heldUntilUnlocked(problem, false)) return heldNotice();
    DataNotice notice;
    notice.title = kNotSavedTitle;
    // A refusal reported without a cause is treated as an unknown one and gets the general advice.
    notice.message = notSavedText(problem == StorageProblem::none ? StorageProblem::other : problem, workingCopy);
    return notice;
}

void tellRefusedSaves() {
    // The working copy's path is read when a save is refused, not when the listener is set, so the
    // notice names the folder in use at that moment.
    setSaveRefusalListener([](StorageProblem problem) {
        const DataNotice notice = saveRefusedNotice(problem, learnerDatabaseState().workingCopy);
        // Passed through "%s", so a percent sign in a title is not taken as a format.
        gameLog("%s", notice.title.c_str());
        engine::NativeAlert::show(notice.title, notice.message, "OK");
    });
}

DataNotice launchFailureNotice(StorageProblem problem, const std::string& folder) {
    DataNotice notice;
    notice.title = "The game cannot start";
    notice.message = "The game cannot save the children's progress. " +
                     causeAndRemedy(problem, displayPath(withoutTrailingSlash(folder)));
    // Trailing slashes go first, so "/home/user/data/" is shown as "~/data".
    return notice;
}

DataNotice launchFailureNotice(const DatabaseBootstrapError& error) {
    // Without a known cause or folder the usual advice would have no folder to name, so the
    // error's own text is shown instead.
    if (error.problem() == StorageProblem::other && error.folder().empty()) {
        DataNotice notice;
        notice.title = "The game cannot start";
        notice.message = "The game's saved-progress file could not be prepared (" + std::string(error.what()) +
                         ").\n\nInstalling the game again may help.";
        return notice;
    }
    return launchFailureNotice(error.problem(), error.folder());
}

DataNotice levelRefusedNotice(const std::string& levelName) {
    DataNotice notice;
    // An empty name gives "This level cannot be played".
    notice.title = (levelName.empty() ? std::string("This level") : levelName) + " cannot be played";
    notice.message = "Its file in the game is damaged, so the game did not open it. The other levels can be "
                     "played as before.\n\nInstalling the game again may repair it.";
    return notice;
}
