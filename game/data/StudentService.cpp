/*
 * Keeps a list of learners as JSON text in two copies, one in the local configuration store and
 * one shared, and edits it by reading, changing and writing the whole list. Text from either copy
 * passes through readList, which parses it, checks its kind and size, converts it with fromJson
 * and drops the entries that fault rejects. saveStudents applies the same entry and size rules
 * before writing. The edits start from the local list and turn to the shared one when that is
 * empty.
 */
#include "game/data/StudentService.h"

#include "game/base/GameLog.h"
#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"
#include "game/data/StudentGlobalServiceHandler.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <memory>

namespace zorvanta {
namespace configuration {

namespace {

// The pointer refers into the object, so it is good only while the object lives and is unchanged.
// Null means the key is absent, which differs from a key holding a JSON null.
const json::value* member(const json::object& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

bool isScalar(const json::value& value) {
    return value.type == json::kind::string || value.type == json::kind::number ||
           value.type == json::kind::boolean || value.type == json::kind::null;
}

// A name or grade: the text of any scalar (null gives "null").
std::string textOf(const json::value* value) {
    if (!value) return std::string();
    if (!isScalar(*value)) throw json::invalid_type_cast();
    return value->text;
}

// A number's text read as C reads a double, in the C locale whatever the
// process's, then cut toward zero; values beyond an int are held at its ends.
int truncatedNumber(const json::value* value, int absent) {
    // A value of 2.9 gives 2, -2.9 gives -2 and 1e10 gives INT_MAX.
    if (!value) return absent;
    if (value->type != json::kind::number) throw json::invalid_type_cast();
    // Made once and kept for the process. Under a locale with a decimal comma, "1.5e3" would stop
    // at the point and read as 1 instead of 1500.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double number = strtod_l(value->text.c_str(), nullptr, cLocale);
    // NaN is the one value unequal to itself; it would pass both range tests and make the cast
    // undefined.
    if (number != number) return 0;
    if (number >= 2147483648.0) return INT_MAX;
    // The limit lies one below INT_MIN because the cast drops the fraction: -2147483648.5 still
    // fits and becomes INT_MIN.
    if (number <= -2147483649.0) return INT_MIN;
    return static_cast<int>(number);
}

bool flagOf(const json::value* value) {
    if (!value) return false;
    if (value->type != json::kind::boolean) throw json::invalid_type_cast();
    return value->text == "true";
}

// Drops the entries that break a rule, each with a log line naming its place
// in the list (never its name).
void keepSound(std::vector<StudentRecord>* list, const char* copy) {
    // Captured by reference below, so the count survives when the algorithm copies the predicate.
    size_t index = 0;
    list->erase(std::remove_if(list->begin(), list->end(),
                               [&index, copy](const StudentRecord& record) {
                                   const char* why = StudentService::fault(record);
                                   if (why)
                                       gameLog("Learner list (%s): entry %zu is left out: %s", copy, index,
                                               why);
                                   // Kept entries are counted too, so the log gives places in the
                                   // list as it came: bad entries at 0 and 2 are logged as 0 and
                                   // 2.
                                   ++index;
                                   return why != nullptr;
                               }),
                list->end());
}

// The learners of a stored text, or nothing when the text is not a usable list.
std::optional<std::vector<StudentRecord>> readList(const std::string& text, const char* copy) {
    json::value document;
    try {
        document =
            json::parse(text.data(), text.data() + text.size(), std::string("learner list (") + copy + ")");
    } catch (const json::exception& e) {
        gameLog("Learner list (%s): not JSON (at character %d); not used", copy, e.offset);
        return std::nullopt;
    }
    if (document.type != json::kind::array) {
        gameLog("Learner list (%s): not a JSON array; not used", copy);
        return std::nullopt;
    }
    // Checked before conversion, so an oversized list costs no record building. Exactly
    // kMaxStudents entries still pass.
    if (document.items->size() > StudentService::kMaxStudents) {
        gameLog("Learner list (%s): %zu entries, more than %zu; not used", copy, document.items->size(),
                StudentService::kMaxStudents);
        return std::nullopt;
    }
    std::vector<StudentRecord> list;
    // A value of the wrong kind discards the whole list, while a value of the right kind that
    // breaks a rule costs only its own entry, in keepSound.
    try {
        list = StudentService::fromJson(document);
    } catch (const json::exception&) {
        gameLog("Learner list (%s): an entry or one of its values is of the wrong kind; not used", copy);
        return std::nullopt;
    }
    keepSound(&list, copy);
    return list;
}

// The text on standard output, after a label, as one whole line: without its
// line end the next line of output would run on from it.
void print(const char* label, const std::string& text) {
    std::fputs(label, stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

StudentService* StudentService::getInstance() {
    static StudentService* service = new StudentService();
    return service;
}

// Gives the first broken rule as a string literal, so the result needs no freeing and stays valid.
const char* StudentService::fault(const StudentRecord& record) {
    if (record.name.empty() || record.name.size() > kMaxNameBytes)
        return "its name is empty or longer than 256 bytes";
    bool control = false;
    // The flag holds the answer for the last character visited, so the lambda must return false at
    // a control character to end the walk before a later one overwrites it.
    const bool utf8 = forEachCodePoint(record.name, [&control](char32_t c) {
        control = isControlCharacter(c);
        return !control;
    });
    // Tested before the encoding, because a walk cut short by a control character does not show
    // whether the rest is UTF-8.
    if (control) return "its name holds a control character";
    if (!utf8) return "its name is not UTF-8";
    // Bytes from 0x80 up are refused whether char is signed (negative, below 0x20) or unsigned
    // (above 0x7E). An empty grade passes.
    if (record.grade.size() > kMaxGradeBytes ||
        std::any_of(record.grade.begin(), record.grade.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
        return "its grade code is longer than 16 bytes or not printable ASCII";
    }
    if (record.grade_id < 0 || record.grade_id > kMaxGradeId) return "its grade id is outside 0 to 1000000";
    return nullptr;
}

// Numbers and booleans are carried as text inside json::value, hence to_string and the words true
// and false, which flagOf compares on the way back.
json::value StudentService::toJson(const std::vector<StudentRecord>& list) {
    auto items = std::make_shared<json::array>();
    items->reserve(list.size());
    for (const StudentRecord& record : list) {
        auto object = std::make_shared<json::object>();
        (*object)["name"] = json::value(json::kind::string, record.name);
        (*object)["grade"] = json::value(json::kind::string, record.grade);
        (*object)["grade_id"] = json::value(json::kind::number, std::to_string(record.grade_id));
        (*object)["active"] = json::value(json::kind::boolean, record.active ? "true" : "false");
        (*object)["deleted"] = json::value(json::kind::boolean, record.deleted ? "true" : "false");
        items->push_back(json::value(std::move(object)));
    }
    return json::value(std::move(items));
}

// Absent keys do not raise: name and grade become empty, the grade id 1 and both flags false. A
// record left without a name is then dropped by keepSound in readList. Unknown keys are ignored,
// so they vanish when the list is written again.
std::vector<StudentRecord> StudentService::fromJson(const json::value& array) {
    if (array.type != json::kind::array || !array.items) throw json::invalid_type_cast();
    std::vector<StudentRecord> list;
    list.reserve(array.items->size());
    for (const json::value& element : *array.items) {
        if (element.type != json::kind::object || !element.members) throw json::invalid_type_cast();
        const json::object& members = *element.members;
        StudentRecord record;
        record.name = textOf(member(members, "name"));
        record.grade = textOf(member(members, "grade"));
        record.grade_id = truncatedNumber(member(members, "grade_id"), 1);
        record.active = flagOf(member(members, "active"));
        record.deleted = flagOf(member(members, "deleted"));
        list.push_back(std::move(record));
    }
    return list;
}

void StudentService::saveStudents(const std::vector<StudentRecord>& list) {
    // The rules are applied to a copy, so the caller's list keeps its dropped entries.
    std::vector<StudentRecord> sound = list;
    keepSound(&sound, "to store");
    // Counted after the drop: 1001 entries with one bad one leave 1000, which are stored.
    if (sound.size() > kMaxStudents) {
        gameLog("Learner list: %zu entries, more than %zu; not stored", sound.size(), kMaxStudents);
        return;
    }
    const std::string text = json::serialize(toJson(sound));
    print("updated Students: ", text);
    setConfigurationValue(kStudentsKey, text);
    StudentGlobalServiceHandler::getInstance()->setSharedStudents(text);
}

std::optional<std::vector<StudentRecord>> StudentService::readSharedList() {
    std::optional<std::string> text = StudentGlobalServiceHandler::getInstance()->readSharedStudents();
    if (!text) return std::nullopt;
    return readList(*text, "shared copy");
}

// Only an unusable shared copy leads to the local list; a usable but empty one is returned as
// empty.
std::vector<StudentRecord> StudentService::getSharedStudents() {
    if (std::optional<std::vector<StudentRecord>> shared = readSharedList()) return std::move(*shared);
    gameLog("Learner list: the shared copy cannot be used; the local list stands in for it");
    return getLocalStudents();
}

std::vector<StudentRecord> StudentService::getLocalStudents() {
    std::string text = getConfigurationValue(kStudentsKey);
    // An empty setting becomes an empty array, so a list not yet stored is not logged as bad JSON.
    if (text.empty()) text = "[]";
    return readList(text, "local copy").value_or(std::vector<StudentRecord>());
}

// The checked records are serialized afresh rather than the shared text copied, so dropped entries
// and unknown keys do not reach the local copy. A usable empty list also replaces the local one.
void StudentService::syncFromSharedStore() {
    std::optional<std::vector<StudentRecord>> shared = readSharedList();
    if (!shared) {
        gameLog("Learner list: the shared copy cannot be used; the local list stays as it is");
        return;
    }
    const std::string text = json::serialize(toJson(*shared));
    print("Students: ", text);
    if (!text.empty()) setConfigurationValue(kStudentsKey, text);
}

// With A active and B inactive, passing B makes A inactive and B active. A name not yet listed is
// appended with the flags of the record as given, so the caller sets its active flag.
void StudentService::addOrUpdateStudent(const StudentRecord& record) {
    std::vector<StudentRecord> list = getLocalStudents();
    if (list.empty()) list = getSharedStudents();
    bool matched = false;
    for (StudentRecord& entry : list) {
        if (entry.name == record.name) {
            entry.grade = record.grade;
            entry.grade_id = record.grade_id;
            entry.deleted = false;
            entry.active = true;
            matched = true;
        } else {
            entry.active = false;
        }
    }
    if (!matched) list.push_back(record);
    saveStudents(list);
}

void StudentService::markStudentDeleted(const StudentRecord& record) {
    std::vector<StudentRecord> list = getLocalStudents();
    // An empty local list is not the whole story: the other apps' list would
    // otherwise be overwritten with nothing.
    if (list.empty()) list = getSharedStudents();
    bool wasActive = false;
    // The entry stays in the list with its flag set, which lets addOrUpdateStudent find it by name
    // and undelete it later.
    for (StudentRecord& entry : list) {
        if (entry.name == record.name) {
            entry.deleted = true;
            wasActive = entry.active;
            entry.active = false;
        }
    }
    // Runs after the loop, when the learner just deleted is already flagged and cannot be picked.
    // With A deleted earlier, B deleted now while active and C kept, C becomes active; with none
    // kept, nobody is.
    if (wasActive) {
        auto firstKept =
            std::find_if(list.begin(), list.end(), [](const StudentRecord& entry) { return !entry.deleted; });
        if (firstKept != list.end()) firstKept->active = true;
    }
    saveStudents(list);
}

} // namespace configuration
} // namespace zorvanta
