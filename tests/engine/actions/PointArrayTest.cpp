/*
 * Tests a growable list of points whose reads never fail: an index outside the list is answered
 * with the nearest end point, and an empty list with (0, 0). Arrays come from create() or clone()
 * and belong to the autorelease pool, so the tests use the raw pointers freely until TearDown()
 * clears the pool. Several checks use the clamping as a probe, reading one past the end to learn
 * where a list stops.
 */
#include "engine/actions/PointArray.h"
#include "engine/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace engine {
namespace {

class PointArrayTest : public ::testing::Test {
protected:
    // Releases what the test created; the pointers must not be used after this.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Exact comparison is right here because the points are stored and read back, never computed.
void expectPoint(const Vec2& actual, float x, float y) {
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
}

// The argument reserves room without adding points or setting a limit: a third point fits into a
// capacity of 2, and the first one added sits at index 0.
TEST_F(PointArrayTest, CapacityIsOnlyAReservation) {
    PointArray* points = PointArray::create(2);
    ASSERT_NE(points, nullptr);
    points->addPoint(Vec2(1.0f, 2.0f));
    points->addPoint(Vec2(3.0f, 4.0f));
    points->addPoint(Vec2(5.0f, 6.0f));
    expectPoint(points->getPointAt(0), 1.0f, 2.0f);
    expectPoint(points->getPointAt(1), 3.0f, 4.0f);
    expectPoint(points->getPointAt(2), 5.0f, 6.0f);
}

TEST_F(PointArrayTest, ZeroCapacityArrayStillGrows) {
    PointArray* points = PointArray::create(0);
    ASSERT_NE(points, nullptr);
    for (int i = 0; i < 20; ++i) {
        points->addPoint(Vec2(static_cast<float>(i), -static_cast<float>(i)));
    }
    expectPoint(points->getPointAt(13), 13.0f, -13.0f);
    expectPoint(points->getPointAt(19), 19.0f, -19.0f);
}

TEST_F(PointArrayTest, IndexIsClampedIntoTheArray) {
    PointArray* points = PointArray::create(4);
    ASSERT_NE(points, nullptr);
    points->addPoint(Vec2(10.0f, 11.0f));
    points->addPoint(Vec2(20.0f, 21.0f));
    points->addPoint(Vec2(30.0f, 31.0f));
    struct Case {
        ssize_t index;
        float x;
        float y;
    };
    // The extreme 64-bit values make sure the index is clamped at full width; narrowed to 32 bits,
    // INT64_MIN would become 0 and INT64_MAX would become -1 and pick the wrong end.
    const Case cases[] = {
        {-5, 10.0f, 11.0f},  {-1, 10.0f, 11.0f},        {0, 10.0f, 11.0f},
        {1, 20.0f, 21.0f},   {2, 30.0f, 31.0f},         {3, 30.0f, 31.0f},
        {100, 30.0f, 31.0f}, {INT64_MIN, 10.0f, 11.0f}, {INT64_MAX, 30.0f, 31.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        expectPoint(points->getPointAt(c.index), c.x, c.y);
    }
}

// Clamping to the last index would give -1 here, so the empty list needs an answer of its own. The
// capacity of 3 must not count as points.
TEST_F(PointArrayTest, EmptyArrayAnswersTheZeroPoint) {
    PointArray* points = PointArray::create(3);
    ASSERT_NE(points, nullptr);
    for (ssize_t index : {ssize_t(-1), ssize_t(0), ssize_t(5)}) {
        expectPoint(points->getPointAt(index), 0.0f, 0.0f);
    }
}

TEST_F(PointArrayTest, SinglePointAnswersForEveryIndex) {
    PointArray* points = PointArray::create(1);
    ASSERT_NE(points, nullptr);
    points->addPoint(Vec2(7.5f, -2.5f));
    for (ssize_t index : {ssize_t(-3), ssize_t(0), ssize_t(1), ssize_t(9)}) {
        expectPoint(points->getPointAt(index), 7.5f, -2.5f);
    }
}

// No memory can hold that many points. The failure has to come back as null, since an exception
// escaping create() would fail the test.
TEST_F(PointArrayTest, ImpossibleReservationGivesNull) {
    EXPECT_EQ(PointArray::create(UINT64_MAX), nullptr);
}

TEST_F(PointArrayTest, CloneCopiesThePointsAndIsIndependent) {
    PointArray* points = PointArray::create(2);
    ASSERT_NE(points, nullptr);
    points->addPoint(Vec2(1.0f, 1.0f));
    points->addPoint(Vec2(2.0f, 4.0f));

    PointArray* copy = points->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, points);
    expectPoint(copy->getPointAt(0), 1.0f, 1.0f);
    expectPoint(copy->getPointAt(1), 2.0f, 4.0f);

    copy->addPoint(Vec2(3.0f, 9.0f));
    expectPoint(copy->getPointAt(2), 3.0f, 9.0f);
    // The source still ends at its second point.
    expectPoint(points->getPointAt(2), 2.0f, 4.0f);

    points->addPoint(Vec2(-1.0f, -1.0f));
    // The same probe the other way: the copy has three points, so index 3 must give its own third
    // one and not the point just added to the source.
    expectPoint(copy->getPointAt(3), 3.0f, 9.0f);
}

TEST_F(PointArrayTest, CloneOfAnEmptyArrayIsEmpty) {
    PointArray* points = PointArray::create(5);
    ASSERT_NE(points, nullptr);
    PointArray* copy = points->clone();
    ASSERT_NE(copy, nullptr);
    expectPoint(copy->getPointAt(0), 0.0f, 0.0f);
}

// Calls clone() through a const base pointer; the cast back down and the point read show that the
// whole array was copied, not just its Clonable part.
TEST_F(PointArrayTest, CloneThroughTheClonablePart) {
    PointArray* points = PointArray::create(1);
    ASSERT_NE(points, nullptr);
    points->addPoint(Vec2(6.0f, 8.0f));
    const Clonable* asClonable = points;
    auto* copy = dynamic_cast<PointArray*>(asClonable->clone());
    ASSERT_NE(copy, nullptr);
    expectPoint(copy->getPointAt(0), 6.0f, 8.0f);
}

TEST_F(PointArrayTest, CreatedAndClonedArraysAreAutoreleased) {
    PointArray* points = PointArray::create(1);
    ASSERT_NE(points, nullptr);
    // The single reference is the one the pool will give up later. The retain() calls raise both
    // counts to 2, so that clearing the pool leaves the objects alive at 1.
    EXPECT_EQ(points->getReferenceCount(), 1u);
    points->retain();
    PointArray* copy = points->clone();
    ASSERT_NE(copy, nullptr);
    copy->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Only the references taken here remain.
    EXPECT_EQ(points->getReferenceCount(), 1u);
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    // Gives up the test's own references, which the pool no longer covers.
    points->release();
    copy->release();
}

} // namespace
} // namespace engine
