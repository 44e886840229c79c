/*
 * Converts the shared node options both ways: from project XML into an options table, and from
 * such a table onto a live node. The XML half is left to buildCommonOptions; the other half passes
 * the table through verifiedOptions first and touches the node only when that succeeds. Creation
 * runs a plain new node through the same property step.
 */
#include "engine/editor/readers/NodeReader.h"

#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/scene/Node.h"

#include <new>

namespace editor {

namespace {
// Constructed during static initialisation with only the function's address; the reader itself is
// made on the first call.
const engine::ObjectFactory::TypeInfo registration("NodeReader", &NodeReader::createInstance);
}

NodeReader* NodeReader::getInstance() {
    return readerInstance<NodeReader>();
}

engine::Ref* NodeReader::createInstance() {
    return getInstance();
}

uint32_t NodeReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                          flatbuffers::FlatBufferBuilder* builder) {
    return buildCommonOptions(element, builder, false).o;
}

void NodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::NodeOptions>(table, "NodeReader");
    if (!node || !options) {
        return;
    }
    node->setName(text(options->name()));
    if (const auto* position = options->position()) {
        node->setPosition(engine::Vec2(position->x(), position->y()));
    }
    if (const auto* scale = options->scale()) {
        // Each axis is tested alone: a stored (1, 2) calls only setScaleY(2). A skipped value is
        // not reset, so a node that was already scaled keeps its scale.
        if (scale->x() != 1.0f) {
            node->setScaleX(scale->x());
        }
        if (scale->y() != 1.0f) {
            node->setScaleY(scale->y());
        }
    }
    if (const auto* skew = options->rotationSkew()) {
        if (skew->x() != 0.0f) {
            node->setRotationSkewX(skew->x());
        }
        if (skew->y() != 0.0f) {
            node->setRotationSkewY(skew->y());
        }
    }
    if (const auto* anchor = options->anchorPoint()) {
        if (anchor->x() != 0.5f || anchor->y() != 0.5f) {
            node->setAnchorPoint(engine::Vec2(anchor->x(), anchor->y()));
        }
    }
    if (options->zOrder() != 0) {
        node->setLocalZOrder(options->zOrder());
    }
    if (!options->visible()) {
        node->setVisible(false);
    }
    if (const auto* size = options->size()) {
        node->setContentSize(engine::Size(size->width(), size->height()));
    }
    if (options->alpha() != 255) {
        node->setOpacity(options->alpha());
    }
    if (const auto* color = options->color()) {
        node->setColor(engine::Color3B(color->r(), color->g(), color->b()));
    }
    node->setTag(options->tag());
    replaceExtensionData(node, text(options->customProperty()), options->actionTag());
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    applyLayoutComponent(node, options->layoutComponent());
}

engine::Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::Node* node = engine::Node::create();
    if (node) {
        // A null or refused table leaves the node as it was created, and that node is still
        // returned.
        setPropsWithFlatBuffers(node, options);
    }
    return node;
}

} // namespace editor
