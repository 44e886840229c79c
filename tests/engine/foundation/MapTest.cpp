/*
 * Checks that a Map with reference-counted values holds one reference for each entry and gives it
 * back when the entry goes. Tests read getReferenceCount() while they still own an object, and the
 * fixture's destroyed counter once the last reference may be gone. An object starts with the
 * single reference owned by its test, so each map entry adds one to that. Calling drop() early
 * leaves the map as sole owner, which makes its next release visible as a destruction.
 */
#include "engine/foundation/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts its own destruction so that tests can see the last release.
class MapTracked : public engine::Ref {
public:
    explicit MapTracked(int* destroyed) : _destroyed(destroyed) {}
    ~MapTracked() override { ++*_destroyed; }

private:
    // Points at the fixture's counter, which outlives the maps local to a test body, so late
    // destructions can still be counted.
    int* _destroyed;
};

using StringMap = engine::Map<std::string, MapTracked*>;

// Each test owns its objects through one reference taken at creation and
// dropped with drop(); the map's references are what remains.
class MapTest : public ::testing::Test {
protected:
    MapTracked* make() { return new MapTracked(&destroyed); }
    static void drop(MapTracked* object) { object->release(); }

    int destroyed = 0;
};

TEST_F(MapTest, InsertRetainsAndReplacingReleasesTheOldValue) {
    MapTracked* a = make();
    MapTracked* b = make();
    {
        StringMap map;
        map.insert("k", a);
        // One reference from make() and one from the map.
        EXPECT_EQ(a->getReferenceCount(), 2u);
        map.insert("k", b);
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(b->getReferenceCount(), 2u);
        EXPECT_EQ(map.at("k"), b);
        EXPECT_EQ(map.size(), 1);
    }
    // Leaving the scope destroyed the map and released b; a was already back to one when b
    // replaced it.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    drop(a);
    drop(b);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(MapTest, ReinsertingTheSameValueUnderItsKeyKeepsItAlive) {
    MapTracked* a = make();
    StringMap map;
    map.insert("k", a);
    drop(a); // the map holds the only reference now
    // With a count of one, releasing the old value before retaining the new one would destroy the
    // very object being inserted.
    map.insert("k", a);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(map.at("k"), a);
}

TEST_F(MapTest, NullIsNotStored) {
    StringMap map;
    map.insert("k", nullptr);
    EXPECT_TRUE(map.empty());
    // A missing key also reads as null, so the find() below confirms that no entry was made.
    EXPECT_EQ(map.at("k"), nullptr);
    EXPECT_EQ(map.find("k"), map.end());
}

TEST_F(MapTest, EraseReleasesAndReportsWhatWent) {
    MapTracked* a = make();
    MapTracked* b = make();
    StringMap map;
    map.insert("a", a);
    map.insert("b", b);
    drop(a);
    drop(b);

    EXPECT_EQ(map.erase("missing"), 0u);
    EXPECT_EQ(map.erase("a"), 1u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(map.contains("a"));

    // Erasing by iterator returns the position after the removed entry; "b" was the last one left,
    // so that is end().
    auto next = map.erase(map.find("b"));
    EXPECT_EQ(next, map.end());
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(map.empty());
}

TEST_F(MapTest, ClearAndDestructionReleaseEveryValue) {
    // Declared outside the inner scope so that its reference to kept survives both the clear and
    // the destruction of map.
    StringMap outer;
    {
        StringMap map;
        for (const char* key : {"a", "b", "c"}) {
            MapTracked* t = make();
            map.insert(key, t);
            drop(t);
        }
        MapTracked* kept = make();
        map.insert("kept", kept);
        outer.insert("kept", kept);
        drop(kept);

        map.clear();
        EXPECT_TRUE(map.empty());
        // The three looped objects had no other owner, while kept lives on through outer.
        // Destroying map later adds d, making four.
        EXPECT_EQ(destroyed, 3);

        MapTracked* d = make();
        map.insert("d", d);
        drop(d);
    }
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(outer.at("kept")->getReferenceCount(), 1u);
}

TEST_F(MapTest, CopiesRetainAndMovesTransferTheReferences) {
    MapTracked* a = make();
    MapTracked* b = make();
    StringMap original;
    original.insert("a", a);

    StringMap copy(original);
    EXPECT_EQ(a->getReferenceCount(), 3u);

    StringMap assigned;
    assigned.insert("b", b);
    assigned = original;
    EXPECT_EQ(b->getReferenceCount(), 1u);
    // The four owners are the test, original, copy and assigned; b fell back to one when the
    // assignment released the old contents.
    EXPECT_EQ(a->getReferenceCount(), 4u);

    const StringMap& same = assigned;
    assigned = same; // self-assignment changes nothing
    EXPECT_EQ(a->getReferenceCount(), 4u);

    StringMap moved(std::move(copy));
    // Moving passes the reference along, so the count stays at four.
    EXPECT_EQ(a->getReferenceCount(), 4u);
    EXPECT_TRUE(copy.empty());

    moved.insert("b", b);
    assigned = std::move(moved); // releases what assigned held, takes moved's
    // Before the move a had four owners: the test, original, moved and assigned. Assigned gave up
    // its own and took over moved's, leaving three, and b is held by the test and assigned.
    EXPECT_EQ(a->getReferenceCount(), 3u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(assigned.size(), 2);

    original.clear();
    assigned.clear();
    EXPECT_EQ(a->getReferenceCount(), 1u);
    drop(a);
    drop(b);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(MapTest, KeysListEveryKeyOrThoseOfOneValue) {
    MapTracked* a = make();
    MapTracked* b = make();
    engine::Map<int, MapTracked*> map;
    map.reserve(8);
    map.insert(1, a);
    map.insert(2, b);
    map.insert(3, a);

    std::vector<int> all = map.keys();
    // Sorted before comparing, so the test does not depend on the order in which keys() lists
    // them.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{1, 2, 3}));

    std::vector<int> ofA = map.keys(a);
    std::sort(ofA.begin(), ofA.end());
    EXPECT_EQ(ofA, (std::vector<int>{1, 3}));

    // Key 7 is absent and is simply skipped. Removing 1 and 3 releases both references to a,
    // taking its count from three to one.
    map.erase(std::vector<int>{1, 3, 7});
    EXPECT_EQ(map.keys(), (std::vector<int>{2}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
    map.clear();
    drop(a);
    drop(b);
}

} // namespace
