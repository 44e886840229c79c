/*
 * Works out which player move each tip in a level's tips file teaches, and records a failure when
 * such a move is made before its hint was seen. begin() loads the list, look() marks the entries
 * whose hint is showing, and moveMade() settles one entry and then clears the marks. A look is
 * therefore needed before each move, or that move finds its hint unseen. Running tips are matched
 * to entries by source path and by place in the file's array.
 */
#include "app/playthrough/HintWatch.h"

#include "engine/platform/FileUtils.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/LevelObject.h"
#include "game/tips/Tip.h"
#include "game/tips/TipsBuilder.h"

#include <cstdlib>

namespace playthrough {

namespace {

// A scalar member's text, empty when the tip has none.
std::string textOf(const json::value& tip, const char* key) {
    if (tip.type != json::kind::object || !tip.members) return "";
    auto found = tip.members->find(key);
    if (found == tip.members->end() || found->second.type == json::kind::object ||
        found->second.type == json::kind::array) {
        return "";
    }
    return found->second.text;
}

// A tag as the tips read it: a number truncated toward zero.
long tagOf(const json::value& tip, const char* key) {
    // Text with no leading number, or no text at all, gives 0; "12.9" gives 12.
    return static_cast<long>(std::strtod(textOf(tip, key).c_str(), nullptr));
}

} // namespace

bool tipsFileOf(BaseLevel* level, std::string* path, std::string* name) {
    // Cleared first, so a false return leaves both strings empty, whatever they held before.
    path->clear();
    name->clear();
    LevelConfiguration* configuration =
        level && level->getGameBoard() ? level->getGameBoard()->getLevelConfiguration() : nullptr;
    const std::string onboarding = configuration ? configuration->getOnboardingName() : std::string();
    if (onboarding.empty()) return false;
    *name = onboarding + ".tips";
    *path = TipsBuilder::tipsFilePath(onboarding);
    return true;
}

// Leaves the move untouched when it returns false, so callers must test the result before using
// it.
bool HintWatch::taughtMove(const json::value& tip, Move* move) {
    const std::string type = textOf(tip, "type");
    if (type == "TapBlockFactory") {
        *move = Move::FactoryTap;
    } else if (type == "TapWaterFactory") {
        *move = Move::Pump;
    } else if (type == "TapShootButton") {
        *move = Move::Throw;
    } else if (type == "SliceBlock") {
        *move = Move::Cut;
    } else if (type == "DragTriangle") {
        *move = Move::Slide;
    } else if (type == "DragDropBlock" || type == "DragDropWeight") {
        // The same tag at both ends carries one loose object onto another.
        const long drag = tagOf(tip, "dragNodeTag");
        // Tested before block and weight are told apart, so equal tags mean a join for both. Two
        // absent tags both read as 0 and match as well.
        if (drag == tagOf(tip, "dropNodeTag")) {
            *move = Move::Join;
        } else if (type == "DragDropBlock") {
            *move = Move::Drop;
        } else {
            // A weight the beam holds is carried off it; a loose one onto it.
            *move = drag == kTagHeldUserInputObject ? Move::Unhang : Move::Hang;
        }
    } else {
        return false;
    }
    return true;
}

std::string HintWatch::describe(Move move) {
    switch (move) {
    case Move::FactoryTap: return "a tap on the factory";
    case Move::Pump: return "a pump";
    case Move::Throw: return "a throw";
    case Move::Join: return "a join";
    case Move::Drop: return "a block into the gap";
    case Move::Hang: return "a weight onto the beam";
    case Move::Unhang: return "a weight off the beam";
    case Move::Cut: return "a cut";
    case Move::Slide: return "a slide of the triangle";
    }
    return "a move";
}

// The result tells whether the "AfterStart" array could be read, not whether it teaches anything:
// an array of unrecognised types gives true with an empty list.
bool taughtBy(const std::string& path, std::vector<TaughtTip>* taught) {
    taught->clear();
    const std::string text = path.empty() ? "" : engine::FileUtils::getInstance()->getStringFromFile(path);
    json::value root;
    try {
        root = json::parse(text.data(), text.data() + text.size(), path);
    } catch (const json::exception&) {
        root = json::value();
    }
    const json::value* chain = nullptr;
    if (root.type == json::kind::object && root.members) {
        auto found = root.members->find("AfterStart");
        if (found != root.members->end()) chain = &found->second;
    }
    if (!chain || chain->type != json::kind::array || !chain->items) return false;
    const json::array& tips = *chain->items;
    for (size_t i = 0; i < tips.size(); ++i) {
        TaughtTip tip;
        if (!HintWatch::taughtMove(tips[i], &tip.move)) continue;
        // The place counts skipped tips too: if item 0 teaches no move and item 1 does, the first
        // entry gets index 1. look() relies on this to match getSourceIndex().
        tip.index = static_cast<int>(i);
        tip.type = textOf(tips[i], "type");
        taught->push_back(tip);
    }
    return true;
}

void HintWatch::begin(BaseLevel* level) {
    _path.clear();
    _name.clear();
    _taught.clear();
    _failures.clear();
    // Having no tips file is no failure: the list stays empty and later calls find nothing to
    // check.
    if (!tipsFileOf(level, &_path, &_name)) return;
    std::vector<TaughtTip> tips;
    if (!taughtBy(_path, &tips)) {
        // The level plays on without its tips: none of its hints can show.
        _failures.push_back("the hints of " + _name + " cannot be read from \"" + _path + "\"");
        return;
    }
    for (const TaughtTip& tip : tips) _taught.push_back({tip.index, tip.move, false, false});
}

void HintWatch::look() {
    if (_taught.empty()) return;
    for (Tip* tip : Tip::running()) {
        if (tip->getSourceName() != _path || !tip->isHintShowing()) continue;
        for (Taught& taught : _taught) {
            // Looks only ever set the mark, so a hint seen once since the last move counts even if
            // it is hidden again by then.
            if (taught.index == tip->getSourceIndex()) taught.shown = true;
        }
    }
}

// Records at most one failure, for the first running tip of this file. With none running, the lost
// touch is not recorded.
void HintWatch::touchLost(Move move) {
    for (Tip* tip : Tip::running()) {
        if (tip->getSourceName() != _path) continue;
        std::string what = "its tip " + tip->getTypeName();
        for (const Taught& taught : _taught) {
            if (taught.index == tip->getSourceIndex()) what = "its hint for " + describe(taught.move);
        }
        _failures.push_back(describe(move) + " reached nothing while " + _name + " ran " + what);
        return;
    }
}

// Two unsettled pump entries take two pumps before this turns false.
bool HintWatch::stillTeaches(Move move) const {
    for (const Taught& taught : _taught) {
        if (!taught.settled && taught.move == move) return true;
    }
    return false;
}

void HintWatch::moveMade(Move move) {
    // The file's first tip for such a move that no move has answered yet:
    // tips run in the file's order, each until its move is made.
    for (Taught& taught : _taught) {
        if (taught.settled || taught.move != move) continue;
        // Settled even if its hint never showed, so an entry is reported at most once and the next
        // move of that kind goes to the next entry.
        taught.settled = true;
        if (!taught.shown) _failures.push_back("the hint of " + _name + " for " + describe(move) + " never showed");
        break;
    }
    // Each look counts for the move that follows it.
    for (Taught& taught : _taught) taught.shown = false;
}

} // namespace playthrough
