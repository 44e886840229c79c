// Feeds arbitrary bytes to the bitmap-font reader: the bytes become a
// descriptor file (text or binary), which is parsed into a configuration;
// every glyph and kerning pair is read back, the kerning of the defined
// characters is asked, and the font's atlas is built. A small page image
// lies beside the descriptor, so descriptors naming "page.png" reach the atlas.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFNT.h"
#include "fuzz/TextFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

volatile float sink;
std::string s_folder;
bool s_gl = false;

// The font class's constructor is for its own factory; the fuzzer builds
// one straight on a configuration it parsed itself, without the cache.
class FuzzedFont : public engine::FontFNT {
public:
    explicit FuzzedFont(engine::BMFontConfiguration* configuration) : FontFNT(configuration, engine::Vec2::ZERO) {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_folder = fuzzsupport::makeFolder("fnt-fuzzer");
    if (!s_folder.empty()) {
        const std::vector<uint8_t> pixels(64 * 64 * 4, 255);
        engine::writePNG(s_folder + "page.png", pixels.data(), pixels.size(), 64, 64);
    }
    s_gl = fuzzsupport::startGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || s_folder.empty()) {
        return 0;
    }
    const std::string path = s_folder + "input.fnt";
    if (!fuzzsupport::writeInput(path, data, size)) {
        return 0;
    }

    engine::BMFontConfiguration* configuration = engine::BMFontConfiguration::create(path);
    if (configuration) {
        float sum = static_cast<float>(configuration->_commonHeight + configuration->_fontSize);
        std::u32string text;
        for (unsigned int id : *configuration->getCharacterSet()) {
            const engine::BMFontDef& def = configuration->_fontDefDictionary.at(id);
            sum += def.rect.size.width + def.xAdvance;
            if (text.size() < 256) {
                text += static_cast<char32_t>(id);
            }
        }
        for (const auto& pair : configuration->_kerningDictionary) {
            sum += static_cast<float>(pair.second);
        }
        auto* font = new FuzzedFont(configuration);
        int count = 0;
        std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF32(text, count));
        for (int i = 0; kerning && i < count; ++i) {
            sum += static_cast<float>(kerning[i]);
        }
        if (s_gl) {
            if (engine::FontAtlas* atlas = font->createFontAtlas()) {
                engine::LetterDefinition def;
                for (char32_t c : text) {
                    if (atlas->getLetterDefinitionForChar(c, def)) {
                        sum += def.U + def.V;
                    }
                }
                atlas->release();
            }
        }
        font->release();
        sink = sum;
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
