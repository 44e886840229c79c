#pragma once

// Faults of the game's screens that the legibility check finds today and
// that are known, each with what causes it: the pictures and colours drawn
// for the screens ("art:"), the code that lays them out ("code:"), or a
// size, place, colour or opacity the game's design fixes ("specified:"). A case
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
        {"parents subscribe tab|parents support tab|parents printables tab", "phone phone-hd", Rule::Contrast,
         "\"Subscribe\"|\"Support\"|\"Printables\"",
         "specified: the tabs' titles are white at opacity 127, so they show half see-through; on the tab "
         "pictures' dark middle, the darkest colour of the art, they read about 3:1 to 3.7:1, and the outline "
         "they are given is too thin to count on a phone"},
        {"onboarding|add learner", "phone phone-hd", Rule::SmallText, "\"KG\"|\"Grade ",
         "specified: the grade buttons' titles are written at the visible width x 20 / 1024, which on a phone's "
         "885 units is 9.4 points, and a button keeps its title's size whole, so on a phone-hd the 20.45 units "
         "come to 20, 10.8 points"},
        {"e-mail capture", "phone", Rule::SmallText, "As your kids play",
         "specified: the e-mail page's message is written at the visible width x 20 / 1024, which on a phone's "
         "885 units is 9.4 points"},
        {"e-mail capture", "phone phone-hd", Rule::SmallText, "is a signatory of the Student",
         "specified: the e-mail page's privacy note is written at the visible width x 15 / 1024: 7 points on a "
         "phone, 8.3 on a phone-hd"},
        {"e-mail capture|parents subscribe tab", "phone phone-hd", Rule::SmallText, "Get info on new products",
         "specified: the subscription form's news option is written at 0.83 of the small font size, 10.8 points on "
         "a phone"},
        {"fire and water level|KG-FIR-02*", "", Rule::PieceOutsideWindow, "water tank",
         "specified: the water tank, three tiles wide, stands centred on the window's left edge, half of it beyond"},
        {"KG-FIR-02 win", "", Rule::PieceCut, "water tank",
         "specified: the water tank, three tiles wide, stands centred on the window's left edge, half of it beyond"},
        {"fire and water level|KG-FIR-02*", "", Rule::PieceCovered, "water tank",
         "specified: the water tank, nine tiles high, stands centred on the window's left edge at half its height; "
         "the pump's button, three and a half tiles wide a tile in from the lower left corner, is drawn over its "
         "right edge, and in a phone's window, 9.6 tiles high, the pause button in the top left corner over its top"},
    };
    return faults;
}

} // namespace gamelegibility
