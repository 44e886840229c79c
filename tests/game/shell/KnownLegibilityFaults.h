#pragma once

// Faults of the game's screens that the legibility check finds today and
// that are known, each with what causes it: the pictures and colours drawn
// for the screens ("art:"), the code that lays them out ("code:"), or a
// size or place the game's design fixes ("specified:"). A case
// whose only problems are listed here is skipped with them as its reason; a
// listed fault that shows on none of a case's screens fails the case, so
// that each entry goes as soon as it is mended. Empty the table as the
// pictures and layouts are mended.

#include "tests/support/Legibility.h"

#include <vector>

namespace gamelegibility {

struct KnownFault {
    // Screens as the cases name them, "|" between them; a trailing "*"
    // matches the start of a name.
    const char* screens;
    // Profiles, space-separated; "" for all four.
    const char* profiles;
    legibility::Rule rule;
    // Parts of the texts or targets' names, "|" between them; "" for any.
    const char* subjects;
    const char* reason;
};

inline const std::vector<KnownFault>& knownFaults() {
    using legibility::Rule;
    static const std::vector<KnownFault> faults = {
        // The pictures and colours.
        {"parents subscribe tab|parents support tab|parents printables tab", "phone phone-hd", Rule::Contrast,
         "\"Subscribe\"|\"Support\"|\"Printables\"",
         "art: the tabs' titles, white at half opacity with an outline too thin to count on a phone, on the light "
         "sky and yellow tab pictures"},
        {"parents subscribe tab", "phone", Rule::Contrast, "Rate Us|Get Reports",
         "art: white captions on the orange rating button and the green button"},
        {"parents support tab", "phone phone-hd", Rule::Contrast, "Copy device info|Write to Us",
         "art: white captions on the light buttons of the support tab"},
        {"balancing level", "phone phone-hd", Rule::Contrast, "",
         "art: grey counts on the power-up icons, white numbers on the light weights"},
        {"balancing level", "pad", Rule::Contrast, "\"0\"", "art: grey counts on the power-up icons"},
        {"fire and water level", "phone phone-hd pad", Rule::Contrast, "",
         "art: grey counts on the power-up icons, the white number on the pump's white face"},
        {"beam balance lock", "phone phone-hd", Rule::Contrast, "", "art: white numbers on the light weights"},
        {"friendly numbers lock", "phone phone-hd", Rule::Contrast, "\"7\"", "art: white number on the bat's light face"},
        // The layout as specified.
        {"parental gate|parents gate", "phone phone-hd", Rule::SmallTarget, "icon button tag 56",
         "specified: the gate's keys stand h x 0.12 apart, 38 points on a phone, so their touch areas, grown "
         "clear of each other, stay under 44 points tall"},
        {"parents subscribe tab", "phone", Rule::SmallTarget, "fb",
         "specified: the share icons stand w / 12 apart, 40 points on a phone, so the middle one's touch area, "
         "grown clear of its neighbours, stays under 44 points wide"},
        {"parents subscribe tab|parents support tab|parents printables tab", "", Rule::CoveredTarget,
         "Subscribe|Support|Printables",
         "specified: the tabs reach a third of the top strip into the area's panel, which is drawn over them; "
         "the panel takes no touches, so the whole tab still answers"},
        // The code.
        {"friendly numbers lock question", "", Rule::OutsideWindow, "What is",
         "code: the question is laid out from the map's tiles and starts left of the window"},
        {"friendly numbers lock question", "", Rule::Covered, "What is",
         "code: the equation, drawn after the question, covers part of it"},
        {"friendly numbers lock question", "", Rule::Overlap, "",
         "code: the question is laid over the equation, and the bats' numbers over the title"},
        {"balancing level", "", Rule::OutsideWindow, "\"3\"",
         "code: the beam's lower pan and its weight hang below the window"},
    };
    return faults;
}

} // namespace gamelegibility
