/*
 * Checks that the factory maps class names to creator functions, both for names registered during
 * static initialisation and for names registered inside a test. Creators return shared readers
 * with known ids, so the id of the result tells which creator ran. The fixture destroys the
 * factory after each test, which keeps registrations from leaking between them.
 */
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Ref.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

class Reader : public Ref {
public:
    explicit Reader(int id) : id(id) {}
    int id;
};

// One reader per process, made on first use and returned again afterwards. Repeated creation in
// the tests therefore allocates nothing more.
Reader* firstReader() {
    static Reader* reader = new Reader(1);
    return reader;
}
Reader* secondReader() {
    static Reader* reader = new Reader(2);
    return reader;
}
Ref* makeFirst() {
    return firstReader();
}
Ref* makeSecond() {
    return secondReader();
}
// Gives 0 for null, which differs from both reader ids. The cast holds only for real readers, so
// the start-up marker must not be passed here.
int idOf(Ref* object) {
    return object ? static_cast<Reader*>(object)->id : 0;
}

// Registers at start-up, as data-driven classes do. Its creator hands out a
// marker rather than a real object so that start-up makes no objects.
int s_staticMarker = 0;
Ref* makeStatic() {
    return reinterpret_cast<Ref*>(&s_staticMarker);
}
// Must stay above the lookup that follows: objects in one source file are initialised in order of
// definition, and the lookup needs this registration in place.
ObjectFactory::TypeInfo s_staticRegistration("StaticReader", &makeStatic);
// Checked during start-up too, before any test can reset the factory.
const bool s_foundAtStart = ObjectFactory::getInstance()->createObject("StaticReader") == makeStatic();

class ObjectFactoryTest : public ::testing::Test {
protected:
    void TearDown() override { ObjectFactory::destroyInstance(); }
};

} // namespace

TEST_F(ObjectFactoryTest, StaticRegistrationIsAvailableAtStart) {
    EXPECT_EQ(s_staticRegistration._class, "StaticReader");
    EXPECT_TRUE(s_foundAtStart);
}

TEST_F(ObjectFactoryTest, FirstRegistrationWins) {
    // Constructing a TypeInfo with a name and creator is what registers it; no separate call is
    // made.
    ObjectFactory::TypeInfo first("ButtonReader", &makeFirst);
    ObjectFactory::TypeInfo second("ButtonReader", &makeSecond);
    EXPECT_EQ(idOf(ObjectFactory::getInstance()->createObject("ButtonReader")), 1);
}

TEST_F(ObjectFactoryTest, UnknownNameGivesNullEveryTime) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("NoSuchReader"), nullptr);
    EXPECT_EQ(factory->createObject("NoSuchReader"), nullptr);
    EXPECT_EQ(factory->createObject(""), nullptr);
}

TEST_F(ObjectFactoryTest, NameLookedUpBeforeRegistrationCanStillBeRegistered) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    // The failed lookup must not leave an entry behind that would block the later registration
    // under the same name.
    EXPECT_EQ(factory->createObject("LateReader"), nullptr);
    ObjectFactory::TypeInfo late("LateReader", &makeFirst);
    EXPECT_EQ(idOf(factory->createObject("LateReader")), 1);
}

TEST_F(ObjectFactoryTest, DestroyForgetsRegistrations) {
    ObjectFactory::TypeInfo info("CheckBoxReader", &makeFirst);
    EXPECT_EQ(idOf(ObjectFactory::getInstance()->createObject("CheckBoxReader")), 1);
    ObjectFactory::destroyInstance();
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("CheckBoxReader"), nullptr);
    // The TypeInfo object outlives the destroyed factory and can be registered again with the new
    // one.
    ObjectFactory::getInstance()->registerType(info);
    EXPECT_EQ(idOf(ObjectFactory::getInstance()->createObject("CheckBoxReader")), 1);
}

TEST_F(ObjectFactoryTest, CallableFormIsUsedWhenNoFunctionIsSet) {
    ObjectFactory::TypeInfo info;
    info._class = "LambdaReader";
    info._func = [] { return static_cast<Ref*>(secondReader()); };
    ObjectFactory::getInstance()->registerType(info);
    EXPECT_EQ(idOf(ObjectFactory::getInstance()->createObject("LambdaReader")), 2);

    // Copying keeps the name and the callable, and leaves the plain function pointer null.
    ObjectFactory::TypeInfo copy(info);
    EXPECT_EQ(copy._class, "LambdaReader");
    EXPECT_TRUE(static_cast<bool>(copy._func));
    EXPECT_EQ(copy._fun, nullptr);
}
