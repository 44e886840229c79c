/*
 * Checks that the editing methods of Vector keep both the order of elements and their reference
 * counts right. The fixture fills the vector with items 1 to 3, and an item's destructor records
 * its id in destroyed. A test can therefore see from destroyed when the last reference went away,
 * and from ids() what is left and in which order.
 */
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// An object whose destruction is recorded, so a test sees every release.
class Item : public Ref {
public:
    Item(int id, std::vector<int>* destroyed) : id(id), _destroyed(destroyed) {}
    ~Item() override { _destroyed->push_back(id); }
    int id;

private:
    std::vector<int>* _destroyed;
};

class VectorEditTest : public ::testing::Test {
protected:
    // Three items held only by the vector.
    void SetUp() override {
        for (int id = 1; id <= 3; ++id) {
            auto* item = new Item(id, &destroyed);
            items.pushBack(item);
            // A new object starts with one reference and pushBack adds another. This release
            // leaves the vector as the sole holder, so removing the item destroys it at once.
            item->release();
        }
    }
    std::vector<int> ids() const {
        std::vector<int> result;
        for (Item* item : items) {
            result.push_back(item->id);
        }
        return result;
    }

    // Must be declared before items: members are destroyed in reverse order, and the items that
    // die with the vector still write their ids here.
    std::vector<int> destroyed;
    Vector<Item*> items;
};

TEST_F(VectorEditTest, EraseAtIndexReleasesAndClosesTheGap) {
    auto next = items.erase(1);
    EXPECT_EQ(destroyed, std::vector<int>{2});
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
    ASSERT_NE(next, items.end());
    EXPECT_EQ((*next)->id, 3);

    // Indices outside the vector change nothing.
    EXPECT_EQ(items.erase(-1), items.end());
    EXPECT_EQ(items.erase(2), items.end());
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));

    items.erase(items.begin());
    EXPECT_EQ(destroyed, (std::vector<int>{2, 1}));
}

TEST_F(VectorEditTest, InsertRetainsAndClampsTheIndex) {
    struct Case {
        ssize_t index;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, {9, 1, 2, 3}}, {2, {1, 2, 9, 3}}, {3, {1, 2, 3, 9}}, {-4, {9, 1, 2, 3}}, {40, {1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        auto* item = new Item(9, &destroyed);
        items.insert(c.index, item);
        EXPECT_EQ(item->getReferenceCount(), 2u);
        EXPECT_EQ(ids(), c.expected) << "index " << c.index;
        // eraseObject drops the vector's reference and the release below drops the last one, so
        // the next row starts from 1, 2, 3 again.
        items.eraseObject(item);
        item->release();
    }
    items.insert(0, nullptr);
    EXPECT_EQ(items.size(), 3);
}

TEST_F(VectorEditTest, PopBackAndReplaceRelease) {
    items.popBack();
    EXPECT_EQ(destroyed, std::vector<int>{3});

    auto* item = new Item(7, &destroyed);
    items.replace(0, item);
    item->release();
    EXPECT_EQ(destroyed, (std::vector<int>{3, 1}));
    EXPECT_EQ(ids(), (std::vector<int>{7, 2}));

    // Replacing an element with itself keeps it alive.
    items.replace(0, item);
    // The vector holds the sole reference here. Releasing the old element before retaining the new
    // one would destroy the very object being stored.
    EXPECT_EQ(item->getReferenceCount(), 1u);
    items.replace(5, item);
    items.replace(1, nullptr);
    EXPECT_EQ(ids(), (std::vector<int>{7, 2}));

    items.popBack();
    items.popBack();
    // The third call meets an empty vector and must do nothing.
    items.popBack();
    EXPECT_TRUE(items.empty());
}

} // namespace
} // namespace engine
