/*
 * Puts image views on a drawn scene and checks the size they take from their picture, the pixels
 * they cover and the frame a clone shows. Pictures are either written to disk by the fixture and
 * loaded by path, or found by frame name once a plist is in the frame cache. The last test stands
 * apart from the fixture: it only reads a map that a global test environment filled before the
 * first test ran.
 */
#include "UiTestSupport.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace engine {
namespace uitest {
namespace {

using ui::ImageView;

class ImageViewTest : public UiViewFixture {
protected:
    PictureWriter pictures;
};

TEST_F(ImageViewTest, ThePictureStretchesToTheViewAndAnEmptyNameKeepsIt) {
    const std::string path = pictures.solid("image.png", 40, 20, Color4B(60, 200, 90, 255));
    ImageView* image = ImageView::create(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), Size(40, 20));
    image->loadTexture("");
    EXPECT_EQ(image->getTextureFile(), path);
    EXPECT_EQ(image->getContentSize(), Size(40, 20));

    // With ignore size on, the view would go by the picture's own 40 x 20, so it has to be off
    // before the size is set.
    image->setIgnoreSize(false);
    image->setContentSize(Size(120, 60));
    image->setPosition(Vec2(240, 160));
    scene->addChild(image);
    runFrames(1);
    // The 120 x 60 view centred on (240, 160) reaches from x 180 to 300 and y 130 to 190. The
    // first probe lies five units inside its left edge and the second five units outside.
    // Unstretched, the picture would start at x 220 and the first probe would be black.
    EXPECT_TRUE(sameColour(pixelAt(Vec2(185, 135)), Color4B(60, 200, 90, 255)));
    EXPECT_TRUE(sameColour(pixelAt(Vec2(175, 135)), Color4B(0, 0, 0, 255)));
}

TEST_F(ImageViewTest, SizeRulesFollowIgnoreSizeAndNineSlice) {
    const std::string small = pictures.solid("small.png", 40, 20, Color4B(255, 0, 0, 255));
    const std::string large = pictures.solid("large.png", 80, 30, Color4B(0, 0, 255, 255));
    ImageView* ignoring = ImageView::create(small);
    ignoring->loadTexture(large);
    EXPECT_EQ(ignoring->getContentSize(), Size(80, 30)) << "ignore size: every picture's size";

    ImageView* custom = ImageView::create();
    custom->setIgnoreSize(false);
    custom->loadTexture(small);
    EXPECT_EQ(custom->getContentSize(), Size(40, 20)) << "the first picture gives the custom size";
    custom->loadTexture(large);
    EXPECT_EQ(custom->getContentSize(), Size(40, 20)) << "later pictures keep it";

    ImageView* sliced = ImageView::create(small);
    // The insets are held to the 40 x 20 picture, each axis by itself. A width of 100 does not
    // fit, so x becomes 40 / 2 = 20 with width 1, while a height of 10 fits and stays.
    sliced->setCapInsets(Rect(5, 5, 100, 10));
    EXPECT_EQ(sliced->getCapInsets(), Rect(20, 5, 1, 10));
    sliced->setScale9Enabled(true);
    EXPECT_FALSE(sliced->isIgnoreSize());
    EXPECT_EQ(sliced->getImageRenderer()->getRenderingType(), ui::Scale9Sprite::RenderingType::SLICE);
    EXPECT_FLOAT_EQ(sliced->getImageRenderer()->getInsetLeft(), 20) << "the stored insets reach the sprite";
    // Nine-slice keeps ignore size off: the request has no effect while it is on, and ignore size
    // reads true again once it is off.
    sliced->setIgnoreSize(true);
    EXPECT_FALSE(sliced->isIgnoreSize());
    sliced->setScale9Enabled(false);
    EXPECT_TRUE(sliced->isIgnoreSize());
}

TEST_F(ImageViewTest, PicturesLoadByFrameNameAndClonesShowTheSameFrame) {
    // The cache must know the frames before a view can be created from a frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(DEMO_ASSETS_DIR) + "/ui.plist");
    ImageView* image = ImageView::create("ui/panel.png", ui::Widget::TextureResType::PLIST);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getContentSize(), Size(48, 48));
    image->setScale9Enabled(true);
    image->setCapInsets(Rect(16, 16, 16, 16));
    image->setContentSize(Size(100, 70));
    auto* copy = dynamic_cast<ImageView*>(image->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getImageRenderer()->getSpriteFrame(), image->getImageRenderer()->getSpriteFrame());
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsets(), Rect(16, 16, 16, 16));
    EXPECT_EQ(copy->getContentSize(), Size(100, 70));
    // The picture's own size stays 48 x 48 although the view is now 100 x 70.
    EXPECT_EQ(copy->getVirtualRendererSize(), Size(48, 48));
}

// The director's destruction empties the object factory, so what the
// controls registered at start-up is looked at before the first test runs.
const char* const kRegisteredNames[] = {"Button",   "ImageView", "Text",      "TextBMFont",
                                        "TextAtlas", "CheckBox",  "LoadingBar"};

// GoogleTest calls SetUp before the first test and deletes the environment itself.
class RegisteredControls : public ::testing::Environment {
public:
    static std::map<std::string, std::string>& descriptions() {
        // Built on first call, so the environment and the test share one map whatever the order of
        // static initialisation.
        static std::map<std::string, std::string> found;
        return found;
    }

    void SetUp() override {
        for (const char* name : kRegisteredNames) {
            auto* widget = dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(name));
            // A name that creates no widget is recorded as such, so it fails the later comparison
            // instead of crashing here.
            descriptions()[name] = widget ? widget->getDescription() : "(nothing)";
        }
        // Emptied before the purge so that pooled objects go while the director still stands, and
        // again after it for what the purge leaves behind.
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

::testing::Environment* const kRegisteredControls = ::testing::AddGlobalTestEnvironment(new RegisteredControls);

TEST(WidgetRegistrationTest, SceneLoadersCreateEachControlByName) {
    for (const char* name : kRegisteredNames) {
        SCOPED_TRACE(name);
        // The class registered as "Text" describes itself as "Label"; the other names match their
        // descriptions.
        EXPECT_EQ(RegisteredControls::descriptions()[name], std::string(name) == "Text" ? "Label" : name);
    }
}

} // namespace
} // namespace uitest
} // namespace engine
