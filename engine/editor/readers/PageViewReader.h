#pragma once

// The reader of page views: read exactly as a panel (the layout reader's
// passes); only the node it makes differs. Pages arrive as the loaders
// attach the children.

#include "engine/editor/readers/LayoutReader.h"

namespace editor {

class PageViewReader : public LayoutReader {
public:
    static PageViewReader* getInstance();
    static engine::Ref* createInstance();

    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

} // namespace editor
