// The fonts page: the glyph atlases of the text system shown as they are.
// Four pages of TrueType atlases (plain, outlined, distance field, Chinese),
// each drawn with the label shader its glyphs need, the page of our bitmap
// font, and a counter drawn by a LabelAtlas from the statistics glyphs. The
// director's statistics are on while the page runs.

#include "app/DemoPages.h"

#include "engine/director/Director.h"
#include "engine/director/DirectorStatsImage.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/shaders/BuiltinShaders.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/TTFConfig.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace demo {

namespace {

using namespace engine;

const char kLatin[] = "The quick brown fox jumps over the lazy dog. 0123456789 ?!&@";
// Written as byte escapes, so the encoding of the source file cannot alter the UTF-8 that init
// converts.
const char kChinese[] = "\xe6\x95\xb0\xe5\xad\xa6\xe6\xb8\xb8\xe6\x88\x8f\xe6\xac\xa2\xe8\xbf\x8e\xe4\xbd\xa0"
                        "\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b\xe4\xba\x94\xe5\x85\xad";
// The counter's image comes from memory and has no path, so it is cached under this made-up key.
const char kCounterKey[] = "/demo_fonts_counter_glyphs";

// How a page is shown: its glyph coverage in white, an outlined page's
// outline in gold around the glyphs, a distance-field page's distances as grey.
const char kCoverageFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = v_fragmentColor * vec4(1.0, 1.0, 1.0, texture2D(ENG_Texture0, v_texCoord).a);
}
)";
// Alpha holds the glyph and red the outlined shape. Alpha 0 with red 1 gives solid gold, alpha 1
// gives white, and both 0 leave the pixel clear.
const char kOutlineFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    vec4 t = texture2D(ENG_Texture0, v_texCoord);
    gl_FragColor = v_fragmentColor * vec4(mix(vec3(1.0, 0.8, 0.2), vec3(1.0), t.a), max(t.a, t.r));
}
)";
// Alpha is fixed at 1, so the whole page is drawn opaque and low distances show as black rather
// than vanish.
const char kDistanceFrag[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main() {
    float d = texture2D(ENG_Texture0, v_texCoord).a;
    gl_FragColor = v_fragmentColor * vec4(d, d, d, 1.0);
}
)";

// The fragment has to read the varyings that this vertex shader writes. Returns null if the
// program cannot be made, and the sprite then keeps its default shader.
GLProgramState* pageProgram(const char* fragment) {
    GLProgram* program = GLProgram::createWithByteArrays(shaders::positionTextureColorNoMVPVert, fragment);
    return program ? GLProgramState::create(program) : nullptr;
}

// Builds all its sprites once in init; afterwards only the counter changes, once per frame. It
// borrows two things that outlive it, the cached font atlases and the director's statistics
// switch, and gives back the first in the destructor and the second in onExit.
class FontsScene : public Scene {
public:
    static FontsScene* create(const PageContext& context) {
        auto* scene = new (std::nothrow) FontsScene();
        if (scene && scene->init(context)) {
            scene->autorelease();
            return scene;
        }
        delete scene;
        return nullptr;
    }

    ~FontsScene() override {
        // Matches the one retain made for each entry in init. It goes through the cache, which
        // also keeps track of these atlases. After a failed init the list holds just what was
        // retained, so deleting a half-built scene works too.
        for (FontAtlas* atlas : _atlases) {
            FontAtlasCache::releaseFontAtlas(atlas);
        }
    }

    void onEnter() override {
        Scene::onEnter();
        // Read before the switch is turned on, so that onExit can restore what the user had.
        _statsWereShown = Director::getInstance()->isDisplayStats();
        Director::getInstance()->setDisplayStats(true);
        scheduleUpdate();
    }

    void onExit() override {
        Director::getInstance()->setDisplayStats(_statsWereShown);
        Scene::onExit();
    }

    void update(float) override {
        if (_counter) {
            // Counts first, so the first frame shows 00001. Five digits is a minimum width: after
            // 99999 the text grows to six.
            _counter->setString(StringUtils::format("%05u", ++_frames));
        }
    }

private:
    using Scene::init;
    // Fails only when the base scene does. A font or image that cannot be loaded leaves its place
    // empty and the rest of the page still appears.
    bool init(const PageContext& context) {
        if (!Scene::init()) {
            return false;
        }
        const Size size = Director::getInstance()->getVisibleSize();
        const Vec2 origin = Director::getInstance()->getVisibleOrigin();
        auto* background = LayerColor::create(Color4B(40, 44, 60, 255));
        addChild(background, -1);

        // The bundle's fonts lie beside the demo's assets in the build tree.
        const std::string bundle = context.assetDir + "/../game";
        const std::string lato = bundle + "/Lato-Regular.ttf";
        const std::string chinese = bundle + "/YuppySC-Regular.otf";
        struct Shown {
            std::string font;
            const char* text;
            int outline;
            bool distanceField;
            const char* fragment;
        };
        // Outline width, distance field flag and shader belong together in each row, because they
        // decide what the atlas's channels contain and how they must be read.
        const Shown shown[] = {
            {lato, kLatin, 0, false, kCoverageFrag},
            {lato, kLatin, 2, false, kOutlineFrag},
            {lato, kLatin, 0, true, kDistanceFrag},
            {chinese, kChinese, 0, false, kCoverageFrag},
        };
        // Five pages in a row across the top two thirds of the screen.
        const float cell = size.width / 5.0f;
        // Fits a 512-unit square into 95% of a cell's width and 60% of the height, whichever is
        // tighter. On a 960 x 640 screen the cell is 192 wide, giving 0.356 against 0.75, so the
        // width decides.
        const float scale = std::min(cell * 0.95f / 512.0f, size.height * 0.6f / 512.0f);
        const float top = origin.y + size.height * 0.95f;
        float x = origin.x + cell / 2;
        for (const Shown& s : shown) {
            TTFConfig config(s.font, 32.0f, GlyphCollectionDynamic, nullptr, s.distanceField, s.outline);
            FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config, s.font);
            std::u32string text;
            if (atlas && StringUtils::UTF8ToUTF32(s.text, text)) {
                atlas->retain();
                _atlases.push_back(atlas);
                // The glyph collection is dynamic, so the atlas has to be asked for these letters
                // before its texture has them to show. Only texture 0 is displayed; letters that
                // overflow onto a further one would not be seen.
                atlas->prepareLetterDefinitions(text);
                Sprite* page = Sprite::createWithTexture(atlas->getTexture(0));
                if (page) {
                    if (GLProgramState* state = pageProgram(s.fragment)) {
                        page->setGLProgramState(state);
                    }
                    // Anchored at the top centre, so pages of different heights still line up
                    // along their upper edge.
                    page->setAnchorPoint(Vec2(0.5f, 1.0f));
                    page->setScale(scale);
                    page->setPosition(Vec2(x, top));
                    addChild(page);
                }
            }
            // Advances even when a font failed, so each page keeps its own column. At a width of
            // 960 and no offset the centres are 96, 288, 480 and 672, which leaves 864 for the
            // bitmap font.
            x += cell;
        }

        FontAtlas* bitmapFont = FontAtlasCache::getFontAtlasFNT(context.assetDir + "/demo-font.fnt");
        if (bitmapFont) {
            bitmapFont->retain();
            _atlases.push_back(bitmapFont);
            if (Sprite* page = Sprite::createWithTexture(bitmapFont->getTexture(0))) {
                page->setAnchorPoint(Vec2(0.5f, 1.0f));
                page->setScale(scale);
                page->setPosition(Vec2(x, top));
                addChild(page);
            }
        }

        TextureCache* textures = Director::getInstance()->getTextureCache();
        // The image is decoded only if an earlier visit to the page has not already left the
        // texture in the cache.
        Texture2D* glyphs = textures->getTextureForKey(kCounterKey);
        if (!glyphs) {
            auto* image = new (std::nothrow) Image();
            if (image && image->initWithImageData(kDirectorStatsPng, static_cast<ssize_t>(kDirectorStatsPngSize))) {
                glyphs = textures->addImage(image, kCounterKey);
            }
            if (image) {
                // Drops the reference from new, whether or not decoding worked; the counter needs
                // only the texture.
                image->release();
            }
        }
        _counter = LabelAtlas::create();
        // Glyph cells are 12 x 32 and start at '.', and a character's cell is its distance from
        // that one. '0' comes two after '.', so it is the third cell, 24 pixels in.
        if (glyphs && _counter && _counter->initWithString("00000", glyphs, 12, 32, '.')) {
            // Sized by the screen's height: at 720 the scale is 3, making the digits 96 high.
            _counter->setScale(size.height / 240.0f);
            _counter->setAnchorPoint(Vec2(0.5f, 0.5f));
            _counter->setPosition(Vec2(origin.x + size.width / 2, origin.y + size.height * 0.2f));
            addChild(_counter);
        } else {
            // A label that was not added has no owner here, and update tests this pointer before
            // using it.
            _counter = nullptr;
        }
        return true;
    }

    // One retained reference per entry. An atlas served twice by the cache would be listed twice
    // and released twice.
    std::vector<FontAtlas*> _atlases;
    // Owned by the scene as a child; null when there is no counter to update.
    LabelAtlas* _counter = nullptr;
    unsigned int _frames = 0;
    bool _statsWereShown = false;
};

} // namespace

engine::Scene* createFontsPage(const PageContext& context) {
    return FontsScene::create(context);
}

} // namespace demo
