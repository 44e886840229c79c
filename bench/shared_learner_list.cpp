// Reading the learner list that the maker's other apps share, as start-up
// does: the file read with its size and UTF-8 checks, the JSON parse, the
// records and the rules on every entry. Goal: under 0.5 ms for 100 learners.

#include "game/base/GameLog.h"
#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"
#include "game/data/StudentService.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>

using namespace zorvanta::configuration;

namespace {

// Lays out a private data folder with one shared learner list for the run. It must exist before
// the list is read, since its constructor redirects the XDG folders and writes the entries.
class World {
public:
    explicit World(int learners) {
        // A writable array, because mkdtemp fills in the X's in place.
        char pattern[] = "/tmp/bench-shared-list-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        _root = made ? made : "/tmp";
        ::setenv("XDG_DATA_HOME", (_root + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (_root + "/config").c_str(), 1);
        setGameLogSink([](const std::string&) {});
        std::vector<StudentRecord> list;
        for (int i = 0; i < learners; ++i) {
            StudentRecord record;
            // Every third name holds a two-byte UTF-8 character, so the text checks meet more than
            // ASCII.
            record.name = (i % 3 == 0 ? "Zo\xC3\xAB " : "Learner ") + std::to_string(i);
            // Grade and id step together: i = 6 gives "KG" with id 1, i = 11 gives "5" with id 6.
            record.grade = i % 6 == 0 ? "KG" : std::to_string(i % 6);
            record.grade_id = i % 6 + 1;
            record.active = i == 0;
            record.deleted = i % 10 == 9;
            list.push_back(record);
        }
        writeSharedPasteboard(kStudentsKey, json::serialize(StudentService::toJson(list)));
    }
    // FTW_DEPTH visits a folder's contents before the folder, which remove() can delete only when
    // empty; FTW_PHYS keeps the walk from following symbolic links.
    ~World() {
        setGameLogSink(nullptr);
        ::nftw(
            _root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); },
            16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string _root;
};

void BM_ReadAndCheckSharedList(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    StudentService* service = StudentService::getInstance();
    for (auto _ : state) {
        std::vector<StudentRecord> list = service->getSharedStudents();
        // Entries marked deleted count too, so 100 written must come back as 100.
        if (list.size() != static_cast<size_t>(state.range(0))) state.SkipWithError("learners were left out");
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_ReadAndCheckSharedList)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
