#pragma once

// The skeleton and atlas the skeleton tests are built on, as text. Also the
// seeds of the skeleton fuzzers, so it includes nothing but the standard
// library.
//
// Two bones: "root" at the origin and "arm" at (10, 0) turned 90 degrees.
// Three slots, back to front: "body" on root shows a 20 x 10 region; "window"
// on root shows a clipping square from (-5, -5) to (5, 5) that ends at
// "cloth"; "cloth" on arm shows an 8 x 8 mesh of two triangles and has a
// dark colour. A second skin "red" has a red body. The event "step" carries
// 7. Animation "wave" (1 s) turns the arm from 90 to 0 degrees, reddens the
// cloth and fires "step" at 0.5 s (7) and 0.75 s (3). Animation "swap" (1 s)
// holds the arm at 135 degrees, slides the body 10 to the right and empties
// the cloth slot from 0.5 s.
//
// The atlas has one 64 x 32 page "fixture.png" (nearest filtering) with the
// regions "body" (0, 0, 20 x 10) and "cloth" (32, 0, 16 x 16).

#include <string>
#include <utility>
#include <vector>

namespace skeletontest {

inline const char* fixtureJson() {
    return R"({
  "version": 1,
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "y": 0, "rotation": 90, "length": 20}
  ],
  "slots": [
    {"name": "body", "bone": "root", "attachment": "body"},
    {"name": "window", "bone": "root", "attachment": "window"},
    {"name": "cloth", "bone": "arm", "attachment": "cloth", "dark": [0.2, 0.4, 0.6]}
  ],
  "skins": {
    "default": {
      "body": {"body": {"type": "region", "path": "body", "width": 20, "height": 10}},
      "window": {"window": {"type": "clipping", "vertices": [-5, -5, 5, -5, 5, 5, -5, 5], "end": "cloth"}},
      "cloth": {"cloth": {"type": "mesh", "path": "cloth",
                          "vertices": [0, 0, 8, 0, 8, 8, 0, 8],
                          "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                          "triangles": [0, 1, 2, 2, 3, 0]}}
    },
    "red": {
      "body": {"body": {"width": 20, "height": 10, "color": [1, 0, 0, 1]}}
    }
  },
  "events": {"step": 7},
  "animations": {
    "wave": {
      "bones": {"arm": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": -90}]}},
      "slots": {"cloth": {"color": [{"time": 0, "value": [1, 1, 1, 1]}, {"time": 1, "value": [1, 0, 0, 1]}]}},
      "events": [{"time": 0.5, "event": "step"}, {"time": 0.75, "event": "step", "int": 3}]
    },
    "swap": {
      "bones": {
        "arm": {"rotate": [{"time": 0, "value": 45}]},
        "root": {"translate": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [10, 0]}]}
      },
      "slots": {"cloth": {"attachment": [{"time": 0, "value": "cloth"}, {"time": 0.5, "value": null}]}}
    }
  }
}
)";
}

inline const char* fixtureAtlas() {
    return R"(skeleton-atlas 1
# the fixture's one page
page fixture.png
  size 64 32
  filter 1 1
  wrap 1 1
region body
  at 0 0
  size 20 10
region cloth
  at 32 0
  size 16 16
)";
}

// Returns `text` with its first `from` replaced by `to` (unchanged when absent).
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Named variants of the fixture, the seeds of the skeleton fuzzers.
inline std::vector<std::pair<std::string, std::string>> skeletonSeeds() {
    const std::string json = fixtureJson();
    return {
        {"fixture.json", json},
        {"mirrored.json", replaced(json, "\"length\": 20", "\"length\": 20, \"scaleX\": -1")},
        {"additive.json", replaced(json, "\"attachment\": \"body\"}", "\"attachment\": \"body\", \"blend\": \"additive\"}")},
        {"clip-to-the-end.json", replaced(json, ", \"end\": \"cloth\"", "")},
    };
}

inline std::vector<std::pair<std::string, std::string>> atlasSeeds() {
    const std::string atlas = fixtureAtlas();
    return {
        {"fixture.atlas", atlas},
        {"turned.atlas", replaced(atlas, "  size 20 10\n", "  size 20 10\n  rotated\n  original 22 12\n  offset 1 1\n")},
    };
}

} // namespace skeletontest
