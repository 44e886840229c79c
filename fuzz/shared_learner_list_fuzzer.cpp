// Takes arbitrary bytes as the learner list that the maker's other apps share,
// and runs the list service over it: reading the shared list, synchronising
// the local copy, adding and deleting a learner. Nothing may crash, and every
// list that reaches either copy must be one the service itself would accept.

#include "engine/platform/UserDefault.h"
#include "game/base/GameLog.h"
#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"
#include "game/data/StudentService.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ftw.h>
#include <string>
#include <unistd.h>

using namespace zorvanta::configuration;

namespace {

std::string s_root;
std::string s_sharedList;
std::string s_localStart;

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s: %.300s\n", what, text.c_str());
    std::abort();
}

// A stored text must read back, whole and without a dropped entry, as what
// the service writes.
void checkStored(const char* copy, const std::string& text) {
    json::value document;
    try {
        document = json::parse(text.data(), text.data() + text.size());
    } catch (const json::exception&) {
        fail(copy, text);
    }
    if (document.type != json::kind::array || document.items->size() > StudentService::kMaxStudents) {
        fail(copy, text);
    }
    std::vector<StudentRecord> list;
    try {
        list = StudentService::fromJson(document);
    } catch (const json::exception&) {
        fail(copy, text);
    }
    for (const StudentRecord& record : list) {
        if (StudentService::fault(record)) fail(StudentService::fault(record), text);
    }
    if (json::serialize(StudentService::toJson(list)) != text) fail(copy, text);
}

// The local copy is always the service's; the shared one is the service's
// once it differs from the input (a list the service refuses to store, one
// over the size limit, leaves the input in place).
void checkBothCopies(const std::string& input) {
    checkStored("local copy", getConfigurationValue(kStudentsKey));
    std::ifstream in(s_sharedList, std::ios::binary);
    const std::string shared((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (shared != input) checkStored("shared copy", shared);
}

void placeSharedList(const uint8_t* data, size_t size) {
    std::ofstream out(s_sharedList, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setGameLogSink([](const std::string&) {});
    // The service reports what it stores on standard output.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "%s/shared-list-XXXXXX",
                  ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    const char* folder = ::mkdtemp(pattern);
    if (!folder) std::abort();
    s_root = folder;
    std::atexit([] {
        engine::UserDefault::destroyInstance();
        ::nftw(
            s_root.c_str(),
            [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    });
    ::setenv("HOME", s_root.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (s_root + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (s_root + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (s_root + "/cache").c_str(), 1);
    prepareConfigurationStore();
    s_sharedList = getSharedStoreFolder() + kStudentsKey;
    s_localStart = json::serialize(StudentService::toJson({StudentRecord{"ana", "KG", 6, true}}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2 * kMaxSharedCopyBytes) return 0;
    StudentService* service = StudentService::getInstance();
    const std::string input(reinterpret_cast<const char*>(data), size);

    setConfigurationValue(kStudentsKey, s_localStart);
    placeSharedList(data, size);
    service->getSharedStudents();
    service->syncFromSharedStore();
    checkBothCopies(input);

    // A record made of the input itself, sound or not, then one of the names
    // in the shared list.
    StudentRecord typed;
    typed.name = input.substr(0, 300);
    typed.grade = typed.name.substr(0, 20);
    typed.grade_id = static_cast<int>(size) - 3;
    typed.active = size % 2 == 0;
    service->addOrUpdateStudent(typed);
    checkBothCopies(input);

    placeSharedList(data, size);
    setConfigurationValue(kStudentsKey, "");
    const std::vector<StudentRecord> shared = service->getSharedStudents();
    StudentRecord gone;
    gone.name = shared.empty() ? typed.name : shared[size % shared.size()].name;
    service->markStudentDeleted(gone);
    checkBothCopies(input);
    service->addOrUpdateStudent(gone);
    checkBothCopies(input);
    return 0;
}
