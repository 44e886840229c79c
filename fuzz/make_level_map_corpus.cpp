// Writes the level-map fuzzer's seeds into the folder it is given: level-like
// maps from the map writer in every data encoding, small levels with each
// kind of collision shape, movable object and power-up, and maps with the
// settings a level reads set to odd values; and maps of the level catalogue's
// kind, written by its generator from rows like its showcases.

#include "tools/levels/LevelCatalog.h"
#include "fuzz/SeedFolder.h"
#include "tools/tilemap/TileMapWriter.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace tilemapwriter;

namespace {

Object at(const std::string& type, int x, int y, int w, int h, const Attributes& properties = {}) {
    return placedObject("", type, x, y, w, h, properties);
}

// A small level: every shape, object and power-up kind once.
Map smallLevel(const Attributes& settings) {
    Map map = levelLikeMap(16, 6, 32, 1, 0, Encoding::Csv, "level-tiles.png");
    map.groups[0].properties = settings;
    for (ObjectGroup& group : map.groups) {
        if (group.name == "collision") {
            Object line = at("polyLine", 0, 150, 0, 0);
            line.polyline = "0,0 32,8 64,8 96,0 128,-4";
            Object polygon = at("polygon", 200, 150, 0, 0);
            polygon.polygon = "0,0 32,0 32,-16 0,-8";
            group.objects.push_back(line);
            group.objects.push_back(polygon);
            group.objects.push_back(at("circle", 300, 120, 24, 24));
        }
        if (group.name == "userInputObjects") {
            group.objects.push_back(at("weight", 100, 32, 32, 32, {{"value", "4"}}));
            group.objects.push_back(at("block", 140, 32, 32, 32, {{"value", "12"}}));
        }
        if (group.name == "powerUps") group.objects.push_back(at("slowMotionPower", 60, 60, 32, 32));
    }
    return map;
}

Object gap(int x, const std::string& points, const Attributes& properties) {
    Object line = at("", x, 150, 0, 0, properties);
    line.polyline = points;
    return line;
}

// A small level with a gap of every connector type and objects written as
// the short texts the balance and the lock screens use.
Map gapsLevel() {
    Map map = smallLevel({{"blockSize", "2,3"}, {"slicePower", "1"}});
    for (ObjectGroup& group : map.groups) {
        if (group.name == "connectors") {
            group.objects = {
                gap(10, "0,0 64,0", {{"ctype", "SIMPLE"}, {"distance", "2"}}),
                gap(90, "0,0 64,40", {{"ctype", "SIMPLE"}, {"distance", "0"}}),
                gap(170, "0,0 64,-90", {{"ctype", "simple"}, {"distance", "x"}}),
                gap(250, "0,0 64,0", {{"ctype", "MOVING_TRIANGLE"}, {"distance", "12"}, {"left_distance", "5"}}),
                gap(330, "0,0 96,0", {{"ctype", "FIRE"}, {"intensity", "7"}}),
                gap(10, "0,0 96,0", {{"ctype", "MULTIPLE_FIRE"}, {"intensity", "2,,x,99999999999"}}),
                gap(90, "0,0 96,0", {{"ctype", "HORIZONTAL_MOVING_FIRE"}, {"intensity", "3,4,5"}}),
                gap(170, "0,0 96,0", {{"ctype", "HORIZONTAL_ADDITION_MOVING_FIRE"}, {"intensity", "2+3,4,+,1++"}}),
                gap(250, "0,0 96,0",
                    {{"ctype", "BEAM_BALANCE"}, {"right_weight", "3,#2,-4,b5,#b120,garbage"},
                     {"test_weight", "-,#,b,0"}, {"question", "3+2"}, {"answer", "5"}, {"prompt", "a,b"}}),
                // Fire strengths as integers, lists, sums and garbage.
                gap(20, "0,0 96,0", {{"ctype", "FIRE"}, {"intensity", "-7"}}),
                gap(60, "0,0 64,0", {{"ctype", "FIRE"}, {"intensity", "x12"}}),
                gap(100, "0,0 96,0", {{"ctype", "FIRE"}, {"intensity", "3,4"}}),
                gap(140, "0,0 96,0", {{"ctype", "MULTIPLE_FIRE"}, {"intensity", "4+5,-2,0"}}),
                gap(180, "0,0 96,0", {{"ctype", "MULTIPLE_FIRE"}, {"intensity", ""}}),
                gap(220, "0,0 96,0", {{"ctype", "HORIZONTAL_ADDITION_MOVING_FIRE"}, {"intensity", "a+b,2+-3,99999999999+1"}}),
                gap(260, "0,0 96,0", {{"ctype", "HORIZONTAL_MOVING_FIRE"}, {"intensity", ",,-1,garbage"}}),
                gap(330, "0,0", {{"ctype", "SIMPLE"}, {"distance", "1"}}),
                gap(330, "0,0 0,0", {{"ctype", "SIMPLE"}, {"distance", "-3"}}),
            };
        }
        if (group.name == "userInputObjects") {
            for (const char* text : {"#", "b", "-", "7", "#b3", "b150", "-2", "b-", "garbage", "99999999999", "#b0"}) {
                group.objects.push_back(at("block", 60, 60, 32, 32, {{"value", text}, {"text", text}}));
            }
            // Weights and balloons with signs.
            for (const char* text : {"+4", "-0", "--3", "-21", "+-5", "-99999999999", "#-2", " -7"}) {
                group.objects.push_back(at("weight", 90, 60, 32, 32, {{"value", text}, {"text", text}}));
            }
        }
    }
    return map;
}

// The puzzles' own properties: beam balances with weight lists of every
// short text, questions, answers and prompts, and moving triangles of odd
// totals and parts.
Map puzzlesLevel() {
    Map map = smallLevel({{"blockSize", ""}, {"disableText", "false"}});
    for (ObjectGroup& group : map.groups) {
        if (group.name != "connectors") continue;
        group.objects = {
            gap(10, "0,0 96,0",
                {{"ctype", "BEAM_BALANCE"}, {"left_weight", "3,2,-1,#4"}, {"right_weight", "5,b2,,-"},
                 {"test_weight", "1,2,3,-2,99999999999"}, {"question", "What is 3 + 2 = ?"}, {"answer", "5"},
                 {"prompt", "3,plus,2,,Pause"}}),
            gap(90, "0,0 96,30",
                {{"ctype", "BEAM_BALANCE"}, {"left_weight", "-2147483648,2147483647"},
                 {"right_weight", "1,1,1,1,1,1"}, {"answer", "x"}, {"question", ""}}),
            gap(170, "0,0 120,0", {{"ctype", "MOVING_TRIANGLE"}, {"distance", "15"}, {"left_distance", "8"}}),
            gap(250, "0,0 64,0", {{"ctype", "MOVING_TRIANGLE"}, {"distance", "0"}, {"left_distance", "0"}}),
            gap(330, "0,0 64,20", {{"ctype", "MOVING_TRIANGLE"}, {"distance", "-7"}, {"left_distance", "30"}}),
            gap(10, "0,0 64,0",
                {{"ctype", "MOVING_TRIANGLE"}, {"distance", "2147483647"}, {"left_distance", "-2147483648"}}),
        };
    }
    return map;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_level_map_corpus DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    int count = 0;
    bool ok = true;
    auto put = [&](const Map& map) {
        ok = writeTextFile(dir + "/seed-" + std::to_string(count++) + ".tmx", writeMap(map)) && ok;
    };
    for (Encoding encoding : allEncodings()) put(levelLikeMap(24, 8, 32, 2, 30, encoding));
    put(smallLevel({{"blockSize", "3,5"}, {"slicePower", "2"}, {"joinPower", "1"}}));
    put(smallLevel({{"scale", "0"}, {"blockSize", ",,"}, {"maxBlockSize", "-4"}}));
    put(smallLevel({{"scale", "-2.5"}, {"cellVsBlockScale", "nan"}, {"disableText", "true"}}));
    put(smallLevel({{"scale", "1e30"}, {"blockSize", "99999999999"}, {"maximumFactoryCapacity", "0"}}));
    put(gapsLevel());
    put(puzzlesLevel());
    Map flat = smallLevel({});
    flat.tileHeight = 0;
    put(flat);
    Map bare = smallLevel({});
    bare.groups.erase(bare.groups.begin() + 1); // "levelObjects"
    put(bare);
    // Catalogue maps: every bridge gap kind with power-ups and a big block; a
    // balance with balloons, frozen weights and the lock screen's question;
    // fires under a shield and a swaying group.
    std::vector<levelcatalog::Row> rows;
    std::string error;
    ok = levelcatalog::parseTable(
             "5-SHW-01 5 S BRIDGE gaps=S6;T20/13;S9 inputs=b4,b2|b105|b9 blocks=10 join=1 "
             "pickups=slicePower,joinPower lock=yes solve=4+2|f10/f10|9 par=4\n"
             "3-SHW-01 3 S BALANCING gaps=B left=#6,5,-2 right=4 test=6,5,-2,4,5 "
             "question=\"What is 6 + 5 - 2 = ?\" answer=9 prompt=BalanceTheBeam inputs=5,-1,3 lock=yes "
             "solve=+r5 par=5\n"
             "4-SHW-01 4 S FIRE_WATER gaps=F8;M6,9;A5+7 blocks=3 balloon=13 water=39 pickups=balloonPower "
             "solve=3|2,3|2,3 par=11\n",
             &rows, &error) &&
         ok;
    for (const levelcatalog::Row& row : rows) put(levelcatalog::buildMap(row));
    // A level's map with elements nested past the engine's limit.
    const std::string level = writeMap(smallLevel({}));
    const size_t end = level.rfind("</map>");
    for (const auto& depth : seeds::pastLimitDepths()) {
        const std::string deep =
            seeds::nested(depth.second, "<objectgroup name=\"g\">", "", "</objectgroup>");
        ok = writeTextFile(dir + "/seed-" + std::to_string(count++) + ".tmx",
                           level.substr(0, end) + deep + level.substr(end)) &&
             ok;
    }
    if (!ok) {
        std::fprintf(stderr, "make_level_map_corpus: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
