// Writes the tips fuzzer's seeds into the folder it is given: tips files
// written by the tips tool's writer from sources that use every tip type
// and key, the game's own sources among them.

#include "fuzz/SeedFolder.h"
#include "tools/tips/TipsSource.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kSources[] = {
    "TapBlockFactory\nTapWaterFactory repeatAfter=0.5\nTapShootButton\n",
    "DragDropBlock stopNotification=block_joined dragNodeTag=1 dropNodeTag=1 repeatAfter=1\n"
    "DragDropBlock stopNotification=snapped_to_simple_connector dragNodeTag=1 dropNodeTag=2 "
    "nestedChildTag=3\n",
    "DragDropWeight stopNotification=snapped_to_beam_balance_connector dragNodeTag=1 dropNodeTag=2 weight=2 "
    "isInverse=true\nDragDropWeight stopNotification=block_removed dragNodeTag=10 dropNodeTag=24\n",
    "SliceBlock repeatAfter=0\nDragTriangle repeatAfter=0\n",
    "CollectPowerUp startNotification=player_powerup_collision power_up_tag=16\n"
    "HighlightPowerUpPanel power_up_tag=17\nPlayVoice voice=\"a,,b\" startNotification=go\n",
    "EnableTouchesOnBlockFactory isTouchEnabled=false\nEnableTouchesOnWaterFactory isTouchEnabled=true\n"
    "EnableTouchesOnUserInputObjects isTouchEnabled=true startNotification=go\n"
    "EnableTouchesOnSnappedUserInputObjects isTouchEnabled=false\n"
    "ChangeZOrderOfUserInputObjects zOrder=5\nSetVisibilityOfPowerUpPanel isVisible=false\n"
    "SetVisibilityOfBlockFactory isVisible=true\nSetVisibilityOfUserInputObjects isVisible=false\n",
};

} // namespace

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    seeds::Seeds written;
    for (const char* source : kSources) {
        std::vector<tips::Tip> list;
        std::string error;
        if (!tips::parseTips(source, &list, &error)) {
            std::fprintf(stderr, "make_tips_corpus: %s\n", error.c_str());
            return 1;
        }
        written.emplace_back("seed-" + std::to_string(written.size()) + ".json", tips::tipsJson(list));
    }
    // Tips nested past the engine's limit.
    seeds::addPastLimitSeeds(&written, "tips", ".json", R"({"AfterStart": )", "[", "", "]", "}");
    return seeds::writeAll(folder, written) ? 0 : 1;
}
