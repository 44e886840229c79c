// One script per affector family run for 120 fixed frames of 1/60 s: the
// single particle each technique holds is compared, at chosen frames, with
// the family's formulas stepped alongside. A technique emits its particle in
// the first frame; affectors act on it in every frame, and it moves by its
// direction from the second frame on.

#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSForceFieldAffector.h"
#include "tests/engine/scripted-particles/AffectorTestSupport.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace engine {
namespace {

// Passed to the technique and used by the models below. Both must take the same step or they drift
// apart.
constexpr float kFrame = 1.0f / 60.0f;
// 120 frames are 2 s, so a particle given a time_to_live of 4 gets to half its life and stays
// alive throughout.
constexpr int kFrames = 120;

class AffectorScriptsTest : public pstest::ScriptedParticleFixture {
protected:
    // Loads a technique of one particle (quota 1, emitted at once, at rest
    // unless emitterExtra says otherwise) with the affector blocks, and
    // calls check after every frame with the frame's number and the particle.
    void run(const std::string& emitterExtra, const std::string& affectors,
             const std::function<void(int, const PSParticle3D&)>& check) {
        PSParticleSystem3D* root = PSParticleSystem3D::create();
        // emitterExtra follows the default keywords, so a repeated keyword there replaces the
        // default: the colour and path tests depend on their time_to_live 4 winning over 100. At
        // 1000 particles a second the first frame would emit more than one, and the quota holds it
        // to one.
        const std::string file = folder.write(
            "s" + std::to_string(count++) + ".pss",
            "system s {\n technique t {\n  visual_particle_quota 1\n"
            "  emitter Point p {\n   emission_rate 1000\n   time_to_live 100\n   velocity 0\n   angle 0\n" +
                emitterExtra + "\n  }\n" + affectors + "\n }\n}\n");
        // A failed ASSERT leaves run but not the test that called it. The checks after run still
        // execute, on whatever the model variables hold by then.
        ASSERT_TRUE(root->initSystem(file));
        ASSERT_EQ(root->getChildrenCount(), 1);
        auto* t = static_cast<PSParticleSystem3D*>(root->getChildren().at(0));
        root->startParticleSystem();
        for (int frame = 1; frame <= kFrames; ++frame) {
            // The technique is stepped directly, while the start went to the root, so the start
            // has to reach the child.
            t->update(kFrame);
            const auto particles = live(t);
            ASSERT_EQ(particles.size(), 1u) << "frame " << frame;
            check(frame, *particles[0]);
        }
    }

    // This overload hides the one in pstest inside the class, hence the qualified call. The trace
    // adds the frame number to a failure.
    static void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, int frame) {
        SCOPED_TRACE(frame);
        pstest::expectNear(actual, expected, tolerance);
    }

    // Frames at which particle and model are compared. The models must still be stepped on the
    // others, because their state builds up from frame to frame.
    static bool chosen(int frame) { return frame == 1 || frame == 30 || frame == 60 || frame == kFrames; }

    pstest::ScriptFolder folder;
    int count = 0;
};

TEST_F(AffectorScriptsTest, AnExcludedEmitterKeepsItsParticleFromOneForceOnly) {
    Vec3 direction;
    Vec3 position;
    run("", "  affector LinearForce down {\n   force_vector 0 -10 0\n   exclude_emitter p\n  }\n"
            "  affector LinearForce side {\n   force_vector 6 0 0\n  }",
        [&](int frame, const PSParticle3D& particle) {
            // The force changes the direction before the move, and already in the emission frame.
            // After frame 1 the direction is 0.1 and the position 0; after frame 2 they are 0.2
            // and 0.2 / 60.
            direction += Vec3(6, 0, 0) * kFrame;
            if (frame > 1) {
                position += direction * kFrame;
            }
            if (chosen(frame)) {
                expectNear(particle.direction, direction, 1e-4f, frame);
                expectNear(particle.position, position, 1e-3f, frame);
            }
        });
    // Checks the stepped model against its closed form: the sum of frames 2 to 120 is 7260 - 1 =
    // 7259, and 7259 * 6 / 3600 is about 12.1. The 1 taken off is frame 1, in which nothing moves.
    EXPECT_NEAR(position.x, 6.0f / 3600.0f * (kFrames * (kFrames + 1) / 2 - 1), 1e-2f);
}

TEST_F(AffectorScriptsTest, AVortexTurnsTheParticleAboutItsAxis) {
    run("   position 10 0 0", "  affector Vortex v {\n   rotation_axis 0 1 0\n   rotation_speed 1\n  }",
        [&](int frame, const PSParticle3D& particle) {
            if (chosen(frame)) {
                // The turn is applied in the first frame too, so the angle is frame / 60 and
                // reaches 2 radians at the end. The particle has no velocity, so the affector
                // alone moves it.
                const float angle = static_cast<float>(frame) * kFrame;
                expectNear(particle.position, Vec3(10 * std::cos(angle), 0, -10 * std::sin(angle)), 1e-3f, frame);
            }
        });
}

TEST_F(AffectorScriptsTest, AForceFieldPushesAlongTheNoiseGradient) {
    PSNoise3D noise;
    // The script sets only the force, so these numbers, the 500 wide box and the offset of 1 below
    // must match the affector's defaults.
    noise.initialise(2, 1.0, 1.0, 3.0);
    Vec3 direction;
    Vec3 position(0, 40, 0);
    run("   position 0 40 0", "  affector ForceField f {\n   force 50\n  }",
        [&](int frame, const PSParticle3D& particle) {
            // Maps the world position into the box centred on the origin: (0, 40, 0) becomes (0.5,
            // 0.58, 0.5). The position is the one before this frame's move.
            const Vec3 m = (position - Vec3(-250, -250, -250)) * (1.0f / 500.0f);
            const Vec3 force(static_cast<float>(noise.noise(m.x + 1, m.y, m.z) - noise.noise(m.x - 1, m.y, m.z)),
                             static_cast<float>(noise.noise(m.x, m.y + 1, m.z) - noise.noise(m.x, m.y - 1, m.z)),
                             static_cast<float>(noise.noise(m.x, m.y, m.z + 1) - noise.noise(m.x, m.y, m.z - 1)));
            direction += force * (50.0f * kFrame);
            if (frame > 1) {
                position += direction * kFrame;
            }
            if (chosen(frame)) {
                expectNear(particle.direction, direction, 1e-3f, frame);
                expectNear(particle.position, position, 1e-2f, frame);
            }
        });
    // With a field of zero the comparisons above would pass without showing anything.
    EXPECT_FALSE(direction.isZero());
}

// At 60 units a second the particle falls 1 unit a frame from frame 2 on and stands at 0.5 after
// frame 11. In frame 12 the next step would end at -0.5, so it turns there, leaves at 48 units a
// second and rises to 1.3.
TEST_F(AffectorScriptsTest, SparksBounceOffAFloorPlane) {
    Vec3 direction(0, -60, 0);
    Vec3 position(0, 10.5f, 0);
    int bounces = 0;
    run("   position 0 10.5 0\n   direction 0 -1 0\n   velocity 60",
        "  affector PlaneCollider floor {\n   normal 0 1 0\n   bouncyness 0.8\n  }",
        [&](int frame, const PSParticle3D& particle) {
            // Taken before the direction changes, because both the step back and the look-ahead
            // need the incoming velocity.
            const Vec3 step = direction * kFrame;
            const bool below = position.y <= 0.0f;
            if (below) {
                position -= step;
            }
            if (below || (position + step).y <= 0.0f) {
                const float speed = direction.length();
                direction.normalize();
                // Mirrors the unit direction in the floor's normal, which flips y. Speed is put
                // back afterwards, cut to 0.8 by the bouncyness.
                direction = direction - Vec3(0, 1, 0) * (2.0f * direction.y);
                direction = direction * (speed * 0.8f);
                bounces += 1;
            }
            if (frame > 1) {
                position += direction * kFrame;
            }
            if (chosen(frame) || frame == 12) {
                expectNear(particle.direction, direction, 1e-3f, frame);
                expectNear(particle.position, position, 1e-3f, frame);
            }
            EXPECT_GE(particle.position.y, -1.0f) << "frame " << frame;
        });
    EXPECT_GE(bounces, 1);
}

TEST_F(AffectorScriptsTest, ColourFadesOverTheParticlesLife) {
    run("   time_to_live 4",
        "  affector Colour c {\n   time_colour 0 1 1 1 1\n   time_colour 1 0 0 0 1\n  }",
        [&](int frame, const PSParticle3D& particle) {
            // The colour lags the frame count by one: frame 1 shows age 0 and full colour, and
            // frame 120 shows 119 / 60 s, which leaves about 0.504.
            const float age = static_cast<float>(frame - 1) * kFrame;
            const float left = 1.0f - age / 4.0f;
            if (chosen(frame)) {
                EXPECT_NEAR(particle.colour.x, left, 1e-4f) << "frame " << frame;
                EXPECT_NEAR(particle.colour.z, left, 1e-4f) << "frame " << frame;
                EXPECT_EQ(particle.colour.w, 1.0f);
            }
        });
}

TEST_F(AffectorScriptsTest, TextureCellsStepAndTheQuadSpins) {
    // Shadows the fixture's count, which run still uses for its file names.
    float count = 0.0f;
    int index = 0;
    run("", "  affector TextureAnimator a {\n   time_step 0.25\n   texture_coords_end 3\n"
            "   texture_start_random false\n  }\n"
            "  affector TextureRotator r {\n   rotation 0.5\n   rotation_speed 1\n  }",
        [&](int frame, const PSParticle3D& particle) {
            count += kFrame;
            // The remainder is kept instead of reset to zero. Fifteen frames come to about 0.25,
            // where rounding decides the comparison, but by frame 16 the index is 1 either way. It
            // wraps after cell 3.
            if (count > 0.25f) {
                count -= 0.25f;
                index = (index + 1) % 4;
            }
            if (chosen(frame) || frame == 16 || frame == 17) {
                EXPECT_EQ(particle.textureCoordIndex, index) << "frame " << frame;
                EXPECT_NEAR(particle.zRotation, 0.5f + static_cast<float>(frame) * kFrame, 1e-4f)
                    << "frame " << frame;
            }
        });
}

TEST_F(AffectorScriptsTest, AParticleFollowsItsPathFromWhereItStarted) {
    PSSpline path;
    path.addPoint(Vec3(0, 0, 0));
    path.addPoint(Vec3(20, 0, 0));
    run("   time_to_live 4\n   position 0 5 0",
        "  affector PathFollower f {\n   path_follower_point 0 0 0\n   path_follower_point 20 0 0\n  }",
        [&](int frame, const PSParticle3D& particle) {
            if (chosen(frame)) {
                // Path progress is the share of life including the current frame, so frame 120 is
                // at 0.5, with no lag as there is for the colour.
                const Vec3 travelled = path.interpolate(static_cast<float>(frame) * kFrame / 4.0f);
                expectNear(particle.position, Vec3(0, 5, 0) + travelled, 1e-3f, frame);
            }
        });
}

TEST_F(AffectorScriptsTest, AFlockIsDrawnToItsCentre) {
    Vec3 average(5, 0, 0);
    Vec3 direction;
    Vec3 position;
    run("", "  affector FlockCentering f {\n   position 5 0 0\n  }",
        [&](int frame, const PSParticle3D& particle) {
            const Vec3 sampled = position;
            // The pull uses the average sampled in the frame before, and in frame 1 the affector's
            // own position. Frame 1 thus gives 5 / 60 towards x, and afterwards the lone particle
            // is drawn to where it was a frame earlier.
            direction += (average - position) * kFrame;
            average = sampled;
            if (frame > 1) {
                position += direction * kFrame;
            }
            if (chosen(frame)) {
                expectNear(particle.direction, direction, 1e-4f, frame);
                expectNear(particle.position, position, 1e-4f, frame);
            }
        });
    EXPECT_GT(position.x, 0.0f);
}

} // namespace
} // namespace engine
