/*
 * Turns a level's onboarding name into a linked chain of tips and starts it. startLevelTips calls
 * buildTips, which checks the name and the file's size, parses the "AfterStart" array and has
 * createTip make and link a tip for each known type. Until the first tip is started the chain
 * belongs to the builder, so a failure midway releases it; after that the tips release themselves.
 * Over-limit files and reading errors surface as exceptions, which startLevelTips turns into one
 * log line and the notification that the tips are over.
 */
#include "game/tips/TipsBuilder.h"

#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/LevelLimits.h"
#include "game/levels/objects/LevelObject.h"
#include "game/tips/DragDropTips.h"
#include "game/tips/DragTriangleTip.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/StateTips.h"
#include "game/tips/TapTips.h"
#include "game/tips/VoiceTips.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// The tip classes by their "type" text (names compare exactly).
const std::map<std::string, std::function<Tip*()>>& tipTypes() {
    // Built once, on first use. Each entry makes a new tip with its creation reference, which
    // passes to the chain. Several types share a class and differ only in the tag or group they
    // hand it.
    static const std::map<std::string, std::function<Tip*()>> types = {
        {"TapBlockFactory", [] { return new TapFactoryTip(6); }},
        {"TapWaterFactory", [] { return new TapFactoryTip(26); }},
        {"TapShootButton", [] { return new TapShootButtonTip(); }},
        {"DragDropBlock", [] { return new DragDropBlockTip(); }},
        {"DragDropWeight", [] { return new DragDropWeightTip(); }},
        {"SliceBlock", [] { return new SliceBlockTip(); }},
        {"DragTriangle", [] { return new DragTriangleTip(); }},
        {"CollectPowerUp", [] { return new CollectPowerUpTip(); }},
        {"PlayVoice", [] { return new PlayVoiceTip(); }},
        {"HighlightPowerUpPanel", [] { return new HighlightPowerUpPanelTip(); }},
        {"EnableTouchesOnBlockFactory", [] { return new EnableTouchesOnTip(BLOCK_FACTORY); }},
        {"EnableTouchesOnWaterFactory", [] { return new EnableTouchesOnTip(WATER_FACTORY); }},
        {"EnableTouchesOnUserInputObjects", [] { return new EnableTouchesOnTip(USER_INPUT_OBJECTS); }},
        {"EnableTouchesOnSnappedUserInputObjects",
         [] { return new EnableTouchesOnTip(SNAPPED_USER_INPUT_OBJECTS); }},
        {"ChangeZOrderOfUserInputObjects", [] { return new ChangeZOrderOfTip(USER_INPUT_OBJECTS); }},
        {"SetVisibilityOfPowerUpPanel", [] { return new SetVisibilityOfTip(POWER_UP_PANEL); }},
        {"SetVisibilityOfBlockFactory", [] { return new SetVisibilityOfTip(BLOCK_FACTORY); }},
        {"SetVisibilityOfUserInputObjects", [] { return new SetVisibilityOfTip(USER_INPUT_OBJECTS); }},
    };
    return types;
}

// The key the builder read last, for the log line of a reading error.
std::string lastKey;

// Notes the key before any check, so a missing member can be named in the log. The result points
// into the given object and lasts no longer than it.
const json::value& requiredMember(const json::value& object, const char* key) {
    lastKey = key;
    if (object.type != json::kind::object || !object.members) throw json::invalid_type_cast();
    auto found = object.members->find(key);
    if (found == object.members->end()) throw json::invalid_index();
    return found->second;
}

// Tips built but never started hold their own reference: a failed build
// releases them.
void releaseChain(Tip* first) {
    while (first) {
        // Read before the release, which may delete the tip that holds the link.
        Tip* next = first->getNext();
        first->release();
        first = next;
    }
}

} // namespace

TipsBuilder* TipsBuilder::create() {
    return createAutoreleased<TipsBuilder>();
}

// Gives an empty path for a refused name. The ".." test looks anywhere in the name, so "a..b" is
// refused as well as "../a".
std::string TipsBuilder::tipsFilePath(const std::string& onboardingName) {
    // The name comes from the level's map: it may name a file of the tips
    // folder only.
    if (onboardingName.empty() || onboardingName.find('/') != std::string::npos ||
        onboardingName.find('\\') != std::string::npos || onboardingName.find("..") != std::string::npos) {
        return "";
    }
    char path[512];
    const int length = std::snprintf(path, sizeof path, kTipsFileFormat, onboardingName.c_str());
    // snprintf returns the length the whole path needs, so 512 or more means it was cut. Such a
    // path is refused, since a shortened one could name a different file; 511 characters still
    // fit.
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) return "";
    return path;
}

// Returns null when there is nothing to run: no board, configuration or name, a refused name, an
// empty list, or a list with only unknown types. Throws TipsOverLimit or a json::exception when
// the file itself is at fault. Otherwise the caller gets the first tip, which must be started or
// released.
Tip* TipsBuilder::buildTips(GameBoard* board) {
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    const std::string name = configuration ? configuration->getOnboardingName() : std::string();
    if (name.empty()) return nullptr;
    const std::string path = tipsFilePath(name);
    if (path.empty()) {
        gameLog("Tips: the onboarding name \"%s\" is no tips file name; the level has no tips", name.c_str());
        return nullptr;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const long bytes = files->getFileSize(path);
    // Checked before the file is read, so an oversized one is neither loaded nor parsed. A file of
    // exactly the limit is accepted.
    if (bytes > levellimits::kMaxTipsFileBytes) {
        throw TipsOverLimit("its file of " + std::to_string(bytes) + " bytes is larger than " +
                            std::to_string(levellimits::kMaxTipsFileBytes));
    }
    const std::string text = files->getStringFromFile(path);
    const json::value root = json::parse(text.data(), text.data() + text.size(), path);
    const json::value& tips = requiredMember(root, "AfterStart");
    if (tips.type != json::kind::array || !tips.items) throw json::invalid_type_cast();
    // Checked before the first tip is made, so there is nothing to release when this throws.
    if (tips.items->size() > static_cast<size_t>(levellimits::kMaxTips)) {
        throw TipsOverLimit("it holds " + std::to_string(tips.items->size()) + " tips, more than " +
                            std::to_string(levellimits::kMaxTips));
    }
    Tip* first = nullptr;
    Tip* previous = nullptr;
    try {
        int index = 0;
        // The file's last pump tip so far: a throw tip gives way to one like
        // it while the ball is short of the fire.
        const json::value* pump = nullptr;
        int pumpIndex = -1;
        for (const json::value& element : *tips.items) {
            Tip* tip = createTip(board, element, previous);
            // Counted before unknown types are skipped, so the source index stays the place in the
            // file. For a known, an unknown and a known type, the two tips get 0 and 2 and are
            // linked directly to each other.
            ++index;
            if (!tip) continue;
            tip->setSourceName(path);
            tip->setSourceIndex(index - 1);
            // Remembers the latest water-factory tip for the throw tips after it: with pumps at 1
            // and 3 and a throw at 4, the throw is given the one at 3. A throw before any pump
            // gets no hint. The pointer leads into the parsed root, which lives only until this
            // function returns.
            if (auto* tap = dynamic_cast<TapFactoryTip*>(tip); tap && tap->getFactoryTag() == kTagWaterFactory) {
                pump = &element;
                pumpIndex = index - 1;
            }
            if (auto* throwTip = dynamic_cast<TapShootButtonTip*>(tip); throwTip && pump) {
                throwTip->setPumpHint(*pump, pumpIndex);
            }
            previous = tip;
            if (!first) first = tip;
        }
    } catch (...) {
        // Covers the tips already linked; the one whose reading failed was released in createTip
        // and never joined the chain.
        releaseChain(first);
        throw;
    }
    return first;
}

// Makes one tip and hangs it behind the previous one. A type that is an object or array throws,
// while an unknown text only yields null, so a file may hold types this table lacks.
Tip* TipsBuilder::createTip(GameBoard* board, const json::value& tipObject, Tip* previous) {
    const json::value& type = requiredMember(tipObject, "type");
    if (type.type == json::kind::object || type.type == json::kind::array) throw json::invalid_type_cast();
    Tip* tip = nullptr;
    auto found = tipTypes().find(type.text);
    if (found != tipTypes().end()) {
        tip = found->second();
        tip->init();
        try {
            tip->initWithJson(tipObject, board);
        } catch (...) {
            // The tip is not linked yet, so its creation reference has to be dropped here or it
            // would leak.
            tip->release();
            throw;
        }
        tip->setNext(nullptr);
    }
    // Null for an unknown type; a later tip overwrites it.
    if (previous) previous->setNext(tip);
    return tip;
}

// Reads the name again only to print the path in the log. An empty reason after the try means the
// build succeeded, perhaps with no tips at all.
void startLevelTips(GameBoard* board) {
    TipsBuilder* builder = TipsBuilder::create();
    if (!builder) return;
    LevelConfiguration* configuration = board ? board->getLevelConfiguration() : nullptr;
    const std::string name = configuration ? configuration->getOnboardingName() : std::string();
    Tip* first = nullptr;
    // Whatever is wrong with the file, the level goes on without its tips.
    std::string why;
    try {
        first = builder->buildTips(board);
    } catch (const TipsOverLimit& refused) {
        why = std::string("is refused: ") + refused.what();
    } catch (const json::exception& error) {
        // An error with a place in the text is reported by its offset, such as "offset 120"; one
        // without, which carries a negative offset, by the key the builder asked for last.
        why = "cannot be read at " +
              (error.offset >= 0 ? "offset " + std::to_string(error.offset) : "key \"" + lastKey + "\"");
    }
    if (!why.empty()) {
        gameLog("Tips: %s %s; the level goes on without its tips", TipsBuilder::tipsFilePath(name).c_str(),
                why.c_str());
        // Level play waits for this notification, and no tip exists that could post it.
        engine::__NotificationCenter::getInstance()->postNotification(Tip::kFinishedExecutingTips);
        return;
    }
    // A level without tips ends here, with nothing logged or posted by this function.
    if (!first) return;
    try {
        // From here the chain looks after itself and the builder keeps no pointer to it. A first
        // tip whose start fails to read a key tears the whole chain down and posts the
        // notification through abandonChain.
        first->start();
    } catch (const json::exception& error) {
        first->abandonChain(error);
    }
}
