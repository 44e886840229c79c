// The game's JSON reader and writer on a 1 MB document, with RapidJSON's DOM
// parse of the same text in the same run as the yardstick. Goal: our parse
// takes at most 5 times RapidJSON's time.

#include "game/base/Json.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <string>

namespace {

constexpr size_t kDocumentSize = 1 << 20;

// Records of nested objects and arrays, strings with escapes and numbers of
// every form, until the text reaches 1 MB. The same text on every run.
const std::string& document() {
    static const std::string text = [] {
        std::string out = "[";
        unsigned int seed = 12345;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        for (int record = 0; out.size() < kDocumentSize - 600; ++record) {
            if (record > 0) {
                out += ",\n";
            }
            out += "{\"id\": " + std::to_string(record) + ", \"name\": \"Learner \\\"" + std::to_string(next()) +
                   "\\\" caf\\u00e9\\n\\ttab \\\\ \\ud83d\\ude00\", ";
            out += "\"scores\": [" + std::to_string(next()) + ", -" + std::to_string(next()) + ".25, " +
                   std::to_string(next() % 10) + ".5e-3, 1E+" + std::to_string(next() % 30) + "], ";
            out += "\"levels\": [";
            for (int level = 0; level < 3; ++level) {
                out += std::string(level ? ", " : "") + "{\"level\": \"lvl" + std::to_string(next() % 90) +
                       "\", \"stars\": " + std::to_string(next() % 4) + ", \"done\": " +
                       (next() % 2 ? "true" : "false") + ", \"time\": " + std::to_string(next()) + ".75" +
                       ", \"steps\": [" + std::to_string(next() % 50) + ", " + std::to_string(next() % 50) +
                       "], \"note\": null}";
            }
            out += "], \"settings\": {\"audio\": {\"music\": true, \"sound\": false}, \"grade\": \"G" +
                   std::to_string(next() % 6) + "\"}}";
        }
        out += "]";
        return out;
    }();
    return text;
}

json::value parseOurs(const std::string& text) { return json::parse(text.data(), text.data() + text.size()); }

// Parsing alone: the document is dropped outside the timed part, as for RapidJSON below.
void BM_JsonParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        json::value v = parseOurs(text);
        benchmark::DoNotOptimize(v.items.get());
        state.PauseTiming();
        v = json::value();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

// Parsing and dropping the document, the whole cost of reading it once.
void BM_JsonParseAndDrop(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        json::value v = parseOurs(text);
        benchmark::DoNotOptimize(v.items.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonParseAndDrop)->Unit(benchmark::kMillisecond);

void BM_JsonSerialize(benchmark::State& state) {
    const json::value v = parseOurs(document());
    size_t written = 0;
    for (auto _ : state) {
        const std::string out = json::serialize(v);
        written = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(written));
}
BENCHMARK(BM_JsonSerialize)->Unit(benchmark::kMillisecond);

template <bool dropTimed> void rapidJsonParse(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        auto* d = new rapidjson::Document();
        d->Parse(text.data(), text.size());
        if (d->HasParseError()) {
            state.SkipWithError("RapidJSON refused the document");
            delete d;
            break;
        }
        benchmark::DoNotOptimize(d);
        if (!dropTimed) {
            state.PauseTiming();
        }
        delete d;
        if (!dropTimed) {
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_RapidJsonDomParse(benchmark::State& state) { rapidJsonParse<false>(state); }
BENCHMARK(BM_RapidJsonDomParse)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDomParseAndDrop(benchmark::State& state) { rapidJsonParse<true>(state); }
BENCHMARK(BM_RapidJsonDomParseAndDrop)->Unit(benchmark::kMillisecond);

} // namespace
