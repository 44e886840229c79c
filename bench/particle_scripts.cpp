// Particle scripts: the cost of compiling and translating a 200-line script
// whose file was never compiled (read, tokens, tree, abstract nodes, and a
// system with its techniques, emitters and billboard renderers), and of
// creating a system from a script already compiled (the translators only).
// Goals: under 5 ms cold, under 0.5 ms from the cache. Translation makes
// billboard renderers, which need GL: the benchmark runs on an off-screen
// context. Times are per system, in milliseconds.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSTranslateManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/support/OffscreenBench.h"

using namespace engine;

namespace {

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(64, 64);
    return *s;
}

// Eight techniques of 25 lines each: a renderer, a box emitter with a random
// velocity block, and their properties.
std::string scriptOf200Lines() {
    std::string text = "// benchmark script\nsystem bench\n{\n";
    for (int t = 0; t < 8; ++t) {
        const std::string n = std::to_string(t);
        text += "    technique t" + n +
                "\n    {\n"
                "        visual_particle_quota 200\n"
                "        position " +
                n +
                " 0 0\n"
                "        default_particle_width 12\n"
                "        keep_local false\n"
                "        renderer Billboard\n        {\n"
                "            billboard_type oriented_self\n"
                "            texture_coords_rows 2\n        }\n"
                "        emitter Box e" +
                n +
                "\n        {\n"
                "            emission_rate 40\n"
                "            time_to_live 1.5\n"
                "            box_width 30\n"
                "            colour 1 0.5 0.2 1\n"
                "            velocity dyn_random\n            {\n"
                "                min 20\n                max 60\n            }\n"
                "            direction 0 1 0\n        }\n    }\n";
    }
    text += "}\n";
    return text;
}

std::string writeScript() {
    const std::string path = "/tmp/bench-particle-script-" + std::to_string(::getpid()) + ".pss";
    std::ofstream(path) << scriptOf200Lines();
    return path;
}

// The cold path of PSScriptCompiler::compile, run on the same file every
// time: its cache entry is replaced rather than found.
const PSAbstractNodeList* compileCold(const std::string& path) {
    const std::string text = FileUtils::getInstance()->getStringFromFile(path);
    PSScriptTokenList tokens;
    PSScriptLexer().tokenize(text, path, tokens);
    PSConcreteNodeList concrete;
    PSScriptParser().parse(concrete, tokens);
    const bool ok = PSScriptCompiler::getInstance()->compile(concrete, path);
    for (PSConcreteNode* node : concrete)
        delete node;
    for (PSScriptToken* token : tokens)
        delete token;
    bool first = false;
    return ok ? PSScriptCompiler::getInstance()->compile(path, first) : nullptr;
}

void BM_CompileAndTranslateColdScript(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const std::string path = writeScript();
    for (auto _ : state) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        PSTranslateManager::getInstance()->translateParticleSystem(system, compileCold(path));
        benchmark::DoNotOptimize(system->getChildrenCount());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_CompileAndTranslateColdScript)->Unit(benchmark::kMillisecond);

void BM_SystemFromCachedScript(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const std::string path = writeScript();
    bool first = false;
    if (PSScriptCompiler::getInstance()->compile(path, first) == nullptr) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        system->initSystem(path);
        benchmark::DoNotOptimize(system->getChildrenCount());
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_SystemFromCachedScript)->Unit(benchmark::kMillisecond);

} // namespace
