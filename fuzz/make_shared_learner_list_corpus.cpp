// Writes the seed inputs of the shared learner list fuzzer into a folder: lists
// as the maker's apps write them, entries at and past each limit, wrong kinds
// and broken documents.

#include "fuzz/SeedFolder.h"
#include "game/data/StudentService.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using zorvanta::configuration::StudentRecord;
using zorvanta::configuration::StudentService;

namespace {

std::string listOf(const std::vector<StudentRecord>& list) {
    return json::serialize(StudentService::toJson(list));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<StudentRecord> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(StudentRecord{"learner" + std::to_string(i), "1", 1, i == 0, false});
    const std::vector<std::string> texts = {
        "[]",
        "",
        listOf({StudentRecord{"ana", "KG", 6, true, false}}),
        listOf({StudentRecord{"ana", "KG", 6, false, true}, StudentRecord{"ben", "2", 2, true, false},
                StudentRecord{"zo\xC3\xAB", "3", 3, false, false}}),
        listOf({StudentRecord{std::string(256, 'n'), "ABCDEFGHIJKLMNOP", 1000000, true, false},
                StudentRecord{std::string(257, 'n'), "ABCDEFGHIJKLMNOPQ", 1000001, false, false}}),
        listOf(many),
        R"([{"name":"ana"},{"name":5,"grade":null,"grade_id":2.9},{"name":true,"grade_id":-2.9}])",
        R"([{"name":"a\u0007b","grade":"K\tG","grade_id":1e300,"active":true,"deleted":false}])",
        R"([{"name":"ana","grade_id":"3"}])",
        R"([{"name":{"x":[1]}},[],5,"ana",null])",
        R"({"name":"ana","grade":"KG"})",
        "[{\"name\":\"b\xC3\x28n\"}]",
    };
    std::vector<std::string> all = texts;
    // Nested past the engine's limit, as a list and inside a learner.
    for (const auto& depth : seeds::pastLimitDepths()) {
        all.push_back(seeds::nested(depth.second, "[", "", "]"));
        all.push_back("[{\"name\":" + seeds::nested(depth.second, "{\"name\":", "\"ana\"", "}") + "}]");
    }
    for (size_t i = 0; i < all.size(); ++i) {
        std::ofstream out(std::string(argv[1]) + "/seed-" + std::to_string(i),
                          std::ios::binary | std::ios::trunc);
        out << all[i];
        if (!out) return 1;
    }
    return 0;
}
