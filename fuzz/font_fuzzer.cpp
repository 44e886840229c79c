// Feeds arbitrary bytes to the TrueType font: the bytes become a font file,
// opened plain, outlined and with distance fields; each font's atlas renders
// and packs a set of glyphs (Latin, accented, Chinese, a space, an unmapped
// code) onto its pages, and the kerning of that text is asked.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"
#include "fuzz/TextFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

volatile int sink;
std::string s_path;
bool s_gl = false;

const std::u32string kText = U"AVWa g\u00e9\u554a\u963f\U0001F600\x01Hx";

void exercise(float size, float outline, bool distanceField) {
    engine::FontFreeType* font =
        engine::FontFreeType::create(s_path, size, engine::GlyphCollectionDynamic, nullptr, distanceField, outline);
    if (!font) {
        return;
    }
    int count = 0;
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF32(kText, count));
    int sum = font->getFontMaxHeight() + font->getFontAscender();
    for (int i = 0; kerning && i < count; ++i) {
        sum += kerning[i];
    }
    // The atlas's first reference is the caller's.
    if (engine::FontAtlas* atlas = font->createFontAtlas()) {
        atlas->prepareLetterDefinitions(kText);
        engine::LetterDefinition def;
        for (char32_t c : kText) {
            if (atlas->getLetterDefinitionForChar(c, def)) {
                sum += def.xAdvance + def.textureID;
            }
        }
        atlas->release();
    }
    sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = fuzzsupport::makeFolder("font-fuzzer");
    if (!folder.empty()) {
        s_path = folder + "input.ttf";
    }
    s_gl = fuzzsupport::startGL();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || s_path.empty() || !s_gl || !fuzzsupport::writeInput(s_path, data, size)) {
        return 0;
    }

    exercise(24.0f, 0.0f, false);
    exercise(24.0f, 2.0f, false);
    exercise(16.0f, 0.0f, true);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
