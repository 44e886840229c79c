/*
 * Times two pieces of the engine's foundation layer: emptying the autorelease pool, and inserting
 * into and looking up in the dictionary with string keys and integer keys. The string benchmarks
 * build their keys before the timed loop, so formatting them is not measured. Insert cases create
 * and release a dictionary in every iteration, while lookup cases fill one dictionary up front and
 * only read it while timed. One value object stands under all the keys of a run, which keeps value
 * allocation out of the figures.
 */
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace engine;

namespace {

class Plain : public Ref {};

std::vector<std::string> makeKeys(int count) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The index makes every key distinct, so no insert replaces an earlier entry; index 7
        // gives "sprite_frame_7.png". All keys share a 13-character prefix and differ only after
        // it.
        keys.push_back("sprite_frame_" + std::to_string(i) + ".png");
    }
    return keys;
}

} // namespace

// Clearing the per-frame pool when it holds 10,000 unretained objects.
static void BM_ClearAutoreleasePool10k(benchmark::State& state) {
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        // Creating and registering the objects is kept off the clock, leaving clear() as the timed
        // work. Each iteration has to refill the pool because the previous clear() emptied it.
        state.PauseTiming();
        for (int i = 0; i < 10000; ++i) {
            (new Plain())->autorelease();
        }
        state.ResumeTiming();
        pool->clear();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ClearAutoreleasePool10k);

static void BM_DictionaryInsertStringKeys(benchmark::State& state) {
    const std::vector<std::string> keys = makeKeys(static_cast<int>(state.range(0)));
    __Integer* value = new __Integer(1);
    for (auto _ : state) {
        __Dictionary* dict = new __Dictionary();
        for (const std::string& key : keys) {
            dict->setObject(value, key);
        }
        benchmark::DoNotOptimize(dict->count());
        // Released inside the timed loop, so the figure covers construction, the inserts and this
        // release.
        dict->release();
    }
    value->release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DictionaryInsertStringKeys)->Arg(100)->Arg(10000);

static void BM_DictionaryLookupStringKeys(benchmark::State& state) {
    const std::vector<std::string> keys = makeKeys(static_cast<int>(state.range(0)));
    __Dictionary* dict = new __Dictionary();
    __Integer* value = new __Integer(1);
    for (const std::string& key : keys) {
        dict->setObject(value, key);
    }
    for (auto _ : state) {
        // Looks up the same keys that were inserted, in the same order, so misses are not
        // measured.
        for (const std::string& key : keys) {
            benchmark::DoNotOptimize(dict->objectForKey(key));
        }
    }
    dict->release();
    value->release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DictionaryLookupStringKeys)->Arg(100)->Arg(10000);

static void BM_DictionaryInsertIntKeys(benchmark::State& state) {
    const intptr_t count = state.range(0);
    __Integer* value = new __Integer(1);
    for (auto _ : state) {
        __Dictionary* dict = new __Dictionary();
        // Keys are the dense run 0 to count - 1, with no string building or hashing of text
        // involved.
        for (intptr_t key = 0; key < count; ++key) {
            dict->setObject(value, key);
        }
        benchmark::DoNotOptimize(dict->count());
        dict->release();
    }
    value->release();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictionaryInsertIntKeys)->Arg(100)->Arg(10000);

static void BM_DictionaryLookupIntKeys(benchmark::State& state) {
    const intptr_t count = state.range(0);
    __Dictionary* dict = new __Dictionary();
    __Integer* value = new __Integer(1);
    for (intptr_t key = 0; key < count; ++key) {
        dict->setObject(value, key);
    }
    for (auto _ : state) {
        for (intptr_t key = 0; key < count; ++key) {
            benchmark::DoNotOptimize(dict->objectForKey(key));
        }
    }
    dict->release();
    value->release();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictionaryLookupIntKeys)->Arg(100)->Arg(10000);
