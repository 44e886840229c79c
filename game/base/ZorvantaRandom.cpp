/*
 * Turns raw 32-bit draws into bounded integers, random strings and grid border cells. Each draw
 * comes from random(), which asks the installed source first, and ranges are formed in randomInt.
 * The exclusion methods convert or box their arguments and end in randomIntExcluding, which
 * redraws until a value is allowed or its rounds run out. The draw source is a process-wide static
 * without a lock, so it outlasts the instance of a frame.
 */
#include "game/base/ZorvantaRandom.h"

#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaConfiguration.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Returns a reference, so that setDrawSource can assign through it. The function is built on first
// use and starts out empty.
std::function<uint32_t()>& drawSource() {
    static std::function<uint32_t()> source;
    return source;
}

int valueOf(const engine::__Integer* box) { return box != nullptr ? box->getValue() : 0; }

// Bounds the redraws when the whole range is excluded: 5 to 5 without 5 would otherwise loop
// forever.
constexpr int kExclusionRounds = 100;

} // namespace

ZorvantaRandom* ZorvantaRandom::getInstance() { return FrameInstance<ZorvantaRandom>::get(); }

void ZorvantaRandom::setDrawSource(std::function<uint32_t()> source) { drawSource() = std::move(source); }

ZorvantaRandom::~ZorvantaRandom() { FrameInstance<ZorvantaRandom>::forget(this); }

bool ZorvantaRandom::init() { return true; }

uint32_t ZorvantaRandom::random() {
    const auto& source = drawSource();
    return source ? source() : arc4random();
}

engine::__String* ZorvantaRandom::randomString(int n) {
    std::string text;
    // A negative n would become a huge size_t and make reserve throw; the loop below does not run
    // for it.
    if (n > 0) {
        text.reserve(static_cast<size_t>(n));
    }
    for (int i = 0; i < n; ++i) {
        // alphabetLength must match the alphabet's size, as the remainder is used as an index: a
        // draw of 63 gives 63 % 62 = 1, the letter "b".
        text += alphabet[random() % static_cast<uint32_t>(alphabetLength)];
    }
    return engine::__String::create(text);
}

engine::__String* ZorvantaRandom::randomId() { return randomString(36); }

int ZorvantaRandom::randomInt(int a, int b) {
    // Order the bounds, then clamp: for (7, -3) low is 0 and high 7, so a draw of 21 gives 21 % 8
    // = 5. The span is at least 1, so the remainder never divides by zero.
    const int64_t low = std::max(0, std::min(a, b));
    const int64_t high = std::max(0, std::max(a, b));
    // 64-bit so that the span of [0, INT_MAX] does not overflow.
    return static_cast<int>(low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1)));
}

engine::__Array* ZorvantaRandom::randomBorderCell() {
    const int n = ZorvantaConfiguration::getInstance()->getGridSize();
    // The three draws come in the order side, end, along; an installed source has to supply them
    // so.
    const int side = randomInt(0, 1);
    const int end = randomInt(0, 1);
    const int along = randomInt(0, n - 1);
    const int edge = end == 1 ? n - 1 : 0;
    const int outside = end == 1 ? n : -1;
    int x = along;
    int y = edge;
    int outsideX = along;
    int outsideY = outside;
    // Side 0 fixes y and side 1 fixes x. With n = 5, end = 1 and along = 2, side 0 gives cell (2,
    // 4) with (2, 5) outside, and side 1 gives (4, 2) with (5, 2) outside.
    if (side == 1) {
        x = edge;
        y = along;
        outsideX = outside;
        outsideY = along;
    }
    gameLog("X: %f, Y: %f", static_cast<double>(x), static_cast<double>(y));
    return engine::__Array::create(engine::__Integer::create(x), engine::__Integer::create(y),
                                   engine::__Integer::create(outsideX), engine::__Integer::create(outsideY), nullptr);
}

int ZorvantaRandom::randomIntExcludingValue(int low, int high, int excluded) {
    engine::__Array* list = engine::__Array::create(engine::__Integer::create(excluded), nullptr);
    return valueOf(randomIntExcluding(engine::__Integer::create(low), engine::__Integer::create(high), list));
}

engine::__Integer* ZorvantaRandom::randomIntegerExcluding(engine::__Integer* low, engine::__Integer* high,
                                                          engine::__Integer* excluded) {
    engine::__Array* list = excluded != nullptr ? engine::__Array::create(excluded, nullptr) : nullptr;
    return randomIntExcluding(low, high, list);
}

engine::__Integer* ZorvantaRandom::randomIntegerExcludingInteger(engine::__Integer* low, engine::__Integer* high,
                                                                 engine::__Integer* excluded) {
    return randomIntegerExcluding(engine::__Integer::create(valueOf(low)), engine::__Integer::create(valueOf(high)),
                                  excluded != nullptr ? engine::__Integer::create(excluded->getValue()) : nullptr);
}

engine::__Integer* ZorvantaRandom::randomIntegerExcludingString(engine::__Integer* low, engine::__Integer* high,
                                                                engine::__String* excluded) {
    // Text without a leading number excludes 0, while a null string excludes nothing.
    return randomIntegerExcluding(low, high,
                                  excluded != nullptr ? engine::__Integer::create(std::atoi(excluded->getCString()))
                                                      : nullptr);
}

engine::__Integer* ZorvantaRandom::randomIntExcluding(engine::__Integer* low, engine::__Integer* high,
                                                      engine::__Array* excluded) {
    // No list stands for [-1]: draws are never negative, so the first one is taken.
    std::vector<int> values{-1};
    if (excluded != nullptr) {
        values.clear();
        for (ssize_t i = 0; i < excluded->count(); ++i) {
            // Entries that are not boxed integers are skipped; a list of nothing else counts as
            // empty.
            if (auto* box = dynamic_cast<engine::__Integer*>(excluded->getObjectAtIndex(i))) {
                values.push_back(box->getValue());
            }
        }
    }
    // front() below needs at least one value.
    if (values.empty()) {
        return engine::__Integer::create(randomInt(valueOf(low), valueOf(high)));
    }
    // Starting from an excluded value makes the first round draw. Excluding [2] from 1 to 3 with
    // draws giving 2, then 3: the start value 2 and the drawn 2 are rejected, 3 ends the loop.
    int candidate = values.front();
    for (int round = 0; round < kExclusionRounds; ++round) {
        if (std::find(values.begin(), values.end(), candidate) == values.end()) {
            break;
        }
        // The value drawn in the last round leaves the loop without being checked.
        candidate = randomInt(valueOf(low), valueOf(high));
    }
    return engine::__Integer::create(candidate);
}

engine::__Integer* ZorvantaRandom::randomIntegerExcludingArray(engine::__Integer* low, engine::__Integer* high,
                                                               engine::__Array* excluded) {
    return randomIntExcluding(engine::__Integer::create(valueOf(low)), engine::__Integer::create(valueOf(high)),
                              excluded);
}
