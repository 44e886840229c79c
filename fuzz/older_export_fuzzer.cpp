// Reads arbitrary bytes as a document of the editor's older UI export (JSON
// text when it starts with "{", the binary tree otherwise) into a widget
// tree and an action list, with a director on an off-screen context, and
// draws what comes out. Damaged documents must give null or a widget tree.

#include "engine/editor/WidgetPropertiesReader.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/ui/Widget.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    engine::ui::Widget* root =
        editor::WidgetPropertiesReader0300::widgetFromBytes(reinterpret_cast<const char*>(data), size, "fuzz/ui.json");
    fuzzsupport::drawAndRelease(root);
    editor::ActionManagerEx::getInstance()->releaseActions();
    return 0;
}
