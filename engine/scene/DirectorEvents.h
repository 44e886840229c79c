#pragma once

// Split out of the director's header: the names of the events the director
// dispatches, for the scene graph's row below it (the scene listens for
// projection changes). Depends on nothing; Director::EVENT_* are the same
// names.

namespace engine {

constexpr char kDirectorEventBeforeSetNextScene[] = "director_before_set_next_scene";
constexpr char kDirectorEventAfterSetNextScene[] = "director_after_set_next_scene";
constexpr char kDirectorEventProjectionChanged[] = "director_projection_changed";
constexpr char kDirectorEventBeforeUpdate[] = "director_before_update";
constexpr char kDirectorEventAfterUpdate[] = "director_after_update";
constexpr char kDirectorEventBeforeDraw[] = "director_before_draw";
constexpr char kDirectorEventAfterVisit[] = "director_after_visit";
constexpr char kDirectorEventAfterDraw[] = "director_after_draw";
constexpr char kDirectorEventReset[] = "director_reset";

} // namespace engine
