#pragma once

namespace engine {
class Scene;
}

namespace demo {

struct PageContext;

// A walker of our own walking in place, its striped shirt seen through a
// lens that moves up and down its chest, and beside it a copy drawn with a
// two-colour tint whose dark colour comes and goes. Null when the
// skeleton's files cannot be read.
engine::Scene* createSkeletonsPage(const PageContext& context);

} // namespace demo
