#pragma once

#include "game/base/Json.h"

#include <optional>
#include <string>
#include <vector>

namespace zorvanta {
namespace configuration {

// One learner of the list shared with the maker's other apps.
struct StudentRecord {
    std::string name;  // the learner's login; entries match by exact bytes
    std::string grade; // the code of the learner's grade
    int grade_id = 0;  // the grade's entity id in this app's database
    bool active = false;
    bool deleted = false;
};

// The learner list under "com.zorvanta.students", kept as JSON text in the
// shared copy and in the local one. What is read from either copy is checked:
// a list of more than kMaxStudents entries, or text that is not such a list,
// is not used at all; an entry that breaks a rule of StudentService::fault is
// dropped. Nothing here throws: a list that cannot be used is logged.
class StudentService {
public:
    static constexpr size_t kMaxStudents = 1000;
    static constexpr size_t kMaxNameBytes = 256;
    static constexpr size_t kMaxGradeBytes = 16;
    static constexpr int kMaxGradeId = 1000000;

    // The one service, made on the first call and kept for the process.
    static StudentService* getInstance();

    // Replaces the local list by the shared one, written in this app's form.
    // A shared copy that cannot be used leaves the local list as it is.
    virtual void syncFromSharedStore();
    // The shared list; the local list when the shared copy cannot be used.
    virtual std::vector<StudentRecord> getSharedStudents();
    // The local list; empty when there is none or it cannot be used.
    virtual std::vector<StudentRecord> getLocalStudents();
    virtual ~StudentService() = default;

    // Makes the learner of that name the active one, taking the record's
    // grade and undeleting it, or appends the record; every other learner
    // becomes inactive. Starts from the local list, or from the shared one
    // when the local list is empty, and stores the result in both copies.
    void addOrUpdateStudent(const StudentRecord& record);
    // Flags the learners of the record's name deleted and inactive; when the
    // last of them was active, the first learner not deleted becomes active.
    // Starts and stores as addOrUpdateStudent does.
    void markStudentDeleted(const StudentRecord& record);

    // Stores the list in the local copy and then in the shared one. Entries
    // that break a rule are dropped; a list over kMaxStudents is not stored.
    static void saveStudents(const std::vector<StudentRecord>& list);
    // A JSON array with one object per record, in order.
    static json::value toJson(const std::vector<StudentRecord>& list);
    // The records of a JSON array. Raises json::invalid_type_cast for a value
    // that is not an array, an element that is not an object and a key of the
    // wrong kind.
    static std::vector<StudentRecord> fromJson(const json::value& array);

    // Why the record may not be stored or read (a rule it breaks), or null
    // when it may: a name of 1 to kMaxNameBytes bytes of UTF-8 without
    // control characters, a grade code of at most kMaxGradeBytes printable
    // ASCII bytes, a grade id from 0 to kMaxGradeId.
    static const char* fault(const StudentRecord& record);

protected:
    StudentService() = default;

private:
    // The shared list, or nothing when the shared copy cannot be used.
    std::optional<std::vector<StudentRecord>> readSharedList();
};

} // namespace configuration
} // namespace zorvanta
