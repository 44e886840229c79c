#include "game/levels/scenes/OutOfPower.h"

#include <climits>
#include <cmath>

FireVerdict firesCanBePutOut(const std::vector<FireAhead>& fires, const WaterStock& stock) {
    // In long long: a map's water and intensities may be any int.
    long long water = stock.water < 0 ? LLONG_MAX / 4 : stock.water;
    long long ball = stock.atNozzle;
    long long flying = stock.flying;
    int throws = stock.throws;
    for (const FireAhead& fire : fires) {
        if (fire.goingOut || fire.intensity <= 0) continue;
        long long need = fire.intensity <= 4 ? 1 : static_cast<long long>(fire.intensity) - 4;
        // Water on its way lands on the first fire it meets.
        need -= flying;
        flying = 0;
        if (need <= 0) continue;
        const long long have = ball;
        ball = 0;
        if (have >= need) {
            // The nozzle throws what hangs there even with no throw left.
            if (throws > 0) --throws;
            continue;
        }
        const long long missing = need - have;
        if (stock.unit <= 0 || water < missing) return FireVerdict::NotEnoughWater;
        // Pumping needs a throw left, and the throw takes it.
        if (throws <= 0) return FireVerdict::NoThrowsLeft;
        --throws;
        const long long pumps = (missing + stock.unit - 1) / stock.unit;
        const long long pumped = pumps * stock.unit;
        water = pumped >= water ? 0 : water - pumped;
    }
    return FireVerdict::CanBePutOut;
}

namespace {

constexpr size_t kMostWeightsTried = 14;
// Torques are sums of levers of hundredths times whole values: closer than
// this they are the same.
constexpr double kSameTorque = 1e-3;

struct BalanceSearch {
    std::vector<BalanceChain> chains;
    const std::vector<int>& weights;
    // What hangs on each chain, past int's range if need be.
    std::vector<long long> sums;

    bool balanced() const {
        double left = 0.0;
        double right = 0.0;
        for (size_t i = 0; i < chains.size(); ++i) {
            const double torque = static_cast<double>(chains[i].lever) * static_cast<double>(sums[i]);
            if (chains[i].side < 0) left += torque;
            if (chains[i].side > 0) right += torque;
        }
        return std::fabs(left + right) < kSameTorque && std::fabs(right) >= kSameTorque;
    }

    // Each object in turn: left off, or hung on a chain with room.
    bool search(size_t next) {
        if (next == weights.size()) return balanced();
        if (search(next + 1)) return true;
        for (size_t i = 0; i < chains.size(); ++i) {
            if (chains[i].room <= 0) continue;
            --chains[i].room;
            sums[i] += weights[next];
            const bool found = search(next + 1);
            sums[i] -= weights[next];
            ++chains[i].room;
            if (found) return true;
        }
        return false;
    }
};

} // namespace

bool beamCanBalance(const std::vector<BalanceChain>& chains, const std::vector<int>& weights) {
    if (weights.size() > kMostWeightsTried) return true;
    BalanceSearch search{chains, weights, {}};
    for (const BalanceChain& chain : chains) search.sums.push_back(chain.fixed);
    return search.search(0);
}
