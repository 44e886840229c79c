/*
 * Checks the device as seen through a table of named profiles and a shared accelerometer
 * dispatcher. A profile is looked up by name and made current, and the reported DPI then follows
 * it. Accelerometer samples are turned to suit the interface orientation, stored, and sent through
 * the director's event dispatcher to listeners. The current profile, the accelerometer settings
 * and the director are shared by the whole process, so the tests put back what they change.
 */
#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerAcceleration.h"
#include "engine/foundation/AutoreleasePool.h"

#include <vector>
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngAccelerometerDispatcher.h"
#include "engine/shell/Device.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using engine::Device;
using engine::DeviceProfile;
using engine::EngAccelerometerDispatcher;
using namespace engine;

namespace {

// Restores the default profile however a test ends.
struct ProfileGuard {
    // Being a destructor, this runs even when a failed ASSERT leaves the test early.
    ~ProfileGuard() { DeviceProfile::setCurrent(DeviceProfile::DEFAULT_NAME); }
};

} // namespace

TEST(DeviceProfile, TableHasPhonesAndPadsAtTwoResolutions) {
    size_t count = 0;
    const DeviceProfile* all = DeviceProfile::all(&count);
    ASSERT_GE(count, 4u);
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        const DeviceProfile& p = all[i];
        EXPECT_TRUE(names.insert(p.name).second) << "duplicate " << p.name;
        EXPECT_GT(p.pixelWidth, p.pixelHeight) << p.name;
        EXPECT_GT(p.contentScale, 0.0f) << p.name;
        // The listed density is the one the device reports.
        int base = p.idiom == DeviceProfile::PAD ? 132 : p.idiom == DeviceProfile::PHONE ? 163 : 160;
        // The density is the base for the kind of device times its scale, cut to a whole number:
        // 132 * 2 = 264 for a pad, 163 * 2 = 326 for a phone. Other kinds count from 160.
        EXPECT_EQ(p.dpi, int(p.contentScale * float(base))) << p.name;
        // Comparing addresses shows that the lookup returns the table's own entry, not a copy. It
        // also needs the names to be unique.
        EXPECT_EQ(DeviceProfile::find(p.name), &p);
    }
    struct Case {
        const char* name;
        int width, height, dpi, idiom;
        float scale;
    };
    const Case expected[] = {
        {"phone", 480, 320, 163, DeviceProfile::PHONE, 1.0f},
        {"phone-hd", 1136, 640, 326, DeviceProfile::PHONE, 2.0f},
        {"pad", 1024, 768, 132, DeviceProfile::PAD, 1.0f},
        {"pad-hd", 2048, 1536, 264, DeviceProfile::PAD, 2.0f},
    };
    for (const Case& c : expected) {
        const DeviceProfile* p = DeviceProfile::find(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->pixelWidth, c.width) << c.name;
        EXPECT_EQ(p->pixelHeight, c.height) << c.name;
        EXPECT_EQ(p->dpi, c.dpi) << c.name;
        EXPECT_EQ(p->idiom, c.idiom) << c.name;
        EXPECT_EQ(p->contentScale, c.scale) << c.name;
    }
    EXPECT_EQ(DeviceProfile::find("tablet"), nullptr);
    EXPECT_EQ(DeviceProfile::find(""), nullptr);
}

TEST(DeviceProfile, DefaultIsAPadAndUnknownNamesAreRefused) {
    ProfileGuard guard;
    // Nothing has been selected in this test yet, so this relies on earlier tests having restored
    // the default.
    EXPECT_STREQ(DeviceProfile::current().name, "pad");
    EXPECT_EQ(DeviceProfile::current().idiom, DeviceProfile::PAD);
    ASSERT_TRUE(DeviceProfile::setCurrent("phone-hd"));
    EXPECT_STREQ(DeviceProfile::current().name, "phone-hd");
    // Names match by exact case, and a refused name leaves the previous choice in place, as the
    // last line of the test confirms.
    EXPECT_FALSE(DeviceProfile::setCurrent("Phone-HD"));
    EXPECT_FALSE(DeviceProfile::setCurrent("nope"));
    EXPECT_STREQ(DeviceProfile::current().name, "phone-hd");
}

TEST(DeviceDPI, FollowsTheCurrentProfile) {
    ProfileGuard guard;
    struct Case {
        const char* profile;
        int dpi;
    };
    // The order switches back and forth between profiles, so a density remembered from the
    // previous one would show up as a wrong answer.
    for (Case c : {Case{"pad", 132}, Case{"phone-hd", 326}, Case{"pad-hd", 264}, Case{"phone", 163}}) {
        ASSERT_TRUE(DeviceProfile::setCurrent(c.profile));
        EXPECT_EQ(Device::getDPI(), c.dpi) << c.profile;
        // Asked again for the same device: the same answer.
        EXPECT_EQ(Device::getDPI(), c.dpi) << c.profile;
    }
}

TEST(DeviceAccelerometer, SwitchAndRateAreRecorded) {
    EngAccelerometerDispatcher* d = EngAccelerometerDispatcher::sharedAccelerometerDispatcher();
    ASSERT_EQ(d, EngAccelerometerDispatcher::sharedAccelerometerDispatcher());
    EXPECT_FLOAT_EQ(d->getAccelerometerInterval(), 0.02f);
    Device::setAccelerometerEnabled(true);
    EXPECT_TRUE(d->isAccelerometerEnabled());
    Device::setAccelerometerInterval(0.1f);
    EXPECT_FLOAT_EQ(d->getAccelerometerInterval(), 0.1f);
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(d->isAccelerometerEnabled());
    // The starting interval checked above is put back, since the dispatcher outlives the test.
    Device::setAccelerometerInterval(0.02f);
}

TEST(DeviceAccelerometer, SamplesFollowTheInterfaceOrientationAndReachListeners) {
    EngAccelerometerDispatcher* d = EngAccelerometerDispatcher::sharedAccelerometerDispatcher();
    const int saved = d->getInterfaceOrientation();
    EXPECT_EQ(saved, EngAccelerometerDispatcher::LANDSCAPE_RIGHT);

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    std::vector<Acceleration> heard;
    // The sample is copied into the list, so the checks do not depend on the event's pointer after
    // the callback has returned.
    auto* listener = EventListenerAcceleration::create([&heard](Acceleration* a, Event*) { heard.push_back(*a); });
    dispatcher->addEventListenerWithFixedPriority(listener, 1);

    struct Case {
        int orientation;
        double x, y;
    };
    // The raw x and y differ, so a swap or a changed sign shows. For the sample (0.1, 0.2),
    // landscape right gives (-y, x) = (-0.2, 0.1) and landscape left gives (y, -x) = (0.2, -0.1).
    // The z value and the timestamp pass through unchanged.
    const Case cases[] = {
        {EngAccelerometerDispatcher::PORTRAIT, 0.1, 0.2},
        {EngAccelerometerDispatcher::PORTRAIT_UPSIDE_DOWN, -0.2, -0.1},
        {EngAccelerometerDispatcher::LANDSCAPE_RIGHT, -0.2, 0.1},
        {EngAccelerometerDispatcher::LANDSCAPE_LEFT, 0.2, -0.1},
        // Unknown orientations leave the axes alone.
        {0, 0.1, 0.2},
        {5, 0.1, 0.2},
    };
    for (const Case& c : cases) {
        d->setInterfaceOrientation(c.orientation);
        // Emptied for each row, so that a size of 1 below means exactly one event for one sample.
        heard.clear();
        d->accelerometer(0.1, 0.2, -0.98, 12.5);
        const Acceleration& a = d->getAcceleration();
        EXPECT_DOUBLE_EQ(a.x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(a.y, c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(a.z, -0.98) << c.orientation;
        EXPECT_DOUBLE_EQ(a.timestamp, 12.5) << c.orientation;
        ASSERT_EQ(heard.size(), 1u) << c.orientation;
        EXPECT_DOUBLE_EQ(heard[0].x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(heard[0].y, c.y) << c.orientation;
    }
    d->setInterfaceOrientation(saved);
    // The callback holds a reference to the local list, so the listener must be gone before the
    // test returns.
    dispatcher->removeEventListener(listener);
    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::getInstance()->purgeDirector();
    // Cleared a second time so that anything autoreleased while the director was being torn down
    // is let go as well.
    PoolManager::getInstance()->getCurrentPool()->clear();
}
