#pragma once

// The timeline page's keys, for the page and its tests: 0 plays the whole
// timeline, 1 and 2 its two clips, p pauses and resumes, + and - change the
// speed, r shows or hides the skeleton's racks; other keys change nothing.

namespace editor {
namespace timeline {
class ActionTimeline;
class SkeletonNode;
} // namespace timeline
} // namespace editor

namespace demo {

void timelinePageKey(editor::timeline::ActionTimeline* action, editor::timeline::SkeletonNode* skeleton, char key);

} // namespace demo
