#pragma once

// Depends on: the level base (its view, map and board), the fires (their
// bats, and how far a swaying group carries them), the nozzle (where the
// ball it holds can hang) and what a fire level draws over itself (the
// launch button, the pump, the water gauge, the controls layer's pause
// button and counts). Split out of the level kinds: it is the fire level's
// view alone.
//
// Where a fire level's view rests while the player stands before a fire.
// The launch button stands in the window's lower right corner, the pump and
// the gauge along its left side, the counts along its top: where the view
// that shows the gap would leave a fire's number under one of them (a
// swaying row's lower bat swings under the launch button, the ball at the
// nozzle rises under a count), it rests instead where no number the child
// reads there lies under a control, wherever the fires sway and the nozzle
// turns: the fire ahead's bats and the ball whole in the window, every
// other lit fire's bats whole in it or wholly out of it.

class BaseLevel;

namespace firewaterview {

// The level's x nearest `shown` (the resting view that shows the gap ahead)
// at which the numbers lie so, within the map's ends; `shown` when no such
// view shows the fire ahead's numbers clear.
float clearOfTheControls(BaseLevel* level, float shown);

} // namespace firewaterview
