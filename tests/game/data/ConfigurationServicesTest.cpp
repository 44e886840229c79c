/*
 * Tests the stores that keep an email and a learner list twice: as a setting of the engine's
 * UserDefault and as a file in a shared folder. Cases are mostly table rows that place one or both
 * copies, run one service call, then compare both copies, the printed text and the log. Learner
 * lists travel through the helpers as short descriptions, turned into stored JSON on the way in
 * and back on the way out. The fixture gives a test its own scratch folder and a fresh settings
 * object, and table tests renew both between rows by calling TearDown and then SetUp.
 */
#include "engine/platform/UserDefault.h"
#include "game/base/GameLog.h"
#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"
#include "game/data/StudentGlobalServiceHandler.h"
#include "game/data/StudentService.h"
#include "game/data/UserGlobalServiceHandler.h"
#include "game/data/UserService.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zorvanta::configuration;

namespace {

// Learner lists are written in tables as "name/grade/grade_id/flags" entries
// separated by blanks; flags: "a" active, "d" deleted, "-" neither.
std::vector<StudentRecord> records(const std::string& description) {
    // Extraction with >> splits at white space, so a name or grade in a description cannot hold a
    // blank. Fields may be empty: "ben//0/d" gives name "ben", grade "", id 0 and deleted. An
    // empty description gives an empty list.
    std::vector<StudentRecord> list;
    std::istringstream entries(description);
    std::string entry;
    while (entries >> entry) {
        std::istringstream fields(entry);
        StudentRecord record;
        std::string id, flags;
        std::getline(fields, record.name, '/');
        std::getline(fields, record.grade, '/');
        std::getline(fields, id, '/');
        std::getline(fields, flags, '/');
        // The id is the one field that must be filled in, because std::stoi throws when it finds
        // no digits.
        record.grade_id = std::stoi(id);
        record.active = flags.find('a') != std::string::npos;
        record.deleted = flags.find('d') != std::string::npos;
        list.push_back(record);
    }
    return list;
}

// The reverse of records(), so expectations can be written in the same notation. A learner both
// active and deleted shows as "ad", which keeps that odd state visible in a failed comparison.
std::string describe(const std::vector<StudentRecord>& list) {
    std::string text;
    for (const StudentRecord& r : list) {
        // An entry holds at least its slashes, so text is empty only before the first one, and no
        // blank is put in front or at the end.
        if (!text.empty()) text += ' ';
        std::string flags = std::string(r.active ? "a" : "") + (r.deleted ? "d" : "");
        text +=
            r.name + "/" + r.grade + "/" + std::to_string(r.grade_id) + "/" + (flags.empty() ? "-" : flags);
    }
    return text;
}

// Goes through the service's own writer, so the text placed by a test has the form the service
// stores. An empty description becomes "[]".
std::string listText(const std::string& description) {
    return json::serialize(StudentService::toJson(records(description)));
}

// A stored list as a description; "(none)" when nothing is stored and
// "(unreadable)" when the text is not a list.
std::string describeText(const std::optional<std::string>& text) {
    // A copy that is absent must stay apart from an empty list, which describes as "".
    if (!text) return "(none)";
    try {
        return describe(StudentService::fromJson(json::parse(text->data(), text->data() + text->size())));
    } catch (const json::exception&) {
        return "(unreadable)";
    }
}

json::value parsed(const std::string& text) {
    return json::parse(text.data(), text.data() + text.size());
}

// Builds inputs that sit exactly at or just over a size limit; zero times gives empty text.
std::string repeated(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Holds the scratch folder and the captured log, with helpers that look at the two copies from
// outside the services. The shared file is reached by plain file access, as another app would do
// it, and the local value through UserDefault.
class ConfigurationServicesTest : public ::testing::Test {
public:
    // The new tree stands before the old settings object is dropped, so whatever is built next
    // works in this tree and carries no values over from an earlier test or row. The log is
    // emptied before the sink is set, so it starts with this row's lines.
    void SetUp() override {
        tree = std::make_unique<testsupport::ScratchTree>();
        engine::UserDefault::destroyInstance();
        log.clear();
        setGameLogSink([this](const std::string& line) { log.push_back(line); });
    }

    // The sink holds a pointer to this fixture and must be taken away before the fixture dies. The
    // settings object goes before the tree is removed. Table tests also call this by hand, so it
    // must leave a state from which SetUp can start again.
    void TearDown() override {
        engine::UserDefault::destroyInstance();
        setGameLogSink(nullptr);
        tree.reset();
    }

    std::string sharedPath(const std::string& key) const {
        return tree->path("data") + "/zorvanta/shared/" + key;
    }
    // Bypasses the product's checks on purpose, so that a test can place text the services would
    // refuse to write. The path is relative to the tree's root, where sharedPath gives the full
    // one.
    void writeShared(const std::string& key, const std::string& bytes) const {
        tree->writeFile("data/zorvanta/shared/" + key, bytes);
    }
    // Returns nullopt for no file and "" for an empty file; the email table has rows for both.
    std::optional<std::string> shared(const std::string& key) const {
        if (!testsupport::ScratchTree::exists(sharedPath(key))) return std::nullopt;
        return testsupport::ScratchTree::readFile(sharedPath(key));
    }
    // UserDefault answers a key without a value with the given default. The default used here
    // starts with a control byte, so it cannot be mistaken for a value the tests store, and an
    // empty stored text is still told apart from none.
    std::optional<std::string> local(const std::string& key) const {
        const std::string absent = "\x01(none)";
        std::string value = engine::UserDefault::getInstance()->getStringForKey(key.c_str(), absent);
        if (value == absent) return std::nullopt;
        return value;
    }
    // Whether a log line holds the text.
    bool loggedPart(const std::string& part) const {
        for (const std::string& line : log) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }
    // Lists hidden names too, so a temporary file left behind by a write would show up. A folder
    // that cannot be opened gives an empty list.
    std::vector<std::string> filesInSharedFolder() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir((tree->path("data") + "/zorvanta/shared").c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
        }
        // readdir promises no order, and the callers compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Keeps the permission bits and the set-id and sticky bits, dropping the file type. A path
    // that cannot be examined gives 0, which matches none of the modes expected here.
    static unsigned modeOf(const std::string& path) {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    std::unique_ptr<testsupport::ScratchTree> tree;
    // Lines caught by the sink since the last SetUp, in the order they were logged.
    std::vector<std::string> log;
};

} // namespace

// Compares pointers: two calls must hand out the same object, since the tests fetch the instance
// anew for each step.
TEST_F(ConfigurationServicesTest, EachServiceAndHandlerHasOneInstance) {
    EXPECT_EQ(UserGlobalServiceHandler::getInstance(), UserGlobalServiceHandler::getInstance());
    EXPECT_EQ(StudentGlobalServiceHandler::getInstance(), StudentGlobalServiceHandler::getInstance());
    EXPECT_EQ(UserService::getInstance(), UserService::getInstance());
    EXPECT_EQ(StudentService::getInstance(), StudentService::getInstance());
}

TEST_F(ConfigurationServicesTest, TheEmailKeepsItsTwoCopiesInStepAndSharedTextIsChecked) {
    // 250 letters and the 4 bytes of "@b.c" make 254 bytes, the longest address accepted; one more
    // "a" in front makes the 255 that are refused.
    const std::string longest = repeated("a", 250) + "@b.c";
    // In the four optional fields nullopt stands for no copy at all, which differs from an empty
    // one.
    struct Case {
        const char* what;
        std::optional<std::string> sharedBefore;
        std::optional<std::string> localBefore;
        std::function<void(UserService*)> action;
        std::optional<std::string> sharedAfter;
        std::optional<std::string> localAfter;
        std::string sharedRead; // getSharedEmail afterwards
    };
    // A refused shared address changes nothing: the shared file keeps its bytes, the local address
    // stays and getSharedEmail gives "". An accepted one, the removed marker included, replaces
    // the local address. The text with a zero byte is built with an explicit length of 9, because
    // a string made from a bare literal would end at that byte.
    const Case cases[] = {
        {"set empty text", std::nullopt, std::string("b@x.org"), [](UserService* s) { s->setEmail(""); },
         std::string("email_removed"), std::string("email_removed"), "email_removed"},
        {"set an address", std::string("a@x.org"), std::nullopt,
         [](UserService* s) { s->setEmail("c@x.org"); }, std::string("c@x.org"), std::string("c@x.org"),
         "c@x.org"},
        {"sync a shared address over another", std::string("a@x.org"), std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::string("a@x.org"), std::string("a@x.org"),
         "a@x.org"},
        {"sync without a shared copy", std::nullopt, std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::nullopt, std::string("b@x.org"), ""},
        {"sync an empty shared copy", std::string(""), std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::string(""), std::string("b@x.org"), ""},
        {"sync the removed marker", std::string("email_removed"), std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::string("email_removed"),
         std::string("email_removed"), "email_removed"},
        {"sync 254 bytes", longest, std::nullopt, [](UserService* s) { s->syncFromSharedStore(); }, longest,
         longest, longest},
        {"sync 255 bytes", "a" + longest, std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, "a" + longest, std::string("b@x.org"), ""},
        {"sync a blank", std::string("a b@x.org"), std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::string("a b@x.org"), std::string("b@x.org"),
         ""},
        {"sync a no-break space",
         std::string("a\xC2\xA0"
                     "b@x.org"),
         std::string("b@x.org"), [](UserService* s) { s->syncFromSharedStore(); },
         std::string("a\xC2\xA0"
                     "b@x.org"),
         std::string("b@x.org"), ""},
        {"sync a line end", std::string("a@x.org\n"), std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::string("a@x.org\n"), std::string("b@x.org"),
         ""},
        {"sync a zero byte", std::string("a@x.org\0z", 9), std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::string("a@x.org\0z", 9),
         std::string("b@x.org"), ""},
        {"sync invalid UTF-8", std::string("a\xFF@x.org"), std::string("b@x.org"),
         [](UserService* s) { s->syncFromSharedStore(); }, std::string("a\xFF@x.org"), std::string("b@x.org"),
         ""},
        {"sync a non-ASCII address", std::string("zo\xC3\xAB@x.org"), std::nullopt,
         [](UserService* s) { s->syncFromSharedStore(); }, std::string("zo\xC3\xAB@x.org"),
         std::string("zo\xC3\xAB@x.org"), "zo\xC3\xAB@x.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Google Test has already run SetUp once before the first row, so a row tears down first
        // and then starts in a clean tree.
        TearDown();
        SetUp();
        if (c.sharedBefore) writeShared(kUserEmailKey, *c.sharedBefore);
        if (c.localBefore) setConfigurationValue(kUserEmailKey, *c.localBefore);
        c.action(UserService::getInstance());
        EXPECT_EQ(shared(kUserEmailKey), c.sharedAfter);
        EXPECT_EQ(local(kUserEmailKey), c.localAfter);
        // getEmail has no way to report an absent address, so it must read as "".
        EXPECT_EQ(UserService::getInstance()->getEmail(), c.localAfter.value_or(""));
        EXPECT_EQ(UserService::getInstance()->getSharedEmail(), c.sharedRead);
        // Addresses are private and must not reach the log, even where a refused one is the reason
        // for the line.
        for (const std::string& line : log)
            EXPECT_EQ(line.find("@x.org"), std::string::npos) << line;
    }
}

// Covers the conversion alone, without either store. It converts kinds and fills in defaults, but
// does not judge ranges or lengths; those limits apply when a list is read from or written to a
// store.
TEST_F(ConfigurationServicesTest, LearnerEntriesReadWithDefaultsAndRefuseWrongKinds) {
    struct Case {
        const char* json;
        const char* read; // "throws" when fromJson raises invalid_type_cast
    };
    // Absent fields become grade "", id 1, not active and not deleted. Numbers lose their fraction
    // toward zero, so -2.9 gives -2, and values beyond int stop at its ends, so 1e300 gives
    // 2147483647. A number, true or null is taken as a name or grade by its text, while an object
    // or array there is refused, as are text for an id and anything but a boolean for a flag.
    const Case cases[] = {
        {R"([{"name":"ana"}])", "ana//1/-"},
        {R"([{"name":"ana","grade":"KG","grade_id":6,"active":true,"deleted":false,"other":[1]}])",
         "ana/KG/6/a"},
        {R"([{"name":"ana","grade_id":2.9}])", "ana//2/-"},
        {R"([{"name":"ana","grade_id":-2.9}])", "ana//-2/-"},
        {R"([{"name":"ana","grade_id":1e300}])", "ana//2147483647/-"},
        {R"([{"name":"ana","grade_id":-1e300}])", "ana//-2147483648/-"},
        {R"([{"name":"ana","grade_id":1e-400}])", "ana//0/-"},
        {R"([{"name":5,"grade":null}])", "5/null/1/-"},
        {R"([{"name":true,"deleted":true}])", "true//1/d"},
        {R"([])", ""},
        {R"([{"name":"ana","grade_id":"3"}])", "throws"},
        {R"([{"name":{"a":1}}])", "throws"},
        {R"([{"grade":["KG"]}])", "throws"},
        {R"([{"name":"ana","active":1}])", "throws"},
        {R"([{"name":"ana","deleted":"true"}])", "throws"},
        {R"([{"name":"ana"},5])", "throws"},
        {R"({"name":"ana"})", "throws"},
        {R"("[]")", "throws"},
    };
    for (const Case& c : cases) {
        const json::value value = parsed(c.json);
        if (std::string(c.read) == "throws") {
            // One bad element makes the whole call throw, even when the element before it was
            // good.
            EXPECT_THROW(StudentService::fromJson(value), json::invalid_type_cast) << c.json;
        } else {
            EXPECT_EQ(describe(StudentService::fromJson(value)), c.read) << c.json;
        }
    }

    // Written back, every field is present with its kind.
    const json::value written = StudentService::toJson(records("ana/KG/6/a ben//0/d"));
    // These two checks end the test on failure, because the next line follows pointers that hold
    // only for an array of two objects.
    ASSERT_EQ(written.type, json::kind::array);
    ASSERT_EQ(written.items->size(), 2u);
    const json::object& ben = *written.items->at(1).members;
    EXPECT_EQ(ben.at("name").type, json::kind::string);
    EXPECT_EQ(ben.at("grade").text, "");
    EXPECT_EQ(ben.at("grade_id").type, json::kind::number);
    // Numbers and booleans keep their JSON spelling in text, so they are compared as strings.
    EXPECT_EQ(ben.at("grade_id").text, "0");
    EXPECT_EQ(ben.at("active").text, "false");
    EXPECT_EQ(ben.at("deleted").text, "true");
    EXPECT_EQ(json::serialize(StudentService::toJson({})), "[]");
}

// Checks adding, deleting and syncing through the lists they leave in both stores, and the line
// each prints.
TEST_F(ConfigurationServicesTest, LearnerListOperationsWriteBothCopies) {
    using Action = std::function<void(StudentService*)>;
    const Action sync = [](StudentService* s) { s->syncFromSharedStore(); };
    auto add = [](const char* entry) -> Action {
        // The description is parsed while the table is built, and the action keeps its own copy of
        // the record.
        const StudentRecord record = records(entry).at(0);
        return [record](StudentService* s) { s->addOrUpdateStudent(record); };
    };
    // Only the name of the record counts.
    auto remove = [](const char* name) -> Action {
        // The action keeps the bare pointer, which holds because the table passes string literals.
        // Grade "9", id 9 and the active flag match no learner in the table, so any of them
        // turning up in a result would show.
        return [name](StudentService* s) { s->markStudentDeleted(StudentRecord{name, "9", 9, true}); };
    };
    struct Case {
        const char* what;
        const char* localBefore;  // null: no local copy
        const char* sharedBefore; // null: no shared copy
        Action action;
        const char* localAfter;  // "(none)": no local copy
        const char* sharedAfter; // "(none)": no shared copy
    };
    // Adding clears the active flag of the other learners. A record with a known name takes that
    // entry's place and becomes active; a new one is appended with its own flags. Deleting marks
    // the entry and, if it was active, passes the flag to the first learner not deleted: with ana,
    // ben active and cid, removing ben makes ana active. A sync without a shared copy empties the
    // local list but creates no shared file.
    const Case cases[] = {
        {"sync without a shared copy", "cid/1/1/a", nullptr, sync, "", "(none)"},
        {"sync replaces the local list", "cid/1/1/a", "ana/KG/6/a ben/1/1/-", sync, "ana/KG/6/a ben/1/1/-",
         "ana/KG/6/a ben/1/1/-"},
        {"add a deleted name again", "ana/1/1/d ben/1/1/a", nullptr, add("ana/KG/6/a"),
         "ana/KG/6/a ben/1/1/-", "ana/KG/6/a ben/1/1/-"},
        {"a matching name becomes active whatever the record says", "ana/1/1/- ben/1/1/a", nullptr,
         add("ana/2/2/d"), "ana/2/2/a ben/1/1/-", "ana/2/2/a ben/1/1/-"},
        {"add a new name", "ana/KG/6/a ben/1/1/-", nullptr, add("cid/2/2/a"),
         "ana/KG/6/- ben/1/1/- cid/2/2/a", "ana/KG/6/- ben/1/1/- cid/2/2/a"},
        {"an appended record keeps its own flags", "ana/KG/6/a", nullptr, add("dan/1/1/-"),
         "ana/KG/6/- dan/1/1/-", "ana/KG/6/- dan/1/1/-"},
        {"add with no local list starts from the shared one", nullptr, "ben/1/1/a", add("ana/KG/6/a"),
         "ben/1/1/- ana/KG/6/a", "ben/1/1/- ana/KG/6/a"},
        {"add with an empty local list starts from the shared one", "", "ben/1/1/a", add("ana/KG/6/a"),
         "ben/1/1/- ana/KG/6/a", "ben/1/1/- ana/KG/6/a"},
        {"delete the active learner", "ana/KG/6/- ben/1/1/a cid/2/2/-", nullptr, remove("ben"),
         "ana/KG/6/a ben/1/1/d cid/2/2/-", "ana/KG/6/a ben/1/1/d cid/2/2/-"},
        {"delete the last learner not deleted", "ana/KG/6/d ben/1/1/a", nullptr, remove("ben"),
         "ana/KG/6/d ben/1/1/d", "ana/KG/6/d ben/1/1/d"},
        {"delete an inactive learner", "ana/KG/6/a ben/1/1/-", nullptr, remove("ben"), "ana/KG/6/a ben/1/1/d",
         "ana/KG/6/a ben/1/1/d"},
        {"delete an unknown name", "ana/KG/6/a", nullptr, remove("zed"), "ana/KG/6/a", "ana/KG/6/a"},
        // The other apps' list is not overwritten with nothing.
        {"delete with no local list starts from the shared one", nullptr, "ana/KG/6/a ben/1/1/-",
         remove("ben"), "ana/KG/6/a ben/1/1/d", "ana/KG/6/a ben/1/1/d"},
        {"delete with no list anywhere", nullptr, nullptr, remove("ben"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // An empty description stores empty text here and not "[]", so that row covers a setting
        // that exists but holds no JSON.
        if (c.localBefore) setConfigurationValue(kStudentsKey, *c.localBefore ? listText(c.localBefore) : "");
        if (c.sharedBefore) writeShared(kStudentsKey, listText(c.sharedBefore));
        // Capture ends before the expectations run, so their failure messages are not swallowed.
        testing::internal::CaptureStdout();
        c.action(StudentService::getInstance());
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(describeText(local(kStudentsKey)), c.localAfter);
        EXPECT_EQ(describeText(shared(kStudentsKey)), c.sharedAfter);
        // The row's name decides the label: names that start with "sync" expect the shorter one.
        // Keep that prefix for sync rows when adding or renaming.
        const std::string label =
            std::string(c.what).rfind("sync", 0) == 0 ? "Students: " : "updated Students: ";
        EXPECT_EQ(printed, label + local(kStudentsKey).value_or("") + "\n") << "the stored text, as one whole line";
        // An empty result must be stored as a real JSON list, which later reads can parse.
        if (std::string(c.localAfter).empty()) {
            EXPECT_EQ(local(kStudentsKey), std::string("[]"));
        }
    }

    // The local copy is a string setting of the engine's store, on disk.
    engine::UserDefault::destroyInstance();
    // Reads what the last row left behind. The settings object was dropped just before, so the
    // value has to come from the file and not from memory.
    EXPECT_EQ(describeText(local(kStudentsKey)), "");
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(kStudentsKey.c_str(), ""), "[]");
}

// The shared file can be written by others, so a sync must cope with whatever it finds there: keep
// the local list, log the reason and stay usable for the next change.
TEST_F(ConfigurationServicesTest, AnUnusableSharedListLeavesTheLocalListAndTheServicesWorking) {
    const std::string ana = R"({"name":"ana","grade":"KG","grade_id":6,"active":true})";
    // Beside an entry equal to the local one, so that dropping the bad entry
    // leaves the local list as it was.
    auto withAna = [&ana](const std::string& entry) { return "[" + ana + "," + entry + "]"; };
    // place runs after SetUp, because the file has to land in the tree of its own row.
    struct Case {
        const char* what;
        std::function<void()> place; // puts the shared copy in place
        const char* logged;          // part of the log line that says why
    };
    // The bytes are copied into the returned action, since the argument is gone by the time the
    // row runs.
    auto file = [this](const std::string& bytes) {
        return [this, bytes] { writeShared(kStudentsKey, bytes); };
    };
    // Two kinds of refusal are covered. Where the text, its size, its shape or a value's kind is
    // wrong, the whole copy is dropped. Where only a name, grade code or id breaks a limit, just
    // that entry is left out. Entries count from 0, so withAna puts ana at 0 and the bad one at 1.
    // The list that is too long has 1000 repeats and one more, 1001.
    const Case cases[] = {
        {"malformed JSON", file("[" + ana), "not JSON"},
        {"an object, not an array", file(ana), "not a JSON array"},
        {"a number as the document", file("6"), "not a JSON array"},
        {"a grade id held as text", file(R"([{"name":"ana","grade_id":"6"}])"), "wrong kind"},
        {"an element that is not an object", file(withAna("5")), "wrong kind"},
        {"an array as a name", file(withAna(R"({"name":["ben"]})")), "wrong kind"},
        {"1,001 entries", file("[" + repeated(ana + ",", 1000) + ana + "]"), "1001 entries, more than 1000"},
        {"deep nesting", file(std::string(100000, '[')), "not JSON"},
        {"invalid UTF-8", file(withAna("{\"name\":\"b\xC3\x28n\"}")), "is not UTF-8 text"},
        {"an overlong encoding", file(withAna("{\"name\":\"b\xC0\xAFn\"}")), "is not UTF-8 text"},
        {"a 300 KiB file", file("[" + std::string(300 * 1024, ' ') + ana + "]"), "is larger than 256 KiB"},
        {"a folder in place of the file", [this] { tree->makeDir("data/zorvanta/shared/" + kStudentsKey); },
         "is not a regular file"},
        {"a pipe in place of the file",
         [this] {
             // mkfifo does not create parent folders, so the shared folder comes first. Opening a
             // pipe for reading normally waits for a writer, and there is none here, so a sync
             // that did not guard against this would hang.
             tree->makeDir("data/zorvanta/shared");
             ASSERT_EQ(::mkfifo(sharedPath(kStudentsKey).c_str(), 0600), 0);
         },
         "is not a regular file"},
        {"a control character escaped in a name", file(withAna(R"({"name":"b\u0007n"})")),
         "entry 1 is left out: its name holds a control character"},
        {"a raw control character in a name", file(withAna("{\"name\":\"b\x01n\"}")),
         "entry 1 is left out: its name holds a control character"},
        {"a C1 control character in a name", file(withAna(R"({"name":"b\u0085n"})")),
         "entry 1 is left out: its name holds a control character"},
        {"a zero byte in a name", file(withAna(R"({"name":"b\u0000n"})")),
         "entry 1 is left out: its name holds a control character"},
        {"a name of 257 bytes", file(withAna("{\"name\":\"" + std::string(257, 'n') + "\"}")),
         "entry 1 is left out: its name is empty or longer than 256 bytes"},
        {"an empty name", file(withAna(R"({"name":""})")),
         "entry 1 is left out: its name is empty or longer than 256 bytes"},
        {"no name", file(withAna(R"({"grade":"KG"})")),
         "entry 1 is left out: its name is empty or longer than 256 bytes"},
        {"a grade code of 17 bytes", file(withAna(R"({"name":"ben","grade":"ABCDEFGHIJKLMNOPQ"})")),
         "entry 1 is left out: its grade code"},
        {"a grade code beyond ASCII", file(withAna(R"({"name":"ben","grade":"\u00dc"})")),
         "entry 1 is left out: its grade code"},
        {"a grade code with a tab", file(withAna(R"({"name":"ben","grade":"K\tG"})")),
         "entry 1 is left out: its grade code"},
        {"a grade id below 0", file(withAna(R"({"name":"ben","grade_id":-1})")),
         "entry 1 is left out: its grade id"},
        {"a grade id above 1,000,000", file(withAna(R"({"name":"ben","grade_id":1000001})")),
         "entry 1 is left out: its grade id"},
        {"a huge grade id", file(withAna(R"({"name":"ben","grade_id":1e300})")),
         "entry 1 is left out: its grade id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        setConfigurationValue(kStudentsKey, listText("ana/KG/6/a"));
        c.place();
        testing::internal::CaptureStdout();

        StudentService::getInstance()->syncFromSharedStore();
        EXPECT_EQ(describeText(local(kStudentsKey)), "ana/KG/6/a");
        EXPECT_TRUE(loggedPart(c.logged)) << testing::PrintToString(log);
        // For a copy refused as a whole this list can only come from the local one, so the read
        // falls back to it and does not report an empty list.
        EXPECT_EQ(describe(StudentService::getInstance()->getSharedStudents()), "ana/KG/6/a");

        // The services go on: the next change replaces the shared copy with a sound list.
        StudentService::getInstance()->addOrUpdateStudent(StudentRecord{"ben", "1", 1, true});
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(describeText(local(kStudentsKey)), "ana/KG/6/- ben/1/1/a");
        // A path with a slash at its end exists only for a folder, so just that row stops here.
        // The pipe row goes on and must find the new list in the pipe's place.
        if (testsupport::ScratchTree::exists(sharedPath(kStudentsKey) + "/")) continue; // the folder stays
        EXPECT_EQ(describeText(shared(kStudentsKey)), "ana/KG/6/- ben/1/1/a");
    }
}

// The counterpart of the refusals above: values exactly at a limit must pass unchanged and without
// a log line.
TEST_F(ConfigurationServicesTest, ListsAtTheLimitsAreKept) {
    // The first name is 128 letters of two bytes each, so the limit of 256 counts bytes, not
    // characters. Its grade code includes a blank and "~", the first and last printable ASCII
    // characters. The ids cover both ends, 0 and 1000000.
    const std::vector<StudentRecord> limits = {
        StudentRecord{repeated("\xC3\xAB", 128), " ~KG!0123456789A", 0, false}, // 256 bytes, 16 bytes
        StudentRecord{"zo\xC3\xAB", "KG", 1000000, true},
        StudentRecord{"emoji\xF0\x9F\x99\x82", "1", 1, false, true},
    };
    struct Case {
        const char* what;
        std::string text;
        std::string read;
    };
    // The 1,000-entry text ends in a blank that records() ignores, while describe() writes none,
    // hence 999 entries with a blank and one without.
    const Case cases[] = {
        {"names, grade codes and ids at their limits", json::serialize(StudentService::toJson(limits)),
         describe(limits)},
        {"1,000 entries", listText(repeated("ana/KG/6/- ", 1000)),
         repeated("ana/KG/6/- ", 999) + "ana/KG/6/-"},
        {"a file of exactly 256 KiB",
         [] {
             std::string text = listText("ana/KG/6/a");
             // Blanks after the opening bracket are legal JSON and change no entry. Their number
             // is the limit less the current length, so the file comes out at exactly
             // kMaxSharedCopyBytes.
             return text.insert(1, std::string(kMaxSharedCopyBytes - text.size(), ' '));
         }(),
         "ana/KG/6/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        writeShared(kStudentsKey, c.text);
        testing::internal::CaptureStdout();
        StudentService::getInstance()->syncFromSharedStore();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(describeText(local(kStudentsKey)), c.read);
        // An empty log shows that nothing was left out or cut.
        EXPECT_EQ(log, std::vector<std::string>{});
    }
}

// The same limits hold when this app writes, so it cannot put a list into the stores that other
// readers would have to refuse.
TEST_F(ConfigurationServicesTest, ListsOfThisAppAreStoredOnlyWhenSound) {
    testing::internal::CaptureStdout();
    setConfigurationValue(kStudentsKey, listText("ana/KG/6/a"));
    StudentService::getInstance()->addOrUpdateStudent(StudentRecord{"", "KG", 6, true});
    // The nameless record is dropped, but ana has lost the active flag: the list is changed first
    // and checked afterwards.
    EXPECT_EQ(describeText(local(kStudentsKey)), "ana/KG/6/-");
    EXPECT_TRUE(loggedPart("entry 1 is left out: its name is empty"));

    // A list that would hold more than 1,000 learners is not stored at all.
    setConfigurationValue(kStudentsKey, listText(repeated("ana/KG/6/- ", 1000)));
    // Puts a known text in place of the list the first add wrote, so a later write to the shared
    // copy would be seen.
    writeShared(kStudentsKey, "[]");
    // 1000 stored learners and this one make 1001, so the change is given up for both copies and
    // the local list keeps its 1000.
    StudentService::getInstance()->addOrUpdateStudent(StudentRecord{"ben", "1", 1, true});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(shared(kStudentsKey), std::string("[]"));
    EXPECT_EQ(StudentService::getInstance()->getLocalStudents().size(), 1000u);
    EXPECT_TRUE(loggedPart("1001 entries, more than 1000; not stored"));

    // A local copy that is not a list reads as no learners.
    setConfigurationValue(kStudentsKey, "{broken");
    EXPECT_EQ(describe(StudentService::getInstance()->getLocalStudents()), "");
}

// Works one level below the services, on the handlers and store functions, and checks where copies
// live, who may read them, how they are replaced and how much is read. The steps build on each
// other's files, so their order matters.
TEST_F(ConfigurationServicesTest, SharedCopiesAreReadBoundedAndReplacedWhole) {
    // No copy yet: the learner list reads as an empty list.
    EXPECT_EQ(StudentGlobalServiceHandler::getInstance()->getSharedStudents(), "[]");
    // Through this function an absent copy is plain empty text; the "[]" above comes from the
    // learner handler.
    EXPECT_EQ(readSharedPasteboard(kUserEmailKey), "");
    EXPECT_EQ(getSharedStoreFolder(), tree->path("data") + "/zorvanta/shared/");
    {
        // Without the variable the folder falls back to the usual place under the home folder. The
        // inner block ends the override, because the steps below need the tree's data folder
        // again.
        testsupport::ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(getSharedStoreFolder(), tree->path("home") + "/.local/share/zorvanta/shared/");
    }

    prepareConfigurationStore();
    // Only the owner may enter the folder, and the files in it are readable by the owner alone.
    EXPECT_EQ(modeOf(tree->path("data") + "/zorvanta/shared"), 0700u);

    // The handlers store text as given; "[1]" is not a learner list, and judging it is left to
    // StudentService.
    StudentGlobalServiceHandler::getInstance()->setSharedStudents("[1]");
    UserGlobalServiceHandler::getInstance()->setSharedEmail("a@x.org");
    EXPECT_EQ(modeOf(sharedPath(kStudentsKey)), 0600u);
    EXPECT_EQ(modeOf(sharedPath(kUserEmailKey)), 0600u);
    EXPECT_EQ(StudentGlobalServiceHandler::getInstance()->getSharedStudents(), "[1]");

    // Replaced, not rewritten in place: a second name of the old file keeps the old text.
    ASSERT_EQ(::link(sharedPath(kStudentsKey).c_str(), (tree->path("old-list")).c_str()), 0);
    StudentGlobalServiceHandler::getInstance()->setSharedStudents("[2]");
    EXPECT_EQ(testsupport::ScratchTree::readFile(tree->path("old-list")), "[1]");
    EXPECT_EQ(shared(kStudentsKey), std::string("[2]"));
    // The list is sorted, so the students key comes first. A third name would be a temporary file
    // left from a replacement.
    EXPECT_EQ(filesInSharedFolder(), (std::vector<std::string>{kStudentsKey, kUserEmailKey}));

    // A write cut short by a file-size limit leaves the old copy and no stray file.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so the process may raise it again without privileges. The
    // text written below is 1 + 4096 + 2 = 4099 bytes, well over 1024. With SIGXFSZ ignored, the
    // write fails with an error where the signal would otherwise end the process.
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    StudentGlobalServiceHandler::getInstance()->setSharedStudents("[" + std::string(4096, ' ') + "3]");
    // The limit covers all files this process writes, so it is put back before results are checked
    // and reported.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(shared(kStudentsKey), std::string("[2]"));
    EXPECT_EQ(filesInSharedFolder(), (std::vector<std::string>{kStudentsKey, kUserEmailKey}));
    EXPECT_TRUE(loggedPart("cannot write com.zorvanta.students"));

    // Reads stop at 256 KiB.
    writeShared(kUserEmailKey, std::string(kMaxSharedCopyBytes, 'a'));
    // A copy of exactly the limit is read whole; one byte more gives nothing, not the first 256
    // KiB.
    EXPECT_EQ(readSharedPasteboard(kUserEmailKey).size(), kMaxSharedCopyBytes);
    writeShared(kUserEmailKey, std::string(kMaxSharedCopyBytes + 1, 'a'));
    EXPECT_EQ(readSharedPasteboard(kUserEmailKey), "");
    // readSharedCopy tells a refused copy apart as nullopt, where readSharedPasteboard can only
    // give "".
    EXPECT_EQ(readSharedCopy(kUserEmailKey), std::nullopt);

    // Names never leave the shared folder.
    tree->writeFile("data/zorvanta/secret", "x");
    // From the shared folder this name leads to the file just written, so "x" would come back if
    // the name were followed. The write below must leave that file alone too.
    EXPECT_EQ(readSharedPasteboard("../secret"), "");
    writeSharedPasteboard("../secret", "y");
    EXPECT_EQ(testsupport::ScratchTree::readFile(tree->path("data/zorvanta/secret")), "x");
}
