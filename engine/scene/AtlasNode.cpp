#include "engine/scene/AtlasNode.h"

namespace engine {

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() = default;

void AtlasNode::setIgnoreContentScaleFactor(bool ignoreContentScaleFactor) {
    _ignoreContentScaleFactor = ignoreContentScaleFactor;
}

} // namespace engine
