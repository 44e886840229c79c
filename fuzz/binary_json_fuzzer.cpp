// Reads arbitrary bytes as a binary JSON tree; when the loader accepts them,
// every node's type, name, value and children are read, as the widget
// readers would. Nothing may be read outside the decoded block.

#include "engine/editor/BinaryJsonLoader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
volatile size_t sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    editor::BinaryJsonLoader loader;
    if (!loader.parseBinary(reinterpret_cast<const char*>(data), size)) {
        return 0;
    }
    std::vector<const editor::BinaryJsonNode*> pending{loader.getRootNode()};
    size_t total = 0;
    while (!pending.empty()) {
        const editor::BinaryJsonNode* node = pending.back();
        pending.pop_back();
        int type = node->getType(&loader);
        total += std::strlen(node->getName(&loader)) + std::strlen(node->getValue(&loader)) + size_t(type + 1);
        if (const editor::BinaryJsonNode* children = node->getChildren(&loader)) {
            for (int i = 0; i < node->getChildCount(); ++i) {
                pending.push_back(children + i);
            }
        }
    }
    sink = total;
    return 0;
}
