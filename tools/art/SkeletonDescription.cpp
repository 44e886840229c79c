/*
 * Reads a line-based text description of a skeleton, checks it and writes it as JSON, together
 * with a packed page of part pictures and an atlas text that locates them.
 * parseSkeletonDescription cuts lines into words and feeds them to a Parser, which fills the
 * SkeletonDescription and throws a Failure on bad input; the same function turns that into an
 * error string. layoutPage places the pictures, and drawPage and skeletonAtlas must get that
 * layout with the same map of parts, or pixels and coordinates disagree. skeletonJson takes the
 * attachment sizes from those pictures.
 */
#include "tools/art/SkeletonDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>

namespace artkit {

namespace {

// Pixels kept free between neighbouring pictures and along the page edges.
constexpr int kGap = 2;
// The largest page side. layoutPage doubles from 256, so it tries 256, 512, 1024, 2048 and 4096.
constexpr int kMaxPage = 4096;

// Thrown by the parsing code and caught in parseSkeletonDescription. It does not derive from
// std::exception, so a handler for that type would miss it.
struct Failure {
    std::string message;
};

// Being noreturn, it lets the code after a failed check rely on the checked condition.
[[noreturn]] void fail(int line, const std::string& message) {
    throw Failure{"line " + std::to_string(line) + ": " + message};
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline gives no field after a final separator, so it is added here. "1," then yields "1"
    // and an empty field, which evaluate refuses, instead of passing as one value.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// The whole text must be consumed, so "12px" is refused, and so are "inf", "nan" and values that
// overflow. On false, *value may have been overwritten.
bool parseNumber(const std::string& text, double* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(*value);
}

// "A", "Bn", "n", "A+Bn", "A-Bn" at the given n.
double evaluate(const std::string& text, int n, int line) {
    // Adds up signed terms from left to right. "10-2n" at n = 3 splits into "10" and "-2n", giving
    // 10 - 6 = 4.
    double total = 0.0;
    size_t start = 0;
    bool any = false;
    while (start < text.size()) {
        // The search starts one past the term's first character, so a leading sign stays with its
        // term. A '-' right after an 'e' belongs to an exponent, which keeps "1e-3" in one piece.
        size_t end = start + 1;
        while (end < text.size() && text[end] != '+' && !(text[end] == '-' && text[end - 1] != 'e')) ++end;
        std::string term = text.substr(start, end - start);
        double sign = 1.0;
        if (!term.empty() && (term[0] == '+' || term[0] == '-')) {
            sign = term[0] == '-' ? -1.0 : 1.0;
            term.erase(0, 1);
        }
        double value = 0.0;
        // A bare "n" has the factor 1. A lone sign leaves an empty term, which parseNumber
        // refuses.
        if (!term.empty() && term.back() == 'n') {
            term.pop_back();
            double factor = 1.0;
            if (!term.empty() && !parseNumber(term, &factor)) fail(line, "not a number: " + text);
            value = factor * n;
        } else if (!parseNumber(term, &value)) {
            fail(line, "not a number: " + text);
        }
        total += sign * value;
        any = true;
        start = end;
    }
    // Reached without a term when the text is empty, for example when a key has nothing between
    // two commas.
    if (!any) fail(line, "a number is missing");
    return total;
}

// Reads an optional trailing field. The expression is evaluated with n = 0, because variants exist
// for animations only.
double number(const std::vector<std::string>& words, size_t index, double fallback, int line) {
    return index < words.size() ? evaluate(words[index], 0, line) : fallback;
}

// An animation whose timelines are still being collected. They are kept as raw words with their
// line numbers, since a key may contain n and has to be evaluated again for each variant. Without
// a "for" clause first and last stay 0, which gives a single pass.
struct PendingAnimation {
    std::string name;
    int first = 0;
    int last = 0;
    int line = 0;
    std::vector<std::pair<int, std::vector<std::string>>> timelines;
};

// Checks and stores the description in one pass: statement must be called in file order and finish
// once at the end. Names have to be described before they are used, so each check needs just the
// sets filled so far. The description is held by reference and must outlive the parser.
class Parser {
public:
    explicit Parser(SkeletonDescription* description) : _d(*description) {}

    // Expects at least one word, because w[0] selects the statement.
    void statement(int line, const std::vector<std::string>& w, bool indented) {
        if (indented) {
            if (!_pending) fail(line, "a timeline outside an animation");
            _pending->timelines.emplace_back(line, w);
            return;
        }
        // An unindented line closes the open animation before it is handled itself. Bones, slots
        // and attachments described after an animation therefore come too late to be used in it.
        finishAnimation();
        const std::string& what = w[0];
        if (what == "skeleton") {
            expect(w, 2, 2, line);
            if (!_d.name.empty()) fail(line, "the skeleton is named twice");
            _d.name = w[1];
        } else if (what == "part") {
            expect(w, 3, 3, line);
            if (!_parts.insert(w[1]).second) fail(line, "part " + w[1] + " given twice");
            _d.parts.push_back({w[1], w[2]});
        } else if (what == "bone") {
            expect(w, 2, 7, line);
            BoneDescription bone;
            bone.name = w[1];
            if (w.size() > 2) {
                // A bone has either its name alone, which makes it the root, or at least name,
                // parent, X and Y; rotation and length may be left out.
                if (w.size() < 5) fail(line, "a bone with a parent needs X and Y");
                bone.parent = w[2];
                // The bone's own name is added further down, so it cannot be its own parent.
                // Parents therefore precede their children in the list, and cycles cannot arise.
                if (!_bones.count(bone.parent)) fail(line, "bone " + bone.parent + " is not described before");
            } else if (!_d.bones.empty()) {
                fail(line, "only the first bone is the root");
            }
            bone.x = number(w, 3, 0, line);
            bone.y = number(w, 4, 0, line);
            bone.rotation = number(w, 5, 0, line);
            bone.length = number(w, 6, 0, line);
            if (bone.length < 0) fail(line, "a bone's length is not negative");
            if (!_bones.insert(bone.name).second) fail(line, "bone " + bone.name + " given twice");
            _d.bones.push_back(bone);
        } else if (what == "slot") {
            expect(w, 3, 4, line);
            if (!_bones.count(w[2])) fail(line, "bone " + w[2] + " is not described before");
            if (_slots.count(w[1])) fail(line, "slot " + w[1] + " given twice");
            // Registers the slot with an empty set of attachments, which the attachment statements
            // fill later.
            _slots[w[1]] = {};
            // A missing field or "-" means that the slot starts out empty. Whether a named
            // attachment exists can be checked only in finish, since attachments follow their
            // slot.
            _d.slots.push_back({w[1], w[2], w.size() > 3 && w[3] != "-" ? w[3] : ""});
        } else if (what == "attachment") {
            expect(w, 4, 9, line);
            if (!_slots.count(w[1])) fail(line, "slot " + w[1] + " is not described before");
            if (!_parts.count(w[3])) fail(line, "part " + w[3] + " is not described before");
            // Attachment names are unique within a slot; two slots may use the same one.
            if (!_slots[w[1]].insert(w[2]).second) fail(line, "attachment " + w[2] + " given twice");
            AttachmentDescription a{w[1], w[2], w[3]};
            a.x = number(w, 4, 0, line);
            a.y = number(w, 5, 0, line);
            a.rotation = number(w, 6, 0, line);
            a.scaleX = number(w, 7, 1, line);
            a.scaleY = number(w, 8, 1, line);
            _d.attachments.push_back(a);
        } else if (what == "animation") {
            if (w.size() != 2 && w.size() != 6) fail(line, "expected: animation NAME [for n FIRST LAST]");
            _pending.reset(new PendingAnimation{w[1], 0, 0, line, {}});
            if (w.size() == 6) {
                // Both bounds count, so a span of 100 allows up to 101 variants. With equal bounds
                // there is one.
                double first = 0, last = 0;
                if (w[2] != "for" || w[3] != "n" || !parseNumber(w[4], &first) || !parseNumber(w[5], &last) ||
                    first != std::floor(first) || last != std::floor(last) || last < first || last - first > 100) {
                    fail(line, "expected: animation NAME for n FIRST LAST (whole numbers, at most 100 apart)");
                }
                _pending->first = static_cast<int>(first);
                _pending->last = static_cast<int>(last);
                // Without the placeholder the variants would all get the same name.
                if (w[1].find("{n}") == std::string::npos) fail(line, "the variants' name needs {n}");
            }
        } else {
            fail(line, "unknown statement " + what);
        }
    }

    // Closes the last animation, which no further statement follows, and then makes the checks
    // that need the whole text. These failures carry no line number because they belong to no
    // single line.
    void finish() {
        finishAnimation();
        if (_d.name.empty()) throw Failure{"the skeleton has no name"};
        if (_d.bones.empty()) throw Failure{"the skeleton has no bone"};
        for (const SlotDescription& slot : _d.slots) {
            if (!slot.attachment.empty() && !_slots[slot.name].count(slot.attachment)) {
                throw Failure{"slot " + slot.name + " shows " + slot.attachment + ", which it does not have"};
            }
        }
    }

private:
    // The counts include the statement word itself: "skeleton NAME" has two fields.
    static void expect(const std::vector<std::string>& w, size_t least, size_t most, int line) {
        if (w.size() < least || w.size() > most) fail(line, "wrong number of fields for " + w[0]);
    }

    void finishAnimation() {
        if (!_pending) return;
        // Moving the pointer out empties _pending at once, so a second call does nothing and the
        // next animation starts afresh.
        std::unique_ptr<PendingAnimation> pending = std::move(_pending);
        // "animation blink{n} for n 1 3" becomes blink1, blink2 and blink3, each with its
        // timelines evaluated at its own n.
        for (int n = pending->first; n <= pending->last; ++n) {
            AnimationDescription animation;
            animation.name = pending->name;
            const size_t mark = animation.name.find("{n}");
            if (mark != std::string::npos) animation.name.replace(mark, 3, std::to_string(n));
            // Names are compared after {n} is replaced, so a variant blink2 also clashes with a
            // plain animation called blink2.
            if (!_animations.insert(animation.name).second) fail(pending->line, "animation " + animation.name + " given twice");
            for (const auto& [line, w] : pending->timelines) animation.timelines.push_back(timeline(line, w, n));
            if (animation.timelines.empty()) fail(pending->line, "animation " + animation.name + " has no timeline");
            _d.animations.push_back(std::move(animation));
        }
    }

    // The words are target, kind and then the keys. At n = 2 the key "1+2n:10,5n" of a translate
    // timeline gets the time 5 and the values 10 and 10.
    TimelineDescription timeline(int line, const std::vector<std::string>& w, int n) {
        if (w.size() < 3) fail(line, "a timeline needs a target and at least one key");
        TimelineDescription t{w[0], w[1], {}};
        // How many comma-separated values a key of this kind carries. It stays 0 for "show", whose
        // keys name an attachment instead.
        size_t width = 0;
        const bool bone = t.kind == "rotate" || t.kind == "translate" || t.kind == "scale";
        if (t.kind == "rotate") width = 1;
        else if (t.kind == "translate" || t.kind == "scale") width = 2;
        else if (t.kind == "color") width = 4;
        else if (t.kind != "show") fail(line, "unknown timeline " + t.kind);
        if (bone && !_bones.count(t.target)) fail(line, "bone " + t.target + " is not described");
        if (!bone && !_slots.count(t.target)) fail(line, "slot " + t.target + " is not described");
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t colon = w[i].find(':');
            if (colon == std::string::npos) fail(line, "a key is TIME:VALUE, not " + w[i]);
            KeyDescription key;
            key.time = evaluate(w[i].substr(0, colon), n, line);
            // Times must rise strictly, so equal times are refused. The test runs for each
            // variant: keys at 0 and 2-n are fine at n = 1 but fail at n = 2, where both fall on
            // 0.
            if (key.time < 0 || (!t.keys.empty() && key.time <= t.keys.back().time)) {
                fail(line, "key times start at 0 or later and rise");
            }
            const std::string value = w[i].substr(colon + 1);
            if (t.kind == "show") {
                // The slot was found to exist above, so this lookup with [] adds no entry. A "-"
                // hides the slot and is stored as an empty name.
                if (value != "-" && !_slots[t.target].count(value)) {
                    fail(line, "slot " + t.target + " has no attachment " + value);
                }
                key.attachment = value == "-" ? "" : value;
            } else {
                for (const std::string& v : split(value, ',')) key.values.push_back(evaluate(v, n, line));
                if (key.values.size() != width) fail(line, "wrong number of values in " + w[i]);
                if (t.kind == "color") {
                    for (double c : key.values) {
                        if (c < 0 || c > 1) fail(line, "colour channels lie between 0 and 1");
                    }
                }
            }
            t.keys.push_back(std::move(key));
        }
        return t;
    }

    SkeletonDescription& _d;
    // Names seen so far, used to find duplicates and unknown references. _animations holds the
    // final names of the variants.
    std::set<std::string> _parts, _bones, _animations;
    // Slot name to the names of its attachments.
    std::map<std::string, std::set<std::string>> _slots;
    // Null while no animation is open; an indented line is an error then.
    std::unique_ptr<PendingAnimation> _pending;
};

std::string num(double value) {
    // Turns rounding residue such as -1e-17, and negative zero, into a plain "0". Other values
    // keep six significant digits, so 1234567 is written as 1.23457e+06, which is still valid
    // JSON.
    if (std::fabs(value) < 5e-7) value = 0.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Escapes quotes and backslashes. Names from the parser are words split at whitespace, so they
// contain no line breaks or tabs that would need escaping as well.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

} // namespace

bool parseSkeletonDescription(const std::string& text, SkeletonDescription* description, std::string* error) {
    *description = SkeletonDescription();
    Parser parser(description);
    // When this fails, the description keeps whatever was read before the error, so it is complete
    // only after a true result.
    try {
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            std::istringstream fields(line);
            std::vector<std::string> words;
            for (std::string word; fields >> word;) words.push_back(word);
            // Blank and comment lines do not reach the parser, so they may stand between the
            // timelines of an animation without closing it.
            if (words.empty() || words[0][0] == '#') continue;
            // Indentation is read from the raw line, since splitting into words has dropped the
            // leading blanks.
            parser.statement(number, words, line[0] == ' ' || line[0] == '\t');
        }
        parser.finish();
    } catch (const Failure& failure) {
        *error = failure.message;
        return false;
    }
    return true;
}

// Packs the pictures into rows, called shelves, on the smallest page width that works. Two
// pictures of 200 x 100 on a 256 page: the first goes to (2, 2), the second would end at 406 and
// so starts a new shelf at (2, 104). Used height is 104 + 100 + 2 = 206, and the page becomes 256
// x 256.
bool layoutPage(const std::map<std::string, Image>& parts, PageLayout* layout) {
    std::vector<const std::pair<const std::string, Image>*> order;
    for (const auto& part : parts) order.push_back(&part);
    // Tallest first, so the first picture on a shelf sets its height and little room is lost below
    // the others. The stable sort keeps pictures of equal height in name order, which makes the
    // layout repeatable for the same parts.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->second.height > b->second.height; });
    for (int width = 256; width <= kMaxPage; width *= 2) {
        // Drops the places from the previous, smaller attempt.
        layout->at.clear();
        int x = kGap, y = kGap, shelf = 0;
        bool fits = true;
        for (const auto* part : order) {
            const int w = part->second.width, h = part->second.height;
            // Too wide even when alone on a shelf, so no wrapping can help and the next page width
            // is tried.
            if (w + 2 * kGap > width) {
                fits = false;
                break;
            }
            if (x + w + kGap > width) {
                x = kGap;
                y += shelf + kGap;
                shelf = 0;
            }
            layout->at[part->first] = {x, y};
            x += w + kGap;
            shelf = std::max(shelf, h);
        }
        const int used = y + shelf + kGap;
        // The height may not exceed the width. As the width is a power of two, the rounded-up
        // height below stays within it too, and so within kMaxPage.
        if (!fits || used > width) continue;
        layout->width = width;
        // Rounds up to a power of two. Without any parts used is 4, which gives a page of 256 x 4.
        layout->height = 1;
        while (layout->height < used) layout->height *= 2;
        return true;
    }
    return false;
}

Image drawPage(const std::map<std::string, Image>& parts, const PageLayout& layout) {
    Image page;
    page.width = layout.width;
    page.height = layout.height;
    // The page starts fully transparent, so the gaps and the unused area stay that way.
    page.rgba.assign(static_cast<size_t>(page.width) * page.height * 4, 0);
    for (const auto& [name, image] : parts) {
        // at throws std::out_of_range for a part without a place, so the layout must come from
        // layoutPage with this same map.
        const auto [left, top] = layout.at.at(name);
        for (int y = 0; y < image.height; ++y) {
            std::copy_n(image.pixel(0, y), image.width * 4, page.pixel(left, top + y));
        }
    }
    return page;
}

// Writes the text by hand, putting each separator before an item rather than after it, because
// JSON allows no trailing comma. The parts must hold a picture for each part that an attachment
// uses, or parts.at throws std::out_of_range.
std::string skeletonJson(const SkeletonDescription& d, const std::map<std::string, Image>& parts) {
    std::ostringstream out;
    out << "{\n  \"version\": 1,\n  \"bones\": [";
    for (size_t i = 0; i < d.bones.size(); ++i) {
        const BoneDescription& b = d.bones[i];
        out << (i ? ",\n" : "\n") << "    {\"name\": " << quoted(b.name);
        // The root has no parent and is written with its name alone; the parser allows just one
        // such bone.
        if (!b.parent.empty()) {
            out << ", \"parent\": " << quoted(b.parent) << ", \"x\": " << num(b.x) << ", \"y\": " << num(b.y)
                << ", \"rotation\": " << num(b.rotation) << ", \"length\": " << num(b.length);
        }
        out << "}";
    }
    out << "\n  ],\n  \"slots\": [";
    for (size_t i = 0; i < d.slots.size(); ++i) {
        const SlotDescription& s = d.slots[i];
        out << (i ? ",\n" : "\n") << "    {\"name\": " << quoted(s.name) << ", \"bone\": " << quoted(s.bone);
        if (!s.attachment.empty()) out << ", \"attachment\": " << quoted(s.attachment);
        out << "}";
    }
    out << "\n  ],\n  \"skins\": {\n    \"default\": {";
    bool firstSlot = true;
    for (const SlotDescription& s : d.slots) {
        bool firstAttachment = true;
        for (const AttachmentDescription& a : d.attachments) {
            if (a.slot != s.name) continue;
            // The slot's object is opened at its first attachment, so a slot without attachments
            // is left out instead of appearing empty.
            if (firstAttachment) {
                out << (firstSlot ? "\n" : ",\n") << "      " << quoted(s.name) << ": {";
                firstSlot = false;
            }
            const Image& picture = parts.at(a.part);
            out << (firstAttachment ? "\n" : ",\n") << "        " << quoted(a.name)
                << ": {\"type\": \"region\", \"path\": " << quoted(a.part) << ", \"x\": " << num(a.x)
                << ", \"y\": " << num(a.y) << ", \"rotation\": " << num(a.rotation) << ", \"scaleX\": " << num(a.scaleX)
                << ", \"scaleY\": " << num(a.scaleY) << ", \"width\": " << picture.width
                << ", \"height\": " << picture.height << "}";
            firstAttachment = false;
        }
        if (!firstAttachment) out << "\n      }";
    }
    out << "\n    }\n  },\n  \"animations\": {";
    for (size_t i = 0; i < d.animations.size(); ++i) {
        const AnimationDescription& a = d.animations[i];
        out << (i ? ",\n" : "\n") << "    " << quoted(a.name) << ": {";
        bool wroteGroup = false;
        // Bone timelines are written first and slot timelines second, each under its own key. A
        // group without timelines is left out.
        for (const bool bones : {true, false}) {
            // Gathers timelines of one target that may stand on separate lines of the description,
            // so that its name appears once in the group. The map also puts the targets in name
            // order.
            std::map<std::string, std::vector<const TimelineDescription*>> byTarget;
            for (const TimelineDescription& t : a.timelines) {
                const bool isBone = t.kind == "rotate" || t.kind == "translate" || t.kind == "scale";
                if (isBone == bones) byTarget[t.target].push_back(&t);
            }
            if (byTarget.empty()) continue;
            out << (wroteGroup ? ",\n" : "\n") << "      " << (bones ? "\"bones\"" : "\"slots\"") << ": {";
            wroteGroup = true;
            bool firstTarget = true;
            for (const auto& [target, timelines] : byTarget) {
                out << (firstTarget ? "\n" : ",\n") << "        " << quoted(target) << ": {";
                firstTarget = false;
                for (size_t k = 0; k < timelines.size(); ++k) {
                    const TimelineDescription& t = *timelines[k];
                    const std::string key = t.kind == "show" ? "attachment" : t.kind;
                    out << (k ? ", " : "") << quoted(key) << ": [";
                    for (size_t j = 0; j < t.keys.size(); ++j) {
                        const KeyDescription& key = t.keys[j];
                        out << (j ? ", " : "") << "{\"time\": " << num(key.time) << ", \"value\": ";
                        if (t.kind == "show") {
                            // null stands for an empty slot, matching the "-" of the description.
                            out << (key.attachment.empty() ? "null" : quoted(key.attachment));
                        } else if (key.values.size() == 1) {
                            out << num(key.values[0]);
                        } else {
                            // Kinds with several values use an array: the translate key "0.5:3,-4"
                            // becomes {"time": 0.5, "value": [3, -4]}, while a rotate key holds a
                            // bare number.
                            out << "[";
                            for (size_t v = 0; v < key.values.size(); ++v) out << (v ? ", " : "") << num(key.values[v]);
                            out << "]";
                        }
                        out << "}";
                    }
                    out << "]";
                }
                out << "}";
            }
            out << "\n      }";
        }
        out << "\n    }";
    }
    out << "\n  }\n}\n";
    return out.str();
}

// Region names are the keys of the parts map, the same names that skeletonJson writes as "path",
// which links the two outputs. The page picture from drawPage has to be saved under the skeleton's
// name with ".png" for the page line to match. Each part gets a region, whether or not an
// attachment uses it.
std::string skeletonAtlas(const SkeletonDescription& d, const std::map<std::string, Image>& parts,
                          const PageLayout& layout) {
    std::ostringstream out;
    out << "skeleton-atlas 1\npage " << d.name << ".png\n  size " << layout.width << " " << layout.height
        << "\n  filter 2 2\n  wrap 1 1\n";
    for (const auto& [name, image] : parts) {
        const auto [x, y] = layout.at.at(name);
        out << "region " << name << "\n  at " << x << " " << y << "\n  size " << image.width << " " << image.height
            << "\n";
    }
    return out.str();
}

} // namespace artkit
