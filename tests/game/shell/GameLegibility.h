#pragma once

// The legibility check (tests/support/Legibility.h) on the game's screens:
// the game's own touch targets (icon widgets, the in-window alert's buttons)
// beside the engine's widgets, and a ledger that checks screen after screen
// of one case, fails on every problem that is not a known fault
// (KnownLegibilityFaults.h) and skips the case, naming them, when known
// faults were all it found.

#include "engine/director/Director.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/shell/IconWithText.h"
#include "game/shell/NativeAlertLayer.h"
#include "tests/game/shell/KnownLegibilityFaults.h"
#include "tests/support/Legibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gamelegibility {

// The device profiles every screen is checked on, one case each.
inline const char* const kProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};

// An icon widget takes a touch on its touch area while it is
// enabled, takes touches, has a target and shows something; an alert's
// buttons are rectangles its layer draws and hit-tests itself.
inline bool findGameTargets(engine::Node* node, std::vector<legibility::Target>* targets) {
    if (auto* widget = dynamic_cast<IconWithText*>(node)) {
        engine::Sprite* icon = widget->getIconSprite();
        const bool live = widget->isEnabled() && widget->isTouchEnabled() && widget->getTarget() && icon &&
                          (icon->getOpacity() > 0 || (widget->getLabel() && widget->getLabel()->getOpacity() > 0));
        if (!live) return true;
        engine::Label* label = widget->getLabel();
        const std::string name =
            !widget->getName().empty() ? widget->getName()
            : (label && !label->getString().empty()) ? "\"" + label->getString() + "\" button"
                                                       : "icon button tag " + std::to_string(widget->getTag());
        targets->push_back(
            {name, widget, engine::RectApplyTransform(widget->getTouchArea(), widget->getNodeToWorldTransform())});
        return true;
    }
    if (auto* alert = dynamic_cast<NativeAlertLayer*>(node)) {
        const std::vector<std::string> titles = alert->getAlert() ? alert->getAlert()->getButtonTitles()
                                                                  : std::vector<std::string>();
        for (size_t i = 0; i < alert->getButtonCount(); ++i) {
            const std::string title = i < titles.size() ? titles[i] : std::to_string(i);
            targets->push_back({"alert button \"" + title + "\"", nullptr,
                                engine::RectApplyTransform(alert->getButtonRect(i), alert->getNodeToWorldTransform())});
        }
        return false;
    }
    return false;
}

// The picture of the button a text stands on: an icon widget's icon for its
// label, and an alert's button for a caption that lies on it.
inline bool findGameButton(engine::Label* label, engine::Rect* box) {
    engine::Node* parent = label ? label->getParent() : nullptr;
    if (auto* widget = dynamic_cast<IconWithText*>(parent)) {
        engine::Sprite* icon = widget->getIconSprite();
        if (!icon || widget->getLabel() != label) return false;
        *box = engine::RectApplyTransform(icon->getBoundingBox(), widget->getNodeToWorldTransform());
        return true;
    }
    if (auto* alert = dynamic_cast<NativeAlertLayer*>(parent)) {
        for (size_t i = 0; i < alert->getButtonCount(); ++i) {
            const engine::Rect rect = alert->getButtonRect(i);
            if (!rect.containsPoint(label->getPosition())) continue;
            *box = engine::RectApplyTransform(rect, alert->getNodeToWorldTransform());
            return true;
        }
    }
    return false;
}

// The text an icon widget's label was given: the widget keeps it when the
// label loses it (a font that cannot be opened at the size asked).
inline std::string textMeantFor(engine::Label* label) {
    auto* widget = dynamic_cast<IconWithText*>(label ? label->getParent() : nullptr);
    if (!widget || widget->getLabel() != label || !widget->getLabelText()) return std::string();
    return widget->getLabelText()->getCString();
}

// Whether a "|"-separated list of patterns holds the text; a pattern ending
// in "*" matches by its start, and `whole` asks for equal texts rather than
// a part (an empty pattern matches everything).
inline bool listed(const std::string& patterns, const std::string& text, bool whole) {
    size_t start = 0;
    for (;;) {
        const size_t bar = patterns.find('|', start);
        std::string pattern = patterns.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const bool prefix = !pattern.empty() && pattern.back() == '*';
        if (prefix) pattern.pop_back();
        if (pattern.empty() || (prefix && text.compare(0, pattern.size(), pattern) == 0) ||
            (!prefix && (whole ? text == pattern : text.find(pattern) != std::string::npos))) {
            return true;
        }
        if (bar == std::string::npos) return false;
        start = bar + 1;
    }
}

// The screens of one case on one profile, checked one after another: a
// problem that no known fault explains fails the case (naming the screen,
// the profile, the language when one is given, and the text); the known
// ones are kept for the case's end. A ledger of texts alone measures only
// their glyphs and edges, without frames (legibility::Settings::textsOnly).
class Ledger {
public:
    enum class Measure { Everything, TextsAlone };

    explicit Ledger(std::string profile, Measure measure = Measure::Everything, std::string language = std::string())
        : _profile(std::move(profile)), _language(std::move(language)), _measure(measure),
          _seen(knownFaults().size(), false) {}

    // Checks the running scene's subtrees `roots` (the whole scene when
    // empty) as the screen of that name.
    void check(engine::Director* director, const std::string& screen, const std::vector<engine::Node*>& roots,
               float pixelsPerPoint) {
        legibility::Settings settings;
        settings.roots = roots;
        check(director, screen, settings, pixelsPerPoint);
    }

    // The same for the nodes the predicate picks (with their subtrees).
    void check(engine::Director* director, const std::string& screen,
               const std::function<bool(engine::Node*)>& inScope, float pixelsPerPoint) {
        legibility::Settings settings;
        settings.inScope = inScope;
        check(director, screen, settings, pixelsPerPoint);
    }

    // The whole running scene, with the pieces a child must see or touch at
    // this moment and what may cover them; with `piecesOnly`, the pieces
    // alone (the texts and targets are not measured).
    void check(engine::Director* director, const std::string& screen, std::vector<legibility::Piece> pieces,
               std::function<bool(engine::Node*)> coversPieces, float pixelsPerPoint, bool piecesOnly = false) {
        legibility::Settings settings;
        settings.pieces = std::move(pieces);
        settings.coversPieces = std::move(coversPieces);
        settings.piecesOnly = piecesOnly;
        check(director, screen, settings, pixelsPerPoint);
    }

    // What counts as a modal layer on the screens checked from now on.
    void setModal(std::function<bool(engine::Node*)> modal) { _modal = std::move(modal); }

    // Fails on every known fault that applies to the screens checked here
    // but showed on none of them: mended, it must leave the table.
    void expectNoMendedFaults() const {
        for (size_t i = 0; i < knownFaults().size(); ++i) {
            const KnownFault& fault = knownFaults()[i];
            if (_seen[i] || !onProfile(fault) || !measured(fault.rule)) continue;
            const bool applies = std::any_of(_screens.begin(), _screens.end(),
                                             [&](const std::string& screen) { return listed(fault.screens, screen, true); });
            if (applies) {
                ADD_FAILURE() << "on " << _profile << " the known fault \"" << fault.reason << "\" ("
                              << legibility::ruleName(fault.rule) << " " << fault.subjects << " on " << fault.screens
                              << ") no longer shows: take it out of the table";
            }
        }
    }

    // The known faults seen, one a line; empty when there were none.
    std::string knownFaultsSeen() const {
        std::ostringstream text;
        for (const std::string& line : _known) text << line << "\n";
        return text.str();
    }

private:
    void check(engine::Director* director, const std::string& screen, legibility::Settings settings,
               float pixelsPerPoint) {
        settings.pixelsPerPoint = pixelsPerPoint;
        settings.findTargets = &findGameTargets;
        settings.findButton = &findGameButton;
        settings.textMeantFor = &textMeantFor;
        settings.textsOnly = _measure == Measure::TextsAlone;
        settings.modal = _modal;
        // LEGIBILITY_FRAMES=SCREEN keeps the frames the check reads of that screen.
        const char* frames = std::getenv("LEGIBILITY_FRAMES");
        if (frames && screen == frames) settings.framesFolder = "legibility-frames/" + screen + "_" + _profile;
        const legibility::Report report = legibility::inspect(director, settings);
        bool unknown = false;
        for (const legibility::Problem& problem : report.problems) {
            const std::string line = screen + " on " + _profile + (_language.empty() ? "" : " in " + _language) +
                                     ": " + legibility::ruleName(problem.rule) + ": " + problem.subject + " (" +
                                     problem.detail + ")";
            const size_t known = knownFaultOf(screen, problem);
            if (known < knownFaults().size()) {
                _seen[known] = true;
                _known.push_back(line + "; known: " + knownFaults()[known].reason);
            } else {
                ADD_FAILURE() << line;
                unknown = true;
            }
        }
        // The screen with what is wrong framed, for a case that fails (or for
        // every screen with a fault, known or not, when LEGIBILITY_SHEET is set).
        if (unknown || (!report.problems.empty() && std::getenv("LEGIBILITY_SHEET"))) {
            legibility::keepPicture(director, report, "legibility",
                                    screen + "_" + _profile + (_language.empty() ? "" : "_" + _language));
        }
        _screens.push_back(screen);
    }

    // Whether this ledger measures the rule.
    bool measured(legibility::Rule rule) const {
        return _measure == Measure::Everything || legibility::measuredWithoutFrames(rule);
    }

    bool onProfile(const KnownFault& fault) const {
        const std::string profiles = std::string(" ") + fault.profiles + " ";
        return std::string(fault.profiles).empty() || profiles.find(" " + _profile + " ") != std::string::npos;
    }

    // The first known fault that explains the problem; the table's size when none does.
    size_t knownFaultOf(const std::string& screen, const legibility::Problem& problem) const {
        for (size_t i = 0; i < knownFaults().size(); ++i) {
            const KnownFault& fault = knownFaults()[i];
            if (onProfile(fault) && measured(fault.rule) && problem.rule == fault.rule && listed(fault.screens, screen, true) &&
                listed(fault.subjects, problem.subject, false)) {
                return i;
            }
        }
        return knownFaults().size();
    }

    std::string _profile;
    std::string _language;
    Measure _measure;
    std::vector<bool> _seen;
    std::function<bool(engine::Node*)> _modal;
    std::vector<std::string> _known;
    std::vector<std::string> _screens;
};

} // namespace gamelegibility

// Ends a case: a known fault that no longer shows fails it; one whose
// screens showed known faults only is skipped with them as the reason.
#define GAME_LEGIBILITY_SKIP_KNOWN(ledger)                                                                        \
    do {                                                                                                          \
        (ledger).expectNoMendedFaults();                                                                          \
        const std::string known_ = (ledger).knownFaultsSeen();                                                    \
        if (!known_.empty() && !::testing::Test::HasFailure()) GTEST_SKIP() << "known faults:\n" << known_;       \
    } while (false)
