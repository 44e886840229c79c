#pragma once

// The readers of the editor's tab control, for project files and scene files
// only (the older export has no tab control): the control as a whole, one
// tab's header, and one tab (its header and the panel that holds its
// content). Only the control's reader is known to the object factory; the
// other two are reached through it. Outside the editor namespace, as the
// editor's files name them.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

class TabControlReader : public engine::Ref, public editor::NodeReaderProtocol {
public:
    static TabControlReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    // The tab-control fields only; a tab without a header or a panel gets an
    // empty one.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

class TabHeaderReader : public engine::Ref, public editor::NodeReaderProtocol {
public:
    static TabHeaderReader* getInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
};

class TabItemReader : public engine::Ref, public editor::NodeReaderProtocol {
public:
    static TabItemReader* getInstance();

    // One tab element: its "Header" and its "Container" panel, into which
    // the element's own "Children" go. The serializer's current builder must
    // be builder.
    uint32_t createTabItemOptionsWithXml(const tinyxml2::XMLElement* element,
                                         flatbuffers::FlatBufferBuilder* builder);

    // Empty: tabs are built through the control.
    uint32_t createOptionsWithXml(const tinyxml2::XMLElement*, flatbuffers::FlatBufferBuilder*) override {
        return 0;
    }
    void setPropsWithFlatBuffers(engine::Node*, const flatbuffers::Table*) override {}
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table*) override { return nullptr; }
};
