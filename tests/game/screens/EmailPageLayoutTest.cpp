// The e-mail page's form as the onboarding shows it, on every device
// profile: its "Maybe Later" lies whole inside the visible area.

#include "engine/director/Director.h"
#include "game/screens/EmailCaptureLayer.h"
#include "game/screens/SubscribeMe.h"
#include "tests/game/screens/HomeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the e-mail page on each device profile, adds it to the running scene and compares the
// world corners of its "Maybe Later" node with the director's visible rectangle. The strategy
// supplies only the message text.
class LayoutStrategy : public EmailCaptureStrategy {
public:
    // The object puts itself in the autorelease pool, so the test can pass a bare new and does not
    // release it.
    LayoutStrategy() { autorelease(); }
    std::string getMessage() override { return "Reports for grown-ups"; }
};

class EmailPageLayoutTest : public hometest::HomeTest {};

TEST_F(EmailPageLayoutTest, MaybeLaterLiesInsideTheVisibleAreaOnEveryProfile) {
    seedLevels(1);
    for (const char* profile : {"phone", "phone-hd", "pad", "pad-hd"}) {
        SCOPED_TRACE(profile);
        reopen(profile);
        EmailCaptureLayer* page = EmailCaptureLayer::create(new LayoutStrategy());
        ASSERT_NE(page, nullptr);
        director->getRunningScene()->addChild(page);
        frames(2);
        engine::Node* form = page->getChildByTag(EmailCaptureLayer::kFormTag);
        ASSERT_NE(form, nullptr);
        engine::Node* later = form->getChildByTag(SubscribeMe::kMaybeLaterTag);
        ASSERT_NE(later, nullptr);
        const engine::Size size = later->getContentSize();
        // A label without width would pass the bounds below without showing anything.
        ASSERT_GT(size.width, 0.0f);
        // The text starts at the node's position and runs right, centred on it.
        const engine::Vec2 left = form->convertToWorldSpace(later->getPosition() - engine::Vec2(0, size.height / 2));
        // For a 100 by 20 label at (50, 40) the corners in the form's space are (50, 30) and (150,
        // 50), then converted to world space.
        const engine::Vec2 right =
            form->convertToWorldSpace(later->getPosition() + engine::Vec2(size.width, size.height / 2));
        // The visible area need not start at zero, so its origin is added to both upper bounds.
        const engine::Vec2 origin = director->getVisibleOrigin();
        const engine::Size visible = director->getVisibleSize();
        EXPECT_GE(left.x, origin.x);
        EXPECT_LE(right.x, origin.x + visible.width);
        EXPECT_GE(left.y, origin.y);
        EXPECT_LE(right.y, origin.y + visible.height);
        page->removeFromParentAndCleanup(true);
        frames(2);
    }
}

} // namespace
