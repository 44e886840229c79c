/*
 * Samples the running game during each pause before a move and collects what is wrong with how the
 * needed numbers show. Placement is read at intervals, pixels only at the end of the pause or
 * where a tip's hand meets a number. Findings pass through one filter that keeps a single report
 * per fault key for the play, and a look that adds a report also saves the screen. A new play has
 * to be started before its first pause, and its findings taken before the next play starts, which
 * discards them.
 */
#include "app/playthrough/PauseSight.h"

#include "app/playthrough/NeededNumbers.h"

#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"

#include <sys/stat.h>

#include <algorithm>

namespace playthrough {

namespace {

// Frames between two looks at where the numbers lie.
constexpr long kLookEvery = 15;

// Every node under the root that shows, for which `is` holds.
void find(engine::Node* root, bool (*is)(engine::Node*), std::vector<engine::Node*>& found) {
    // A hidden node hides its whole subtree, so the walk stops there.
    if (!root || !root->isVisible()) return;
    if (is(root)) found.push_back(root);
    for (engine::Node* child : root->getChildren()) find(child, is, found);
}

} // namespace

PauseSight::PauseSight(engine::Director* director, std::string profile)
    : _check(director, SightRules{&nameOfNode, &dimsTheLevel}), _profile(std::move(profile)), _director(director) {}

void PauseSight::startPlay(const std::string& folder, const std::string& code) {
    _told.clear();
    _faults.clear();
    _folder = folder;
    _code = code;
    _kept = 0;
}

void PauseSight::look(BaseLevel* level, engine::Scene* scene, long frame, long frames) {
    const bool last = frame + 1 >= frames;
    // Counts belong to one pause, so two looks in different pauses never add up to a report.
    if (frame == 0) _seen.clear();
    if (frame % kLookEvery != 0 && !last) return;
    const std::vector<Number> numbers = neededNumbers(level, scene);
    if (numbers.empty()) return;
    // A pause of one look tells what that look saw.
    const int looks = frames > kLookEvery ? 2 : 1;
    std::vector<SightFault> placed;
    for (const SightFault& fault : _check.placeOf(numbers)) {
        // Equality, not at least, hands a lasting fault on once per pause. With 40 frames the
        // looks fall on frames 0, 15, 30 and 39, and a fault present throughout is passed on at
        // 15.
        if (++_seen[fault.key] == looks) placed.push_back(fault);
    }
    bool seen = tell(placed);
    if (last) {
        // The call stands before the or, since a true value on the left would skip it and lose its
        // faults.
        seen = tell(_check.pixelsOf(numbers)) || seen;
    } else {
        // The hand passes over a number: how much of it does it hide?
        const std::vector<Number> under = underTheHand(scene, numbers);
        if (!under.empty()) seen = tell(_check.pixelsOf(under)) || seen;
    }
    if (seen) keepScreen();
}

void PauseSight::keepScreen() {
    if (_folder.empty()) return;
    auto* view = dynamic_cast<engine::GLViewImpl*>(_director->getOpenGLView());
    engine::EngEGLView* platform = view ? view->getPlatformView() : nullptr;
    StillFrame still(_director);
    if (!platform || !still.drawScene()) return;
    ::mkdir(_folder.c_str(), 0755);
    platform->saveFrameToPNG(_folder + "/" + _code + "-sight-" + std::to_string(++_kept) + ".png");
}

std::vector<Number> PauseSight::underTheHand(engine::Scene* scene, const std::vector<Number>& numbers) const {
    std::vector<Number> under;
    std::vector<engine::Node*> hands;
    find(scene, &isTipHand, hands);
    for (engine::Node* hand : hands) {
        std::vector<PixelBox> drawn;
        for (engine::Node* part : hand->getChildren()) {
            const std::vector<PixelBox> boxes = _check.drawnBoxesOf(part);
            drawn.insert(drawn.end(), boxes.begin(), boxes.end());
        }
        for (const Number& number : numbers) {
            bool met = false;
            for (const PixelBox& glyph : _check.boxesOf(number.node)) {
                for (const PixelBox& box : drawn) {
                    // The overlap of the two boxes: 10 to 20 against 15 to 30 gives 15 to 20,
                    // while boxes lying apart give a left beyond the right.
                    const PixelBox common{std::max(glyph.left, box.left), std::max(glyph.bottom, box.bottom),
                                          std::min(glyph.right, box.right), std::min(glyph.top, box.top)};
                    met = met || !common.empty();
                }
            }
            if (met) under.push_back(number);
        }
    }
    return under;
}

bool PauseSight::tell(const std::vector<SightFault>& faults) {
    bool told = false;
    for (const SightFault& fault : faults) {
        // The key decides, not the text, because the text can carry a pixel count or share that
        // changes from look to look.
        if (!_told.insert(fault.key).second) continue;
        _faults.push_back(fault.text + " on the " + _profile + " profile");
        told = true;
    }
    return told;
}

std::vector<std::string> PauseSight::takeFaults() {
    std::vector<std::string> taken;
    // The swap empties the list but leaves the told keys, so a fault already taken does not come
    // back in the same play.
    taken.swap(_faults);
    return taken;
}

} // namespace playthrough
