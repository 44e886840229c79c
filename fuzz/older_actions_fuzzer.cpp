// Reads arbitrary bytes as an action-list document of the older editor
// export (JSON text, or the binary tree when the first byte is 'B'), loads
// it through the action manager onto a small widget tree and puts the
// widgets into the state of a few times. Bad documents must load nothing,
// never crash or read outside the bytes.

#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    engine::ui::Layout* root = engine::ui::Layout::create();
    for (int tag = 1; tag <= 3; ++tag) {
        engine::ui::Text* text = engine::ui::Text::create();
        text->setActionTag(tag);
        root->addChild(text);
    }
    root->setActionTag(0);
    editor::ActionManagerEx* manager = editor::ActionManagerEx::getInstance();
    const bool binary = data[0] == 'B';
    const bool loaded = binary ? manager->loadBinaryActionList("fuzz.json", data + 1, size - 1, root)
                               : manager->loadJsonActionList(
                                     "fuzz.json", std::string(reinterpret_cast<const char*>(data + 1), size - 1), root);
    if (loaded) {
        if (const auto* list = manager->getActionList("fuzz.json")) {
            for (editor::ActionObject* action : *list) {
                for (editor::ActionNode* node : action->getActionNodes()) {
                    for (float time : {0.0f, 0.05f, 0.5f, 1.0f, action->getTotalTime()}) {
                        node->applyTime(time);
                    }
                }
                action->play();
                action->stop();
            }
        }
    }
    manager->releaseActions();
    fuzzsupport::drawAndRelease(root);
    return 0;
}
