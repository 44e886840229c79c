#include "game/levels/objects/BridgePlan.h"

#include <algorithm>
#include <cstdlib>

namespace bridgeplan {

namespace {

// A big block is cut only in its row of ones; the player leaves it whole.
constexpr int kLargestCutBlock = 100;

int stepsOf(const std::vector<FillTerm>& terms) {
    int steps = terms.empty() ? 0 : static_cast<int>(terms.size()) - 1;
    for (const FillTerm& term : terms) {
        if (term.kind != FillTerm::Kind::Loose) ++steps;
    }
    return steps;
}

struct FillSearch {
    const BridgeStock& stock;
    int value;
    std::vector<bool> taken;
    std::vector<FillTerm> terms;
    size_t maxTerms;
    bool found = false;
    Fill best;

    FillSearch(const BridgeStock& s, int v, const std::vector<bool>& t) : stock(s), value(v), taken(t) {
        taken.resize(stock.loose.size(), false);
        maxTerms = static_cast<size_t>(std::max(0, stock.joins)) + 1;
        // Blocks are joined two at a time, and no join may pass the largest block.
        if (value > stock.maxBlock) maxTerms = 1;
    }

    void consider() {
        const int steps = stepsOf(terms);
        if (!found || steps < best.steps || (steps == best.steps && terms.size() < best.terms.size())) {
            found = true;
            best.terms = terms;
            best.steps = steps;
        }
    }

    // Terms in a fixed order (free blocks by index, then factories by
    // index, then at most one cut, last) so that each set is tried once.
    void search(size_t nextLoose, size_t nextFactory, int remaining, int cuts) {
        if (remaining == 0) {
            consider();
            return;
        }
        if (terms.size() == maxTerms) return;
        if (found && stepsOf(terms) >= best.steps) return;
        for (size_t i = nextLoose; i < stock.loose.size(); ++i) {
            const int v = stock.loose[i];
            if (taken[i] || v <= 0 || v > remaining) continue;
            taken[i] = true;
            terms.push_back({FillTerm::Kind::Loose, static_cast<int>(i), v});
            search(i + 1, 0, remaining - v, cuts);
            terms.pop_back();
            taken[i] = false;
        }
        for (size_t f = nextFactory; f < stock.factories.size(); ++f) {
            const int v = stock.factories[f];
            if (v <= 0 || v > remaining) continue;
            terms.push_back({FillTerm::Kind::Factory, -1, v});
            search(stock.loose.size(), f, remaining - v, cuts);
            terms.pop_back();
        }
        if (cuts < stock.slices) {
            for (size_t i = 0; i < stock.loose.size(); ++i) {
                const int v = stock.loose[i];
                if (taken[i] || v <= remaining || v > kLargestCutBlock) continue;
                terms.push_back({FillTerm::Kind::Cut, static_cast<int>(i), remaining, v});
                consider();
                terms.pop_back();
            }
        }
    }
};

// The stock once `fill` is made: its free blocks used, a cut's other piece
// free, its glue and scissors spent.
BridgeStock after(const BridgeStock& stock, const Fill& fill, std::vector<bool>* taken) {
    BridgeStock rest = stock;
    for (const FillTerm& term : fill.terms) {
        if (term.kind == FillTerm::Kind::Factory) continue;
        if (term.loose >= 0) (*taken)[static_cast<size_t>(term.loose)] = true;
        if (term.kind == FillTerm::Kind::Cut) {
            rest.loose.push_back(term.from - term.value);
            taken->push_back(false);
            --rest.slices;
        }
    }
    rest.joins -= fill.terms.empty() ? 0 : static_cast<int>(fill.terms.size()) - 1;
    return rest;
}

// Both sides of a split, the first side planned first.
bool planSides(const BridgeStock& stock, int first, int second, Fill* firstFill, Fill* secondFill) {
    std::vector<bool> taken(stock.loose.size(), false);
    if (!planFill(stock, first, taken, firstFill)) return false;
    const BridgeStock rest = after(stock, *firstFill, &taken);
    if (!planFill(rest, second, taken, secondFill)) return false;
    // Terms of the second side that name a cut's piece name it by its place
    // in the rest; the piece is not free yet, so the side waits for it.
    return true;
}

// Past this many fills tried, the search gives up and answers that the
// gap can be filled: it is asked every two seconds of play, and a level is
// never ended on a guess.
constexpr long kMostFillsTried = 200000;

// Every way of making one value, each way once: free blocks by index, then
// factory blocks (a factory as often as wanted), then at most one cut, last
// (one cut always does: a block longer than what is left is cut to it, and
// one no longer is laid whole beside the rest).
struct EveryFill {
    const BridgeStock& stock;
    const std::vector<bool>& taken;
    size_t maxTerms;
    long& tried;
    // Answers whether the search may stop (the rest was made too).
    bool (*visit)(void* context, const Fill& fill);
    void* context;
    Fill fill;

    bool offer() {
        ++tried;
        return visit(context, fill);
    }

    bool search(size_t nextLoose, size_t nextFactory, int remaining) {
        if (tried > kMostFillsTried) return true;
        if (remaining == 0) return offer();
        if (fill.terms.size() == maxTerms) return false;
        for (size_t i = nextLoose; i < stock.loose.size(); ++i) {
            const int v = stock.loose[i];
            if (taken[i] || v <= 0 || v > remaining) continue;
            fill.terms.push_back({FillTerm::Kind::Loose, static_cast<int>(i), v, v});
            const bool done = search(i + 1, 0, remaining - v);
            fill.terms.pop_back();
            if (done) return true;
        }
        for (size_t f = nextFactory; f < stock.factories.size(); ++f) {
            const int v = stock.factories[f];
            if (v <= 0 || v > remaining) continue;
            fill.terms.push_back({FillTerm::Kind::Factory, -1, v, v});
            const bool done = search(stock.loose.size(), f, remaining - v);
            fill.terms.pop_back();
            if (done) return true;
        }
        if (stock.slices <= 0) return false;
        auto cutFrom = [&](int loose, int v) {
            fill.terms.push_back({FillTerm::Kind::Cut, loose, remaining, v});
            const bool done = offer();
            fill.terms.pop_back();
            return done;
        };
        for (size_t i = 0; i < stock.loose.size(); ++i) {
            if (!taken[i] && stock.loose[i] > remaining && cutFrom(static_cast<int>(i), stock.loose[i])) return true;
        }
        for (int v : stock.factories) {
            if (v > remaining && cutFrom(-1, v)) return true;
        }
        return false;
    }
};

bool makeFrom(const BridgeStock& stock, const std::vector<bool>& taken, const std::vector<int>& values, size_t at,
              long& tried);

struct NextValue {
    const BridgeStock& stock;
    const std::vector<bool>& taken;
    const std::vector<int>& values;
    size_t at;
    long& tried;
};

bool makeTheRest(void* context, const Fill& fill) {
    auto* next = static_cast<NextValue*>(context);
    std::vector<bool> taken = next->taken;
    const BridgeStock rest = after(next->stock, fill, &taken);
    return makeFrom(rest, taken, next->values, next->at + 1, next->tried);
}

bool makeFrom(const BridgeStock& stock, const std::vector<bool>& taken, const std::vector<int>& values, size_t at,
              long& tried) {
    if (at == values.size()) return true;
    const int value = values[at];
    if (value <= 0) return false;
    size_t maxTerms = static_cast<size_t>(std::max(0, stock.joins)) + 1;
    // Joins are made two blocks at a time, and none may pass the largest block.
    if (value > stock.maxBlock) maxTerms = 1;
    NextValue next{stock, taken, values, at, tried};
    EveryFill every{stock, taken, maxTerms, tried, &makeTheRest, &next, Fill()};
    return every.search(0, 0, value);
}

} // namespace

bool canMakeAll(const BridgeStock& stock, const std::vector<int>& values) {
    long tried = 0;
    const bool made = makeFrom(stock, std::vector<bool>(stock.loose.size(), false), values, 0, tried);
    return made || tried > kMostFillsTried;
}

bool canFillTriangle(const BridgeStock& stock, int total, int left, bool leftFilled, bool rightFilled) {
    if (leftFilled && rightFilled) return true;
    if (leftFilled) return canMakeAll(stock, {total - left});
    if (rightFilled) return canMakeAll(stock, {left});
    if (total < 2) return canMakeAll(stock, {left, total - left});
    for (int split = 1; split < total; ++split) {
        if (canMakeAll(stock, {split, total - split})) return true;
    }
    return false;
}

bool planFill(const BridgeStock& stock, int value, const std::vector<bool>& taken, Fill* fill) {
    if (value <= 0) return false;
    FillSearch search(stock, value, taken);
    search.search(0, 0, value, 0);
    if (!search.found) return false;
    *fill = search.best;
    return true;
}

bool planTriangle(const BridgeStock& stock, int total, int currentLeft, bool leftFilled, bool rightFilled,
                  TrianglePlan* plan, bool splitFixed) {
    if (leftFilled || rightFilled) {
        plan->left = currentLeft;
        plan->leftFill = Fill();
        plan->rightFill = Fill();
        std::vector<bool> taken(stock.loose.size(), false);
        if (!leftFilled && !planFill(stock, currentLeft, taken, &plan->leftFill)) return false;
        if (!rightFilled && !planFill(stock, total - currentLeft, taken, &plan->rightFill)) return false;
        plan->steps = plan->leftFill.steps + plan->rightFill.steps;
        return true;
    }
    bool found = false;
    bool bestFriendly = false;
    const int first = splitFixed ? currentLeft : 1;
    const int last = splitFixed ? currentLeft : total - 1;
    for (int left = first; left <= last; ++left) {
        const int right = total - left;
        Fill a, b, c, d;
        const bool leftFirst = planSides(stock, left, right, &a, &b);
        const bool rightFirst = planSides(stock, right, left, &c, &d);
        if (!leftFirst && !rightFirst) continue;
        TrianglePlan candidate;
        candidate.left = left;
        if (leftFirst && (!rightFirst || a.steps + b.steps <= c.steps + d.steps)) {
            candidate.leftFill = a;
            candidate.rightFill = b;
        } else {
            candidate.leftFill = d;
            candidate.rightFill = c;
        }
        candidate.steps = candidate.leftFill.steps + candidate.rightFill.steps;
        const bool friendly = left % 10 == 0 || right % 10 == 0;
        const bool better =
            !found || candidate.steps < plan->steps ||
            (candidate.steps == plan->steps &&
             (friendly > bestFriendly ||
              (friendly == bestFriendly && std::abs(left - currentLeft) < std::abs(plan->left - currentLeft))));
        if (better) {
            *plan = candidate;
            bestFriendly = friendly;
            found = true;
        }
    }
    return found;
}

} // namespace bridgeplan
