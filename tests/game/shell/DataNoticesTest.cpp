/*
 * Checks the titles and texts of the notices a player gets when the saved progress was repaired,
 * cannot be saved, or stops the game from starting. Each test fills in a LearnerDatabaseState or
 * picks a StorageProblem by hand, passes it to a notice function and compares the wording, so a
 * change of words there has to be made here too. Paths are shown relative to the home folder,
 * which is why the fixture fixes HOME before each test and puts it back afterwards.
 */
#include "game/shell/DataNotices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class DataNoticesTest : public ::testing::Test {
protected:
    // HOME is given a trailing slash on purpose: the texts below still expect
    // "~/.local/share/orrinvale", so the shortening has to cope with a home folder written that
    // way.
    void SetUp() override {
        const char* home = std::getenv("HOME");
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // hold the old value afterwards. An unset HOME gives null, from which a std::string must
        // not be built, hence the empty string.
        savedHome = home ? home : "";
        ::setenv("HOME", "/home/pat/", 1);
    }
    // The environment belongs to the whole process, so a HOME left changed would reach the tests
    // that run after this one.
    void TearDown() override { ::setenv("HOME", savedHome.c_str(), 1); }

    // Builds the state after a repair. Fields not set here keep their defaults, so a test that
    // needs another flag, such as notWritten, sets it on the result.
    static LearnerDatabaseState damaged(int learners, int levels, int attempts, bool unreadable) {
        LearnerDatabaseState state;
        state.workingCopy = "/home/pat/.local/share/orrinvale/zorvanta-db.sqlite";
        // The kept file lies beside the working copy, and its path is that path plus a suffix. The
        // notice splits it again, giving the file name on one line and the folder on another.
        state.damagedCopy = state.workingCopy + ".damaged-2026-03-01-2";
        state.salvaged.learners = learners;
        state.salvaged.levelRows = levels;
        state.salvaged.attempts = attempts;
        state.salvaged.unreadable = unreadable;
        return state;
    }

    std::string savedHome;
};

TEST_F(DataNoticesTest, ARepairedProgressFileSaysWhatCameBackAndWhereTheOldFileIs) {
    // Three counts above zero give the full list, "3 learners, 12 level records and 597 played
    // games", and the unreadable flag adds the sentence about missing records.
    const DataNotice notice = learnerDatabaseNotice(damaged(3, 12, 597, true));
    EXPECT_EQ(notice.title, "Saved progress repaired");
    EXPECT_EQ(notice.message,
              "The file that keeps the children's progress was damaged, so the game made a new one.\n\n"
              "From the damaged file, 3 learners, 12 level records and 597 played games were brought back. "
              "Some records could not be read and are missing.\n\n"
              "The damaged file is kept, named\nzorvanta-db.sqlite.damaged-2026-03-01-2\nin the folder\n"
              "~/.local/share/orrinvale");

    // Has the same zero counts as the unreadable row below, so the flags alone decide between
    // "could be read" and "could be copied".
    LearnerDatabaseState nothingWritten = damaged(0, 0, 0, false);
    nothingWritten.salvaged.notWritten = true;
    struct Case {
        LearnerDatabaseState state;
        const char* title;
        const char* says;
    };
    // Zero counts drop out of the list and a count of one takes the singular: (1, 0, 0) reads "1
    // learner was", while (1, 1, 0) reads "1 learner and 1 level record were". The blank line
    // closing each expected text proves that no sentence about unreadable records follows when
    // that flag is false.
    const Case cases[] = {
        {damaged(2, 0, 0, false), "Saved progress repaired", "From the damaged file, 2 learners were brought back.\n\n"},
        {damaged(1, 0, 0, false), "Saved progress repaired", "From the damaged file, 1 learner was brought back.\n\n"},
        {damaged(1, 1, 0, false), "Saved progress repaired",
         "From the damaged file, 1 learner and 1 level record were brought back.\n\n"},
        // Nothing came back: the game starts afresh, and says so in the title too.
        {damaged(0, 0, 0, true), "Saved progress could not be recovered",
         "\n\nNothing in the damaged file could be read.\n\n"},
        {nothingWritten, "Saved progress could not be recovered",
         "\n\nNothing could be copied from the damaged file into the new one.\n\n"},
    };
    for (const Case& c : cases) {
        const DataNotice notice = learnerDatabaseNotice(c.state);
        EXPECT_EQ(notice.title, c.title) << notice.message;
        EXPECT_NE(notice.message.find(c.says), std::string::npos) << notice.message;
        // The newline in front makes the path start its own line, and the tilde shows that the
        // home folder was shortened.
        EXPECT_NE(notice.message.find("\n~/.local/share/orrinvale"), std::string::npos) << notice.message;
    }
}

TEST_F(DataNoticesTest, ProgressThatCannotBeSavedIsSaidWithItsCauseAndWhatToDo) {
    struct Case {
        StorageProblem problem;
        const char* cause;
        const char* remedy;
    };
    // Cause and remedy are pieces looked for anywhere in the message, so a row needs only the
    // words that set its problem apart. The folder appears in the remedy for read_only but in the
    // cause for other.
    const Case cases[] = {
        {StorageProblem::read_only, "read-only", "Make this folder and the files in it writable, then start the game "
                                                "again:\n~/.local/share/orrinvale"},
        {StorageProblem::full, "The disk is full.", "Free some space on the disk, then start the game again."},
        {StorageProblem::other, "cannot be written in this folder:\n~/.local/share/orrinvale", "then start"},
    };
    for (const Case& c : cases) {
        LearnerDatabaseState state;
        state.workingCopy = "/home/pat/.local/share/orrinvale/zorvanta-db.sqlite";
        state.writeProblem = c.problem;
        const DataNotice notice = learnerDatabaseNotice(state);
        EXPECT_EQ(notice.title, "Progress will not be saved");
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the sentence, where find would accept it anywhere.
        EXPECT_EQ(notice.message.rfind("Progress made now will not be saved. ", 0), 0u) << notice.message;
        EXPECT_NE(notice.message.find(c.cause), std::string::npos) << notice.message;
        EXPECT_NE(notice.message.find(c.remedy), std::string::npos) << notice.message;
        // A change refused later in the game is told in the same words.
        const DataNotice refused = saveRefusedNotice(c.problem, state.workingCopy);
        EXPECT_EQ(refused.title, notice.title);
        EXPECT_EQ(refused.message, notice.message);
    }
    // Another program holding a file the game cannot even read: the game
    // plays on the seed in memory, and nothing of it reaches the file.
    LearnerDatabaseState inMemory;
    inMemory.workingCopy = "/home/pat/.local/share/orrinvale/zorvanta-db.sqlite";
    inMemory.writeProblem = StorageProblem::locked;
    // This flag turns a lock from a delay into a loss: the same problem without it gives "Progress
    // not saved yet", as the test after this one shows.
    inMemory.inMemory = true;
    const DataNotice lost = learnerDatabaseNotice(inMemory);
    EXPECT_EQ(lost.title, "Progress will not be saved");
    EXPECT_EQ(lost.message, "Progress made now will not be saved. Another program is using the progress file.\n\n"
                            "Close that program (or the other copy of the game), then start the game again.");
    // A state with nothing set yields an empty notice, so there is nothing to tell the player.
    EXPECT_TRUE(learnerDatabaseNotice(LearnerDatabaseState()).empty());
    // A refusal whose cause was not told apart reads as the general case.
    EXPECT_NE(saveRefusedNotice(StorageProblem::none, "/srv/orrinvale/zorvanta-db.sqlite")
                  .message.find("cannot be written in this folder:\n/srv/orrinvale"),
              std::string::npos);
}

// Another program holding the write lock of the file the game plays on: what
// is not saved is kept and saved once that program lets go, at the start as
// later in the game.
TEST_F(DataNoticesTest, ProgressHeldBehindAnotherProgramsLockIsSaidToBeSavedOnceThatProgramLetsGo) {
    // One text serves both calls below, which ties the notice at launch to the one for a change
    // refused later.
    const std::string held =
        "Another program is using the progress file. The game keeps the progress made meanwhile and saves it once "
        "that program lets go of the file.\n\nClose that program (or the other copy of the game) before closing "
        "this game, or the progress made meanwhile is lost.";
    LearnerDatabaseState state;
    state.workingCopy = "/home/pat/.local/share/orrinvale/zorvanta-db.sqlite";
    // inMemory stays at its default here, since the game is playing on the file itself and can
    // still write to it once the lock is gone.
    state.writeProblem = StorageProblem::locked;
    const DataNotice atLaunch = learnerDatabaseNotice(state);
    EXPECT_EQ(atLaunch.title, "Progress not saved yet");
    EXPECT_EQ(atLaunch.message, held);
    const DataNotice later = saveRefusedNotice(StorageProblem::locked, state.workingCopy);
    EXPECT_EQ(later.title, atLaunch.title);
    EXPECT_EQ(later.message, held);
}

TEST_F(DataNoticesTest, ADataFolderThatFailsTheStartSaysWhatIsWrongAndWhatToDo) {
    struct Case {
        StorageProblem problem;
        const char* folder;
        const char* message;
    };
    // Folders come in with a trailing slash and are shown without it: "/srv/data/" becomes
    // "/srv/data". That one lies outside HOME and stays whole, while the rows for full and locked
    // name no folder at all.
    const Case cases[] = {
        {StorageProblem::read_only, "/home/pat/.local/share/orrinvale/",
         "The game cannot save the children's progress. The progress file or its folder is read-only.\n\n"
         "Make this folder and the files in it writable, then start the game again:\n"
         "~/.local/share/orrinvale"},
        {StorageProblem::missing_folder, "/srv/data/",
         "The game cannot save the children's progress. The data folder is missing and cannot be made:\n"
         "/srv/data\n\nCheck that the folders above it exist and are writable, then start the game again."},
        {StorageProblem::full, "/home/pat/.local/share/orrinvale/",
         "The game cannot save the children's progress. The disk is full.\n\n"
         "Free some space on the disk, then start the game again."},
        {StorageProblem::locked, "/home/pat/.local/share/orrinvale/",
         "The game cannot save the children's progress. Another program is using the progress file.\n\n"
         "Close that program (or the other copy of the game), then start the game again."},
        {StorageProblem::other, "/home/pat/.local/share/orrinvale/",
         "The game cannot save the children's progress. The progress file cannot be written in this folder:\n"
         "~/.local/share/orrinvale\n\nCheck that the folder is writable and the disk is not full, then start the "
         "game again."},
    };
    for (const Case& c : cases) {
        // SQLite's own words stay in the error, for the log.
        const DataNotice notice =
            launchFailureNotice(DatabaseBootstrapError("disk I/O error", c.problem, c.folder));
        EXPECT_EQ(notice.title, "The game cannot start");
        // Comparing the whole message also proves that "disk I/O error", passed in for every row,
        // does not reach the player.
        EXPECT_EQ(notice.message, c.message);
        // A database failure of a later launch step reads the same.
        EXPECT_EQ(launchFailureNotice(c.problem, c.folder).message, c.message);
    }
    // A broken bundle is no fault of the folder.
    EXPECT_EQ(launchFailureNotice(DatabaseBootstrapError("the seed database a.sqlite is damaged")).message,
              "The game's saved-progress file could not be prepared (the seed database a.sqlite is damaged).\n\n"
              "Installing the game again may help.");
}

TEST_F(DataNoticesTest, OnlyTheHomeFolderItselfBecomesATilde) {
    // The home folder counts only at the start of a path and only up to a folder boundary.
    // "/home/patricia/x" begins with "/home/pat" but goes on with "r", so it stays as it is, and
    // "/srv/home/pat/x" has it in the middle. "/home/pat" matches although HOME ends in a slash.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/pat/.local/share/x", "~/.local/share/x"},
        {"/home/pat", "~"},
        {"/home/patricia/x", "/home/patricia/x"},
        {"/srv/home/pat/x", "/srv/home/pat/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(displayPath(c.first), c.second);
}

} // namespace
