/*
 * Checks reference counting and autorelease pools through probes that log a tag when destroyed, so
 * the log shows which objects died and in what order. The tests go from plain retain and release
 * to pool clearing, nested pools, and destruction of the pool manager. Several of them autorelease
 * an object from another's destructor, to see whether it is released at once or at the next clear.
 * Object ids are checked too, one of them in a separate process.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Ref.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace engine;

namespace {

// Records its tag in a shared log when destroyed and can run a hook from its destructor.
class RefProbe : public Ref {
public:
    RefProbe(std::vector<int>* log, int tag) : _log(log), _tag(tag) {}
    // The tag is logged before the hook runs, so whatever the hook destroys is listed after this
    // object. The log must still exist here.
    ~RefProbe() override {
        _log->push_back(_tag);
        if (onDestroy) {
            onDestroy();
        }
    }
    std::function<void()> onDestroy;

private:
    std::vector<int>* _log;
    int _tag;
};

void clearRefTestPool() {
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class RefTest : public ::testing::Test {
protected:
    // Clearing beforehand keeps objects left in the pool by earlier code out of this test.
    // Clearing afterwards destroys pooled probes while the log they write to is still alive.
    void SetUp() override { clearRefTestPool(); }
    void TearDown() override { clearRefTestPool(); }
    std::vector<int> log;
};

} // namespace

TEST_F(RefTest, NewObjectHoldsOneReferenceAndRetainReleaseBalance) {
    RefProbe* p = new RefProbe(&log, 1);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    p->release();
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_TRUE(log.empty());
    p->release();
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST_F(RefTest, AutoreleaseReturnsSelfAndKeepsTheCount) {
    RefProbe* p = new RefProbe(&log, 1);
    EXPECT_EQ(p->autorelease(), p);
    // The pool takes over the creation reference and adds none of its own. The probe therefore
    // lives until the pool is cleared, here in TearDown.
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_TRUE(log.empty());
}

TEST_F(RefTest, ClearDeletesUnretainedObjectsAndKeepsRetainedOnes) {
    RefProbe* dies = new RefProbe(&log, 1);
    RefProbe* kept = new RefProbe(&log, 2);
    dies->autorelease();
    kept->autorelease();
    // The count is now 2, and clearing drops the pool's one, which leaves 1 for the test to
    // release.
    kept->retain();
    clearRefTestPool();
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST_F(RefTest, ClearReleasesOncePerEntryOldestFirst) {
    RefProbe* twice = new RefProbe(&log, 1);
    RefProbe* once = new RefProbe(&log, 2);
    RefProbe* third = new RefProbe(&log, 3);
    // An object needs one reference for each pool entry. This one is entered twice, so it needs
    // the extra retain; its count goes 2, 1, 0 during the clear.
    twice->retain();
    twice->autorelease();
    once->autorelease();
    twice->autorelease();
    third->autorelease();
    clearRefTestPool();
    // "once" goes at its own entry, "twice" only at its second entry.
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

TEST_F(RefTest, ObjectAutoreleasedDuringClearWaitsForNextClear) {
    RefProbe* late = new RefProbe(&log, 2);
    RefProbe* first = new RefProbe(&log, 1);
    // Until the hook runs, the late probe is held by its creation reference alone. The hook hands
    // that reference to the pool while the pool is being cleared.
    first->onDestroy = [late] { late->autorelease(); };
    first->autorelease();
    clearRefTestPool();
    EXPECT_EQ(log, std::vector<int>{1});
    clearRefTestPool();
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST_F(RefTest, ObjectIdsGrowByOne) {
    RefProbe* a = new RefProbe(&log, 1);
    RefProbe* b = new RefProbe(&log, 2);
    EXPECT_GT(a->_ID, 0u);
    EXPECT_EQ(b->_ID, a->_ID + 1);
    EXPECT_EQ(a->_scriptID, 0);
    EXPECT_EQ(a->_scriptObject, nullptr);
    EXPECT_FALSE(a->_rooted);
    // Copied because the release below deletes the object that holds the id.
    const unsigned int lastId = b->_ID;
    a->release();
    b->release();
    RefProbe* c = new RefProbe(&log, 3);
    EXPECT_EQ(c->_ID, lastId + 1) << "ids are never reused";
    c->release();
}

TEST(RefIds, FirstObjectOfTheProcessGetsIdOne) {
    // The threadsafe style runs the statement in a freshly started copy of
    // this program, where no object has been made yet.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The id check travels back as the exit code, 0 for a match. Ending with _Exit skips static
    // destructors and exit handlers in the child process.
    EXPECT_EXIT(
        {
            std::vector<int> log;
            RefProbe* p = new RefProbe(&log, 1);
            unsigned int id = p->_ID;
            p->release();
            std::_Exit(id == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(RefTest, LocalPoolCollectsWhileItLivesAndRestoresThePreviousPool) {
    AutoreleasePool* outer = PoolManager::getInstance()->getCurrentPool();
    RefProbe* outside = new RefProbe(&log, 1);
    outside->autorelease();
    {
        // Becomes the current pool on construction, so the autoreleases in this block go to it and
        // not to the outer pool. Leaving the block destroys it, which releases its probes and
        // makes the outer pool current again.
        AutoreleasePool local("local");
        EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), &local);
        (new RefProbe(&log, 2))->autorelease();
        (new RefProbe(&log, 3))->autorelease();
    }
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), outer);
    clearRefTestPool();
    EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));
}

TEST_F(RefTest, DestroyingTheManagerReleasesPoolsNewestFirst) {
    (new RefProbe(&log, 1))->autorelease();
    new AutoreleasePool("second"); // owned by the manager from here on
    (new RefProbe(&log, 2))->autorelease();
    (new RefProbe(&log, 3))->autorelease();
    // Tags 2 and 3 are in the second pool and tag 1 in the first. The newer pool goes first, and
    // within a pool the oldest entry does, hence 2, 3, 1.
    PoolManager::destroyInstance();
    EXPECT_EQ(log, (std::vector<int>{2, 3, 1}));

    // A new manager comes with a fresh first pool.
    PoolManager* manager = PoolManager::getInstance();
    ASSERT_NE(manager->getCurrentPool(), nullptr);
    (new RefProbe(&log, 4))->autorelease();
    clearRefTestPool();
    EXPECT_EQ(log, (std::vector<int>{2, 3, 1, 4}));
}

TEST_F(RefTest, DestroyingAPoolAlsoReleasesWhatItsClearAutoreleased) {
    RefProbe* late = new RefProbe(&log, 2);
    {
        AutoreleasePool local("local");
        RefProbe* first = new RefProbe(&log, 1);
        // The late probe is autoreleased while the local pool is being destroyed. Unlike a plain
        // clear, which leaves such an object for the next one, destruction has to drain it too,
        // since no later clear will come.
        first->onDestroy = [late] { late->autorelease(); };
        first->autorelease();
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    // The same holds when the manager goes away.
    RefProbe* lateToo = new RefProbe(&log, 4);
    RefProbe* dying = new RefProbe(&log, 3);
    dying->onDestroy = [lateToo] { lateToo->autorelease(); };
    dying->autorelease();
    PoolManager::destroyInstance();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
}
