/*
 * Checks the random helpers by replacing their source of draws with a scripted one, so results can
 * be worked out by hand. A test calls play() with the raw draws, calls a helper, then compares the
 * value and sometimes the number of draws used. The helpers map a draw to a range or alphabet by
 * remainder. Profile, draw source and autorelease pool are shared state, which the fixture resets.
 */
#include "game/base/ZorvantaRandom.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "engine/shell/linux/DeviceProfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

using engine::__Array;
using engine::__Integer;

// Draws come from a script of values, repeated from its start when used up;
// the number of draws taken is counted.
class ZorvantaRandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZorvantaRandom::setDrawSource([this] {
            // With an empty script the draw's own number is returned: 0, 1, 2 and so on.
            const uint32_t value = script.empty() ? draws : script[draws % script.size()];
            ++draws;
            return value;
        });
    }

    void TearDown() override {
        // The installed lambda captures this fixture, so it must be removed before the fixture is
        // destroyed.
        ZorvantaRandom::setDrawSource(nullptr);
        engine::DeviceProfile::setCurrent(engine::DeviceProfile::DEFAULT_NAME);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Setting the count back to zero restarts the script and makes draws count from this point.
    void play(std::vector<uint32_t> values) {
        script = std::move(values);
        draws = 0;
    }

    // The cast is unchecked; the object passed must be an __Integer.
    static int valueOf(engine::Ref* box) { return static_cast<__Integer*>(box)->getValue(); }

    static __Array* list(std::initializer_list<int> values) {
        __Array* array = __Array::create();
        for (int v : values) {
            array->addObject(__Integer::create(v));
        }
        return array;
    }

    // Owned by the autorelease pool, so a test that clears the pool must fetch a new instance
    // before using it again.
    ZorvantaRandom* random = ZorvantaRandom::getInstance();
    std::vector<uint32_t> script;
    uint32_t draws = 0;
};

// Swapped bounds are put in order and negative ones are raised to 0: -3 and 2 give 0 to 2, and -5
// and -1 give just 0.
TEST_F(ZorvantaRandomTest, IntegersCoverTheRangeWhateverTheOrderOfItsBounds) {
    const struct {
        int a;
        int b;
        int low;
        int high;
    } cases[] = {
        {5, 2, 2, 5}, {2, 5, 2, 5}, {-3, 2, 0, 2}, {2, -3, 0, 2}, {-5, -1, 0, 0}, {7, 7, 7, 7}, {0, INT_MAX, 0, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
        // Small draws cover the narrow ranges, and the largest 32-bit draw checks that no result
        // turns negative or leaves the range.
        play({0, 1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFFu});
        std::set<int> seen;
        for (int i = 0; i < 9; ++i) {
            const int value = random->randomInt(c.a, c.b);
            EXPECT_GE(value, c.low);
            EXPECT_LE(value, c.high);
            seen.insert(value);
        }
        EXPECT_EQ(*seen.begin(), c.low);
        // Draws 0 to 7 reach every offset in a range of up to eight values, so its top must
        // appear. That is not demanded of 0 to INT_MAX, whose 2^31 values are too many for an int
        // to count.
        if (c.high - c.low < 8) {
            EXPECT_EQ(*seen.rbegin(), c.high);
        }
    }
    play({3});
    EXPECT_EQ(random->randomInt(5, 2), 2 + 3 % 4);
}

// A round takes one draw and ends the search if the value is not excluded. With draws 0, 1, 0, 2
// and 1 and 2 excluded, the values are 1, 2, 1, 3, so 3 is returned after four draws. After 100
// rounds the search gives up, and the result may then be an excluded value.
TEST_F(ZorvantaRandomTest, ExclusionDrawsUntilAValueIsFree) {
    // [1, 3] draws 1 + draw % 3.
    const struct {
        const char* what;
        std::vector<uint32_t> script;
        // Created while the table is built and owned by the pool, so the lists stay valid until
        // TearDown clears it.
        __Array* excluded;
        int result;
        uint32_t draws;
    } cases[] = {
        {"one round", {1}, list({1}), 2, 1},
        {"excluded draws skipped", {0, 1, 0, 2}, list({1, 2}), 3, 4},
        {"no list takes the first draw", {0}, nullptr, 1, 1},
        {"empty list takes one draw", {1}, list({}), 2, 1},
        {"each draw checked against the whole list", {2, 1}, list({3, 1}), 2, 2},
        {"every value excluded ends after 100 rounds", {0, 1, 2}, list({1, 2, 3}), 1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.script);
        EXPECT_EQ(valueOf(random->randomIntExcluding(__Integer::create(1), __Integer::create(3), c.excluded)),
                  c.result);
        EXPECT_EQ(draws, c.draws);
    }
    play({0});
    // The single value of the range is excluded, so the limit of 100 rounds is what ends the call.
    EXPECT_EQ(random->randomIntExcludingValue(1, 1, 1), 1);
    EXPECT_EQ(draws, 100u);
}

// In the range 1 to 2 the draws 0, 1 give first 1 and then 2, so a result of 2 shows that the
// exclusion worked. The script is replayed before each call because a call uses it up.
TEST_F(ZorvantaRandomTest, BoxedFormsExcludeTheirOneValue) {
    __Integer* low = __Integer::create(1);
    __Integer* high = __Integer::create(2);
    play({0, 1});
    EXPECT_EQ(random->randomIntExcludingValue(1, 2, 1), 2);
    play({0, 1});
    EXPECT_EQ(valueOf(random->randomIntegerExcluding(low, high, __Integer::create(1))), 2);
    play({0, 1});
    EXPECT_EQ(valueOf(random->randomIntegerExcludingInteger(low, high, __Integer::create(1))), 2);
    play({0, 1});
    // The string is compared by its numeric value.
    EXPECT_EQ(valueOf(random->randomIntegerExcludingString(low, high, engine::__String::create("1"))), 2);
    play({0, 1});
    EXPECT_EQ(valueOf(random->randomIntegerExcludingArray(low, high, list({1}))), 2);
    play({0, 1});
    // Without an exclusion the first draw stands, which gives 1.
    EXPECT_EQ(valueOf(random->randomIntegerExcluding(low, high)), 1);
}

// The four numbers are a border cell followed by its neighbour just outside the grid. On a phone,
// side 1, end 1 and position 2 give 3, 2, 4, 2.
TEST_F(ZorvantaRandomTest, BorderCellsLieOnTheEdgeOfTheGridOfTheDevice) {
    const struct {
        const char* profile;
        int n;
    } grids[] = {{"phone", 4}, {"pad", 6}};
    for (const auto& grid : grids) {
        SCOPED_TRACE(grid.profile);
        ASSERT_TRUE(engine::DeviceProfile::setCurrent(grid.profile));
        std::set<std::vector<int>> cells;
        // Every combination of side, end and position along the edge.
        for (uint32_t side = 0; side < 2; ++side) {
            for (uint32_t end = 0; end < 2; ++end) {
                for (uint32_t along = 0; along < static_cast<uint32_t>(grid.n); ++along) {
                    // The draws are taken in this order: side, end, position along the edge.
                    play({side, end, along});
                    __Array* cell = random->randomBorderCell();
                    ASSERT_EQ(cell->count(), 4);
                    const std::vector<int> v = {valueOf(cell->getObjectAtIndex(0)), valueOf(cell->getObjectAtIndex(1)),
                                                valueOf(cell->getObjectAtIndex(2)), valueOf(cell->getObjectAtIndex(3))};
                    const int edge = end == 1 ? grid.n - 1 : 0;
                    const int outside = end == 1 ? grid.n : -1;
                    const std::vector<int> expected =
                        side == 1 ? std::vector<int>{edge, int(along), outside, int(along)}
                                  : std::vector<int>{int(along), edge, int(along), outside};
                    EXPECT_EQ(v, expected);
                    cells.insert(v);
                }
            }
        }
        // Gives 16 on a phone and 24 on a pad. A corner cell counts twice, since it has a
        // different outside neighbour on each of its two edges.
        EXPECT_EQ(cells.size(), static_cast<size_t>(4 * grid.n));
    }
}

// A letter is the draw's remainder by 62, taken from lower case, upper case and digits in that
// order.
TEST_F(ZorvantaRandomTest, TextIsMadeOnlyOfTheSixtyTwoLettersAndDigits) {
    std::vector<uint32_t> all;
    for (uint32_t i = 0; i < 62; ++i) {
        all.push_back(i);
    }
    play(all);
    EXPECT_STREQ(random->randomString(62)->getCString(),
                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // The remainders are 0, 1 and 3, which give a, b and d.
    play({62, 63, 0xFFFFFFFFu});
    EXPECT_STREQ(random->randomString(3)->getCString(), "abd");
    // A length of zero or below gives an empty string and not a null pointer.
    EXPECT_STREQ(random->randomString(0)->getCString(), "");
    EXPECT_STREQ(random->randomString(-4)->getCString(), "");
    EXPECT_EQ(random->randomId()->length(), 36u);
}

TEST_F(ZorvantaRandomTest, UnreplacedDrawsComeFromTheSystem) {
    // Takes away the script installed by SetUp, so the helper's own source is used.
    ZorvantaRandom::setDrawSource(nullptr);
    const std::string id = random->randomId()->getCString();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id.find_first_not_of(random->alphabet), std::string::npos);
    // Two unseeded 36-character identifiers agree only by a vanishing chance.
    EXPECT_NE(random->randomId()->getCString(), id);
}

TEST_F(ZorvantaRandomTest, OneInstancePerFrame) {
    // Read before the pool is cleared, since that destroys the object random points to.
    const unsigned int id = random->_ID;
    EXPECT_EQ(ZorvantaRandom::getInstance(), random);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    ZorvantaRandom* next = ZorvantaRandom::getInstance();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->_ID, id);
    // Replaces the pointer to the destroyed instance, so the member does not dangle.
    random = next;
}

} // namespace
