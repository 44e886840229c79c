// Turns the level catalogue into what the game loads:
//   make_levels maps TABLE DIR
//       checks every row (its solution adds up, its par is the smallest that
//       gives its steps three stars, its pieces lie in sight where the
//       player stands, on every device profile) and writes each row's map
//       into DIR
//   make_levels sql TABLE FILE
//       writes the seed's "insert into Levels" statement of the table into
//       FILE, which the seed's build runs after db/content.sql

#include "game/levels/board/LevelLimits.h"
#include "tools/levels/LevelCatalog.h"
#include "tools/tilemap/TileMapWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: make_levels maps TABLE DIR | make_levels sql TABLE FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string what = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_levels: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<levelcatalog::Row> rows;
    std::string error;
    if (!levelcatalog::parseTable(text, &rows, &error) || !levelcatalog::checkTable(rows, &error)) {
        std::fprintf(stderr, "make_levels: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (what == "sql" && argc == 4) {
        // Written whole or not at all: a cut-off file would look up to date
        // to the build and seed a part of the catalogue.
        const std::string path = argv[3];
        const std::string partial = path + ".new";
        const std::string sql = "-- Written by make_levels from " + std::string(argv[2]) + "; do not edit.\n" +
                                levelcatalog::levelsSql(rows);
        if (!tilemapwriter::writeTextFile(partial, sql) || std::rename(partial.c_str(), path.c_str()) != 0) {
            std::remove(partial.c_str());
            std::fprintf(stderr, "make_levels: cannot write %s\n", path.c_str());
            return 1;
        }
        return 0;
    }
    if (what == "maps" && argc == 4) {
        const std::string dir = argv[3];
        for (const levelcatalog::Row& row : rows) {
            const std::string path = dir + "/" + levelcatalog::mapFileName(row);
            const std::string text = tilemapwriter::writeMap(levelcatalog::buildMap(row));
            if (text.size() > static_cast<size_t>(levellimits::kMaxMapFileBytes)) {
                std::fprintf(stderr, "make_levels: %s would be %zu bytes; the game reads no map over %ld\n",
                             path.c_str(), text.size(), levellimits::kMaxMapFileBytes);
                return 1;
            }
            if (!tilemapwriter::writeTextFile(path, text)) {
                std::fprintf(stderr, "make_levels: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
    return usage();
}
