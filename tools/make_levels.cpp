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
#include "tools/ToolArguments.h"
#include "tools/levels/LevelCatalog.h"
#include "tools/tilemap/TileMapWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    tools::CommandLine line("make_levels",
                                  "usage: make_levels maps TABLE DIR | make_levels sql TABLE FILE\n"
                                  "  maps  checks every row of the catalogue TABLE and writes each row's map into DIR\n"
                                  "  sql   writes the seed's Levels rows of TABLE into FILE\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    const std::vector<std::string>& operands = line.operands();
    if (operands.size() != 3 || (operands[0] != "maps" && operands[0] != "sql")) {
        return line.refuse("takes maps TABLE DIR or sql TABLE FILE");
    }
    const std::string& what = operands[0];
    const std::string& table = operands[1];
    std::ifstream in(table, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_levels: cannot read %s\n", table.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<levelcatalog::Row> rows;
    std::string error;
    if (!levelcatalog::parseTable(text, &rows, &error) || !levelcatalog::checkTable(rows, &error)) {
        std::fprintf(stderr, "make_levels: %s: %s\n", table.c_str(), error.c_str());
        return 1;
    }
    if (what == "sql") {
        // Written whole or not at all: a cut-off file would look up to date
        // to the build and seed a part of the catalogue.
        const std::string& path = operands[2];
        const std::string partial = path + ".new";
        const std::string sql = "-- Written by make_levels from " + table + "; do not edit.\n" +
                                levelcatalog::levelsSql(rows);
        if (!tilemapwriter::writeTextFile(partial, sql) || std::rename(partial.c_str(), path.c_str()) != 0) {
            std::remove(partial.c_str());
            std::fprintf(stderr, "make_levels: cannot write %s\n", path.c_str());
            return 1;
        }
        return 0;
    }
    // maps: every row's map into the folder.
    const std::string& dir = operands[2];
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
