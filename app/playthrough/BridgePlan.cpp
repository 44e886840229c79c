#include "app/playthrough/BridgePlan.h"

#include <algorithm>
#include <cstdlib>

namespace playthrough {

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
                terms.push_back({FillTerm::Kind::Cut, static_cast<int>(i), remaining});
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
        (*taken)[static_cast<size_t>(term.loose)] = true;
        if (term.kind == FillTerm::Kind::Cut) {
            rest.loose.push_back(stock.loose[static_cast<size_t>(term.loose)] - term.value);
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

} // namespace

bool planFill(const BridgeStock& stock, int value, const std::vector<bool>& taken, Fill* fill) {
    if (value <= 0) return false;
    FillSearch search(stock, value, taken);
    search.search(0, 0, value, 0);
    if (!search.found) return false;
    *fill = search.best;
    return true;
}

bool planTriangle(const BridgeStock& stock, int total, int currentLeft, bool leftFilled, bool rightFilled,
                  TrianglePlan* plan) {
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
    for (int left = 1; left < total; ++left) {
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

} // namespace playthrough
