/*
 * Starts from a generated tile map, drops its object groups and adds four of its own: settings,
 * start and finish, fire lines, and collision. Everything is placed in pixels from one ground
 * height and the tile size. The fires take their columns from the constants in the header, so code
 * that reads those agrees with the map.
 */
#include "tools/tilemap/FireWaterSandbox.h"

#include <string>

namespace tilemapwriter {

Map fireWaterSandbox() {
    const int width = 60;
    const int height = 12;
    const int tile = 64;
    Map map = levelLikeMap(width, height, tile, 2, 0, Encoding::Base64Zlib, "fire-water-tiles.png");
    // (12 - 3) * 64 = 576; an object two tiles high placed at 576 - 128 = 448 has its bottom edge
    // on the ground.
    const int ground = (height - 3) * tile; // the ground's top, from the map's top
    map.groups.clear();

    ObjectGroup settings;
    settings.name = "mapProperties";
    settings.properties = {{"blockSize", "3"}, {"balloonPower", "12"}, {"maximumFactoryCapacity", "40"},
                           {"minimumSteps", "8"}, {"onboarding", "first-fire"}};
    map.groups.push_back(settings);

    ObjectGroup level;
    level.name = "levelObjects";
    level.objects.push_back(placedObject("startPosition", "", tile * 2, ground - tile * 2, tile, tile * 2));
    level.objects.push_back(placedObject("finishPosition", "", tile * 56, ground - tile * 2, tile, tile * 2));
    map.groups.push_back(level);

    ObjectGroup connectors;
    connectors.name = "connectors";
    auto gap = [&](const SandboxGap& where, const char* type, const char* intensity) {
        Object line = placedObject("", "", tile * where.from, ground, 0, 0,
                                   {{"ctype", type}, {"intensity", intensity}});
        // Points are relative to the object's own position: the first fire starts at x = 8 * 64 =
        // 512 and "0,0 128,0" ends it at 640.
        line.polyline = "0,0 " + std::to_string(tile * where.width) + ",0";
        connectors.objects.push_back(line);
    };
    gap(kSandboxFire, "FIRE", "6");
    gap(kSandboxMultipleFire, "MULTIPLE_FIRE", "3,5");
    gap(kSandboxMovingFire, "HORIZONTAL_ADDITION_MOVING_FIRE", "2+3");
    // Appending copies the group, so this has to follow the gap calls that fill it.
    map.groups.push_back(connectors);

    // The ground runs on under the fires: a fire blocks the way until it is
    // out, and then the logs carry the player.
    ObjectGroup collision;
    collision.name = "collision";
    // A single rectangle 60 * 64 = 3840 wide, from 576 down to the map's bottom at 768.
    collision.objects.push_back(placedObject("ground", "", 0, ground, tile * width, tile * 3));
    map.groups.push_back(collision);
    return map;
}

} // namespace tilemapwriter
