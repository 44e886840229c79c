#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A node that draws cells of a grid-cut texture.
class AtlasNode : public Node {
public:
    ~AtlasNode() override;

    // Cells in pixels, whatever the content scale factor.
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor);
    bool isIgnoreContentScaleFactor() const { return _ignoreContentScaleFactor; }

protected:
    AtlasNode();

    bool _ignoreContentScaleFactor = false;
};

} // namespace engine
