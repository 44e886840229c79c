// The director's purge empties the object factory for the rest of the
// process, so the names registered at start-up are checked here, in a
// program of their own whose one test runs before any purge.
#include "tests/app/HeadlessDemoTest.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace engine;

class WidgetNamesTest : public demotest::HeadlessDemoTest {};

TEST_F(WidgetNamesTest, ScrollingAndValueWidgetsAreMadeByTheirRegisteredNames) {
    struct Case {
        const char* name;
        std::function<bool(Ref*)> isOfClass;
    };
    const Case cases[] = {
        {"ScrollView", [](Ref* made) { return typeid(*made) == typeid(ui::ScrollView); }},
        {"ListView", [](Ref* made) { return typeid(*made) == typeid(ui::ListView); }},
        {"PageView", [](Ref* made) { return typeid(*made) == typeid(ui::PageView); }},
        {"Slider", [](Ref* made) { return typeid(*made) == typeid(ui::Slider); }},
    };
    for (const Case& c : cases) {
        Ref* made = ObjectFactory::getInstance()->createObject(c.name);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_TRUE(c.isOfClass(made)) << c.name;
        EXPECT_EQ(static_cast<Node*>(made)->getDescription(), c.name);
    }
}

} // namespace
