// The scripted particle record and the dynamic attributes with their spline.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Utils.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticle3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace {

// Releases the attribute's one reference at the end of the scope.
struct AttributeDeleter {
    // The attributes are reference counted, so the deleter gives up a reference in place of
    // calling delete. It fits objects fresh from new or from an attribute's clone(), which start
    // with a count of 1.
    void operator()(PSDynamicAttribute* attribute) const { attribute->release(); }
};
template <class T> using Owned = std::unique_ptr<T, AttributeDeleter>;

// Counts its updates and emission calls; clones share the counter.
class CountingBehaviour : public PSBehaviour {
public:
    // The log is borrowed, not owned, and every clone writes to the same one, so it has to outlive
    // the behaviour and all its clones.
    explicit CountingBehaviour(std::vector<std::string>* log) : _log(log) {}
    void updateBehaviour(PSParticle3D*, float) override { _log->push_back("update"); }
    void initParticleForEmission(PSParticle3D*) override { _log->push_back("emission"); }
    void initParticleForExpiration(PSParticle3D*, float) override { _log->push_back("expiration"); }
    // The copy is handed out autoreleased: whoever wants to keep it must retain it before the
    // current pool is cleared.
    PSBehaviour* clone() override {
        auto* copy = new (std::nothrow) CountingBehaviour(_log);
        copy->autorelease();
        return copy;
    }

private:
    std::vector<std::string>* _log;
};

TEST(PSParticleTest, OwnDimensionsReplaceOnlyTheSizesThatAreNotZero) {
    struct Case {
        float w, h, d;
        float width, height, depth, radius;
    };
    // A zero leaves the size at its default of 1, and the radius becomes half of the largest size.
    // For {3, 0, 0} the sizes are 3, 1, 1 and the radius 1.5; for {4, 6, 8} it is 8 / 2 = 4.
    for (const Case& c : {Case{0, 2, 0, 1, 2, 1, 1}, Case{3, 0, 0, 3, 1, 1, 1.5f}, Case{0, 0, 0, 1, 1, 1, 0.5f},
                          Case{4, 6, 8, 4, 6, 8, 4}}) {
        PSParticle3D particle;
        particle.setOwnDimensions(c.w, c.h, c.d);
        // The flag is raised even when all three arguments are zero and no size changes.
        EXPECT_TRUE(particle.ownDimensions);
        EXPECT_EQ(particle.width, c.width);
        EXPECT_EQ(particle.height, c.height);
        EXPECT_EQ(particle.depth, c.depth);
        EXPECT_EQ(particle.radius, c.radius);
    }
}

TEST(PSParticleTest, VelocityIsTheSpeedRelativeToTheSpeedAtEmission) {
    PSParticle3D particle;
    // The direction is 5 long. Without a scaled length the result is 5 x 20 = 100; with a scaled
    // length of 10 it is 20 x 5 / 10 = 10. Zero has to be a separate case because it would be the
    // divisor.
    particle.direction = Vec3(0, 3, 4);
    particle.originalVelocity = 20;
    particle.originalScaledDirectionLength = 0;
    EXPECT_FLOAT_EQ(particle.calculateVelocity(), 100.0f) << "no scaled length: |direction| x velocity";
    particle.originalScaledDirectionLength = 10;
    EXPECT_FLOAT_EQ(particle.calculateVelocity(), 10.0f);
}

TEST(PSParticleTest, ProcessSetsTheTimeFractionAndRunsTheBehaviours) {
    std::vector<std::string> log;
    CountingBehaviour behaviourTemplate(&log);
    PSParticle3D particle;
    // The same template is given twice and still yields two behaviours, because each entry is
    // cloned. The template lives on the stack and must not end up owned by the particle.
    particle.copyBehaviours({&behaviourTemplate, &behaviourTemplate});
    ASSERT_EQ(particle.behaviours.size(), 2u);
    EXPECT_EQ(particle.behaviours[0]->getReferenceCount(), 2u) << "retained, its autorelease pending";
    particle.totalTimeToLive = 4;
    particle.timeToLive = 1;
    particle.process(0.1f);
    // The fraction is the part of life already spent, (4 - 1) / 4. The 0.1 passed to process()
    // does not enter into it, or the result would be 0.775.
    EXPECT_FLOAT_EQ(particle.timeFraction, 0.75f);
    // Flags and the frozen state are dirtied first, so the checks below show that emission clears
    // what a former life left behind and does not merely add its own flag.
    particle.eventFlags = PEF_EXPIRED | PEF_COLLIDED;
    particle.frozen = true;
    particle.initForEmission();
    EXPECT_EQ(particle.eventFlags, uint32_t(PEF_EMITTED));
    EXPECT_FALSE(particle.frozen);
    EXPECT_EQ(particle.timeFraction, 0.0f);
    particle.initForExpiration(0.1f);
    // Each stage goes through both behaviours before the next begins, hence the pairs.
    EXPECT_EQ(log, (std::vector<std::string>{"update", "update", "emission", "emission", "expiration",
                                             "expiration"}));
    // Clearing the pool carries out the release that was pending since clone(), which takes the
    // count from 2 to 1.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(particle.behaviours[0]->getReferenceCount(), 1u) << "the particle's own, released with it";
}

TEST(PSDynamicAttributeTest, FixedGivesItsValueForEveryX) {
    Owned<PSDynamicAttributeFixed> fixed(new PSDynamicAttributeFixed());
    EXPECT_EQ(fixed->getType(), PSDynamicAttribute::DAT_FIXED);
    EXPECT_EQ(fixed->getValue(3), 0.0f);
    fixed->setValue(7.5f);
    for (float x : {-1.0f, 0.0f, 100.0f}) {
        EXPECT_EQ(fixed->getValue(x), 7.5f);
    }
    // The last argument is a fallback: it is returned only when there is no attribute, so callers
    // need no null check of their own.
    EXPECT_EQ(PSDynamicAttributeHelper::calculate(fixed.get(), 0, 1), 7.5f);
    EXPECT_EQ(PSDynamicAttributeHelper::calculate(nullptr, 0, 1), 1.0f);
}

TEST(PSDynamicAttributeTest, RandomDrawsFromTheSharedEngineBetweenItsBounds) {
    Owned<PSDynamicAttributeRandom> random(new PSDynamicAttributeRandom());
    random->setMin(2);
    random->setMax(2);
    EXPECT_EQ(random->getValue(), 2.0f);

    // The bounds are given the wrong way round. The formula min + (max - min) x u still works, as
    // 5 - 4u runs down from 5 to 1.
    random->setMin(5);
    random->setMax(1);
    // A second generator with the same seed predicts each draw. They stay in step only if
    // getValue() takes exactly one number from the shared engine per call.
    RandomHelper::getEngine().seed(7);
    std::mt19937 expected(7);
    for (int i = 0; i < 20; ++i) {
        // Dividing by 2 to the 32nd maps the draw to 0 up to 1. Rounding to float can reach 1
        // itself, so both bounds are checked as inclusive.
        const float u = static_cast<float>(expected()) * (1.0f / 4294967296.0f);
        const float value = random->getValue(123);
        EXPECT_EQ(value, 5.0f + (1.0f - 5.0f) * u);
        EXPECT_GE(value, 1.0f);
        EXPECT_LE(value, 5.0f);
    }
}

TEST(PSDynamicAttributeTest, LinearCurveExtrapolatesBeforeAndHoldsAfter) {
    Owned<PSDynamicAttributeCurved> curve(new PSDynamicAttributeCurved());
    EXPECT_EQ(curve->getValue(1), 0.0f) << "no point";
    // The points are added out of order, and processControlPoints() has to run before values are
    // read so that they are used by rising x.
    curve->addControlPoint(1, 10);
    curve->addControlPoint(0, 0);
    curve->processControlPoints();
    struct Case {
        float x, y;
    };
    // The slope is 10, so x = -1 continues the line down to -10. Beyond the last point there is no
    // such extension, and x = 3 stays at 10.
    for (const Case& c : {Case{0.25f, 2.5f}, Case{-1, -10}, Case{3, 10}, Case{1, 10}, Case{0, 0}}) {
        EXPECT_FLOAT_EQ(curve->getValue(c.x), c.y) << "x " << c.x;
    }
}

TEST(PSDynamicAttributeTest, ASinglePointAndPointsSharingOneXGiveThatValue) {
    for (auto kind : {PSDynamicAttributeCurved::IT_LINEAR, PSDynamicAttributeCurved::IT_SPLINE}) {
        SCOPED_TRACE(kind);
        Owned<PSDynamicAttributeCurved> single(new PSDynamicAttributeCurved(kind));
        single->addControlPoint(2, 6);
        single->processControlPoints();
        // Two points at the same x span no width, so interpolating between them would divide zero
        // by zero. Their common value is expected on either side of them as well as at x = 1.
        Owned<PSDynamicAttributeCurved> shared(new PSDynamicAttributeCurved(kind));
        shared->addControlPoint(1, 4);
        shared->addControlPoint(1, 4);
        shared->processControlPoints();
        for (float x : {-5.0f, 0.0f, 1.0f, 2.0f, 9.0f}) {
            EXPECT_EQ(single->getValue(x), 6.0f) << x;
            EXPECT_EQ(shared->getValue(x), 4.0f) << x;
            EXPECT_FALSE(std::isnan(shared->getValue(x)));
        }
    }
}

TEST(PSDynamicAttributeTest, SplineCurvePassesThroughItsPoints) {
    Owned<PSDynamicAttributeCurved> curve(new PSDynamicAttributeCurved(PSDynamicAttributeCurved::IT_SPLINE));
    curve->addControlPoint(0, 0);
    curve->addControlPoint(2, 0);
    // The middle point is added last, so the curve passes through the points in order of x only
    // once they are processed.
    curve->addControlPoint(1, 1);
    curve->processControlPoints();
    EXPECT_EQ(curve->getValue(0), 0.0f);
    EXPECT_EQ(curve->getValue(1), 1.0f);
    EXPECT_EQ(curve->getValue(2), 0.0f);
    EXPECT_EQ(curve->getValue(7), 0.0f) << "held past the range";
    // Half way along the first segment: h00 0.5 x 0 + h01 0.5 x 1 + tangents
    // (0.5, -0.125 and 0, -0.125 ... only y matters): 0.5 + 0.125 x 0.5.
    EXPECT_FLOAT_EQ(curve->getValue(0.5f), 0.5f + 0.125f * 0.5f);
}

TEST(PSDynamicAttributeTest, OscillationIsASineOrASquareWave) {
    Owned<PSDynamicAttributeOscillate> wave(new PSDynamicAttributeOscillate());
    EXPECT_EQ(wave->getValue(0), 0.0f);
    EXPECT_FLOAT_EQ(wave->getValue(0.25f), 1.0f);
    wave->setOscillationType(PSDynamicAttributeOscillate::OSCT_SQUARE);
    EXPECT_EQ(wave->getValue(0), -1.0f) << "sin 0 is not above 0";
    EXPECT_EQ(wave->getValue(0.25f), 1.0f);
    wave->setBase(10);
    wave->setAmplitude(2);
    wave->setFrequency(2);
    wave->setPhase(0.5f);
    // Frequency and x are multiplied as floats and only then widened. The comparison below is
    // exact, so the expected value has to round in the same places. The angle is about 1.757,
    // which gives the sine wave a value near 11.97.
    const double angle = double(2.0f * 0.1f) * 3.14159265358979323846 * 2 + 0.5;
    EXPECT_EQ(wave->getValue(0.1f), 10.0f + 2.0f * float(std::sin(angle)));
    wave->setOscillationType(PSDynamicAttributeOscillate::OSCT_SINE);
    EXPECT_EQ(wave->getValue(0.1f), float(10.0 + 2.0f * std::sin(angle)));
}

TEST(PSDynamicAttributeTest, CopiesGoOnlyToTheSameKindAndClonesAreIndependent) {
    Owned<PSDynamicAttributeFixed> fixed(new PSDynamicAttributeFixed(3));
    Owned<PSDynamicAttributeRandom> random(new PSDynamicAttributeRandom());
    random->setMin(1);
    random->setMax(1);
    // Copying between different kinds is silently without effect, in both directions, so the 3 and
    // the 1 survive.
    fixed->copyAttributesTo(random.get());
    random->copyAttributesTo(fixed.get());
    EXPECT_EQ(fixed->getValue(), 3.0f);
    EXPECT_EQ(random->getValue(), 1.0f);

    Owned<PSDynamicAttributeFixed> copy(fixed->clone());
    // Unlike the behaviour's clone above, this one is not autoreleased: the caller holds the only
    // reference and has to release it.
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    copy->setValue(9);
    EXPECT_EQ(fixed->getValue(), 3.0f);

    Owned<PSDynamicAttributeCurved> curve(new PSDynamicAttributeCurved(PSDynamicAttributeCurved::IT_SPLINE));
    curve->addControlPoint(0, 0);
    curve->addControlPoint(1, 1);
    curve->addControlPoint(2, 0);
    curve->processControlPoints();
    // The copy is never processed by the test, yet gives the same values, so clone() must pass on
    // a curve that is ready to be read.
    Owned<PSDynamicAttributeCurved> curveCopy(curve->clone());
    EXPECT_EQ(curveCopy->getInterpolationType(), PSDynamicAttributeCurved::IT_SPLINE);
    EXPECT_EQ(curveCopy->getControlPoints().size(), 3u);
    for (float x : {0.0f, 0.3f, 1.0f, 1.7f}) {
        EXPECT_EQ(curveCopy->getValue(x), curve->getValue(x));
    }
}

TEST(PSSplineTest, ThroughThreePointsTheMiddleIsExactAndTheEndIsTheLastPoint) {
    PSSpline spline;
    spline.addPoint(Vec3(0, 0, 0));
    spline.addPoint(Vec3(1, 1, 0));
    spline.addPoint(Vec3(2, 0, 0));
    EXPECT_EQ(spline.getNumPoints(), 3u);
    // The parameter runs over the whole spline. With two segments 0.5 x 2 = 1, which is exactly
    // the start of the second one, the middle point.
    EXPECT_EQ(spline.interpolate(0.5f), Vec3(1, 1, 0));
    EXPECT_EQ(spline.interpolate(1.0f), Vec3(2, 0, 0));
    EXPECT_EQ(spline.interpolate(0.0f), Vec3(0, 0, 0));
    EXPECT_EQ(spline.interpolate(0u, 1.0f), Vec3(1, 1, 0));
    EXPECT_EQ(spline.interpolate(2u, 0.5f), Vec3(2, 0, 0)) << "the last point starts no segment";
    // 0.25 x 2 falls half way along the first segment. The tangents are (0.5, 0.5) at its start
    // and (1, 0) at its end, so x is 0.5 + 0.125 x 0.5 - 0.125 x 1 = 0.4375 and y is 0.5 + 0.0625
    // = 0.5625.
    const Vec3 quarter = spline.interpolate(0.25f);
    EXPECT_FLOAT_EQ(quarter.x, 0.4375f);
    EXPECT_FLOAT_EQ(quarter.y, 0.5625f);
    spline.clear();
    EXPECT_EQ(spline.getNumPoints(), 0u);
    // An empty spline gives the zero vector and does not touch a point.
    EXPECT_EQ(spline.interpolate(0.5f), Vec3::ZERO);
}

} // namespace
} // namespace engine
