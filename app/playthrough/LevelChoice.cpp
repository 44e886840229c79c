#include "app/playthrough/LevelChoice.h"

namespace playthrough {

std::vector<size_t> chooseLevels(const std::vector<ListedLevel>& inSequence, const LevelChoice& choice) {
    std::vector<size_t> chosen;
    for (size_t i = 0; i < inSequence.size(); ++i) {
        const ListedLevel& level = inSequence[i];
        if (!choice.replay.empty()) {
            if (level.code == choice.replay) chosen.push_back(i);
            continue;
        }
        if (static_cast<long>(i) + 1 < choice.from) continue;
        if (!choice.type.empty() && level.type != choice.type) continue;
        if (choice.tipsOnly && !level.tips) continue;
        // The count is of the levels played, so it is taken after the type
        // and the tips.
        if (static_cast<long>(chosen.size()) >= choice.count) break;
        chosen.push_back(i);
    }
    return chosen;
}

} // namespace playthrough
