#pragma once
// How much a particle or material script may ask of the engine. Scripts are
// outside input: a broken or hostile one must not make the engine read,
// build or draw without bound. Each limit sits far above what our own
// scripts (assets/particle-scripts/) and the demo ask for, noted beside it,
// so that no effect anyone wrote meets one.
//
// Over its limit, a script file is refused whole, with a log line, and the
// system stays empty as for a script that does not compile: text cut short
// would be half an effect that nobody wrote, and its last statement could be
// cut anywhere. A quota or a count of components over its limit is clamped,
// with a log line: the effect still plays, as large as the engine allows,
// which is what its author wanted when overshooting.
// Depends on: nothing.

#include <cstddef>

namespace engine {

struct PSScriptLimits {
    // Bytes of one script or material file: ten times our largest script
    // (6,080 bytes), and what the script fuzzers feed. A script is compiled
    // into token lists and trees of some hundred bytes per byte of text, and
    // its tree is kept for the life of the process.
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    // "visual_particle_quota" of a technique: the most one billboard renderer
    // draws with 16-bit indices. Ours ask for 400 at most.
    static constexpr unsigned int kMaxVisualParticleQuota = 10922;
    // "emitted_emitter_quota": clones of an emitter made per emitting
    // emitter. Ours keep the default of 50.
    static constexpr unsigned int kMaxEmittedEmitterQuota = 500;
    // "emitted_technique_quota": clones of a whole technique, each with its
    // own particles, made per emitting emitter. Ours keep the default of 10.
    static constexpr unsigned int kMaxEmittedTechniqueQuota = 100;

    // Components a script may give: techniques of one system (ours: 2),
    // emitters (3), affectors (26), observers (11) and behaviours (1) of one
    // technique, handlers of one observer (1). Every particle carries a copy
    // of each behaviour, so that limit is the tightest.
    static constexpr size_t kMaxTechniques = 32;
    static constexpr size_t kMaxEmitters = 32;
    static constexpr size_t kMaxAffectors = 64;
    static constexpr size_t kMaxObservers = 32;
    static constexpr size_t kMaxBehaviours = 8;
    static constexpr size_t kMaxHandlers = 32;

    // "octaves" of a force field: noise sums made six times per particle and
    // step. Ours use 3.
    static constexpr unsigned int kMaxOctaves = 16;
};

} // namespace engine
