// Lays out arbitrary UTF-8 in a bitmap-font label and draws it off-screen.
// The first bytes choose the box (width and height), the alignments (any
// number, including ones that name no alignment), the overflow, wrapping and
// breaking without spaces; the rest is the text. Letters are asked for across
// the whole text, past its end and before its start.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/Renderer.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/Label.h"
#include "fuzz/TextFuzzSupport.h"
#include "tests/support/FixedBitmapFont.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string s_font;
bool s_gl = false;
volatile float sink;

constexpr size_t kHeader = 7;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = fuzzsupport::makeFolder("label-layout-fuzzer");
    if (!folder.empty()) {
        s_font = testsupport::writeFixedFont(folder);
    }
    s_gl = fuzzsupport::startGL();
    if (s_gl) {
        // The texture limits, without which no page image is taken.
        engine::Configuration::getInstance()->gatherGPUInfo();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!s_gl || s_font.empty() || size < kHeader || size > 4096) {
        return 0;
    }
    using engine::Label;
    Label* label = Label::createWithBMFont(s_font, "");
    if (!label) {
        return 0;
    }
    label->setDimensions(static_cast<float>(data[0]), static_cast<float>(data[1]));
    label->setAlignment(static_cast<engine::TextHAlignment>(data[2] % 5),
                        static_cast<engine::TextVAlignment>(data[3] % 4));
    label->setOverflow(static_cast<Label::Overflow>(data[4] % 4));
    label->enableWrap((data[5] & 1) != 0);
    label->setLineBreakWithoutSpace((data[5] & 2) != 0);
    if (data[5] & 4) {
        label->setBMFontSize(static_cast<float>(data[6] % 40));
    }
    label->setString(std::string(reinterpret_cast<const char*>(data + kHeader), size - kHeader));

    float sum = label->getContentSize().width + label->getContentSize().height;
    const int length = label->getStringLength();
    for (int i = -1; i <= length; ++i) {
        if (engine::Sprite* letter = label->getLetter(i)) {
            sum += letter->getPositionX();
        }
    }
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    label->visit(renderer, engine::Mat4::IDENTITY, 0);
    renderer->render();
    sink = sum;
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
