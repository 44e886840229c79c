#pragma once

// The armature page's keys, for the page and its tests: w wave, i idle,
// a walk, + faster, - slower; other keys change nothing.

namespace editor {
class Armature;
}

namespace demo {

void armaturePageKey(editor::Armature* armature, char key);

} // namespace demo
