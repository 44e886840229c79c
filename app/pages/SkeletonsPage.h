#pragma once

namespace engine {
class Scene;
}

namespace demo {

struct PageContext;

// A walker of our own walking in place, its striped shirt seen through a
// lens, a band across its chest that moves up and down it, and beside it a
// copy without the lens drawn with a two-colour tint whose dark colour comes
// and goes. Null when the skeleton's files cannot be read.
engine::Scene* createSkeletonsPage(const PageContext& context);

} // namespace demo
