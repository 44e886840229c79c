// Writes a level's tips file from its source (see tools/tips/TipsSource.h):
//   make_tips SOURCE.tips OUTPUT.json

#include "game/levels/board/LevelLimits.h"
#include "tools/tips/TipsSource.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_tips SOURCE.tips OUTPUT.json\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_tips: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<tips::Tip> list;
    std::string error;
    if (!tips::parseTips(text.str(), &list, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string json = tips::tipsJson(list);
    if (json.size() > static_cast<size_t>(levellimits::kMaxTipsFileBytes)) {
        std::fprintf(stderr, "%s: its tips file would be %zu bytes; the game reads none over %ld\n", argv[1],
                     json.size(), levellimits::kMaxTipsFileBytes);
        return 1;
    }
    const std::string partial = std::string(argv[2]) + ".new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << json;
        if (!out.flush()) {
            std::fprintf(stderr, "make_tips: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "make_tips: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
