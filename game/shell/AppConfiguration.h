#pragma once

#include "game/data/StudentService.h"

#include <string>
#include <vector>

namespace zorvanta {
namespace configuration {

// The game's side of the configuration shared with the maker's other apps:
// the parent's e-mail, the learner list and the usage counter.
class AppConfiguration {
public:
    // The one facade, made on the first call and kept for the process.
    static AppConfiguration* getInstance();
    virtual ~AppConfiguration() = default;

    bool isFirstUse();
    void incrementUsage();
    // A shared e-mail that is not empty replaces the local one, and the
    // shared learner list replaces the local list.
    void syncFromSharedStore();
    // The local e-mail; the shared one when that is empty.
    std::string getUserEmail();
    // Stores the e-mail here and in the shared store ("email_removed" for empty text).
    void setUserEmail(const std::string& email);
    // Adds the learner, active, or updates the one of that name.
    void addStudent(const std::string& name, const std::string& grade, int gradeId);
    // Flags the learner of that name deleted.
    void removeStudent(const std::string& name, const std::string& grade, int gradeId);
    // (Neither changes the shared list while the learner database plays on
    // the seed in memory: its learners are not the family's.)
    // The local list; the shared list when that is empty.
    std::vector<StudentRecord> getStudents();

protected:
    AppConfiguration() = default;
};

} // namespace configuration
} // namespace zorvanta

// Takes the shared learners over into the learner database (at launch and on
// every return to the foreground), unless the setting
// "skipZorvantaConfiguration" is on: outside India the parent's e-mail goes
// back to its placeholder; after a sync, deleted learners are removed (and
// stop being the active one), the others are found or created in their grade
// ("KG" for none; a grade the database does not know skips the record), and
// the first active one becomes the active learner when there is none. A
// removed shared e-mail puts the placeholder back. Running it twice gives the
// same database. A database error is logged and ends the import.
void importSharedConfiguration();
