#include "tools/levels/LevelSight.h"

#include <algorithm>
#include <cmath>

namespace levelsight {

namespace {

// Room for the rounding of what the game draws: boxes that share less than
// this each way only touch.
constexpr double kSliver = 0.05;

// The window's height, in tiles, of a map 12 tiles high: it fills the window
// on a pad and 1.25 windows on a phone, of which the window shows the foot.
constexpr double kMapRows = 12.0;
constexpr double kPhoneMapFactor = 1.25;

Screen screenOf(const char* name, double pixelsWide, double pixelsHigh, double dpi, bool phone) {
    // The launch's design height from the screen's height in inches; the
    // width follows the window's shape.
    const double designHeight = std::round(((pixelsHigh / dpi - 5.82) * 0.35 / 5.82 + 1.0) * 768.0);
    const double designWidth = designHeight * pixelsWide / pixelsHigh;
    const double tile = (phone ? kPhoneMapFactor : 1.0) * designHeight / kMapRows;
    return {name, designWidth / tile, designHeight / tile, phone};
}

// A box turned about the origin by `degrees` (positive: clockwise, as the
// beam turns when its right end goes down), then the box that holds it.
Box turned(const Box& box, double degrees) {
    const double a = -degrees * 3.14159265358979 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double xs[2] = {box.left, box.right}, ys[2] = {box.bottom, box.top};
    Box out{1e9, 1e9, -1e9, -1e9};
    for (double x : xs) {
        for (double y : ys) {
            const double tx = x * c - y * s, ty = x * s + y * c;
            out.left = std::min(out.left, tx);
            out.right = std::max(out.right, tx);
            out.bottom = std::min(out.bottom, ty);
            out.top = std::max(out.top, ty);
        }
    }
    return out;
}

} // namespace

Box Box::joined(const Box& other) const {
    return {std::min(left, other.left), std::min(bottom, other.bottom), std::max(right, other.right),
            std::max(top, other.top)};
}

bool Box::meets(const Box& other) const {
    return std::min(right, other.right) - std::max(left, other.left) > kSliver &&
           std::min(top, other.top) - std::max(bottom, other.bottom) > kSliver;
}

bool Box::within(const Box& other) const {
    return left >= other.left - kSliver && bottom >= other.bottom - kSliver && right <= other.right + kSliver &&
           top <= other.top + kSliver;
}

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {screenOf("phone", 480, 320, 163, true),
                                            screenOf("phone-hd", 1136, 640, 326, true),
                                            screenOf("pad", 1024, 768, 132, false),
                                            screenOf("pad-hd", 2048, 1536, 264, false)};
    return all;
}

double narrowestWidth() {
    double narrowest = 1e9;
    for (const Screen& screen : screens()) narrowest = std::min(narrowest, screen.width);
    return narrowest;
}

double widestWidth() {
    double widest = 0;
    for (const Screen& screen : screens()) widest = std::max(widest, screen.width);
    return widest;
}

std::vector<std::pair<std::string, Box>> controlBoxes(const Screen& screen, const Controls& controls) {
    const double w = screen.width, h = screen.height;
    std::vector<std::pair<std::string, Box>> boxes = {{"the pause button", {0.15, h - 1.35, 1.35, h - 0.15}}};
    if (controls.powerUpPanel) {
        // Three icons, three tiles apart about the middle of the top.
        for (int i = -1; i <= 1; ++i) {
            const double middle = w / 2 + 3.0 * i;
            // Pictures of a size in points: a phone's tile is the larger.
            const double bottom = screen.phone ? h - 1.27 : h - 1.4;
            boxes.push_back({"a power-up icon", {middle - 0.65, bottom, middle + 0.65, h - 0.1}});
        }
    }
    if (controls.blockFactory) {
        // A pipe a tenth of the window wide and an eighth high at five
        // sixths of its width, fifteen sixteenths of its height, and the
        // block it hints at under its mouth.
        boxes.push_back({"the block factory", {5 * w / 6 - w / 20, 15 * h / 16 - h / 16 - 0.6, 5 * w / 6 + w / 20, h}});
    }
    if (controls.fireAndWater) {
        boxes.push_back({"the pump", {1.1, 1.1, 4.7, 4.7}});
        boxes.push_back({"the launch button", {w - 3.75, 0.25, w - 0.25, 3.75}});
    }
    return boxes;
}

double viewLeftAtGap(const Screen& screen, double shownLeft, double leftPost, double rightPost, double mapWidth) {
    const double left = std::min(leftPost, rightPost) - kGapViewRoom;
    const double right = std::max(leftPost, rightPost) + kGapViewRoom;
    double edge = shownLeft;
    if (right - left > screen.width) {
        edge = (left + right - screen.width) / 2;
    } else if (right > edge + screen.width) {
        edge = right - screen.width;
    } else if (left < edge) {
        edge = left;
    }
    return std::max(0.0, std::min(edge, mapWidth - screen.width));
}

double walkViewLeft(const Screen& screen, double player, double mapWidth) {
    return std::min(std::max(player - screen.width / 5, 0.0), mapWidth - screen.width);
}

Box playerAt(double middle, double ground) {
    return {middle - kPlayerLeft, ground, middle + kPlayerRight, ground + kPlayerHeight};
}

Box blockAt(double middle, double foot, int value) {
    const double half = value / 2.0;
    return {middle - std::max(half, kBatLeft), foot, middle + std::max(half, kBatRight), foot + kBlockHeight};
}

Box simpleGapAt(double leftPost, double ground, int width) {
    const double middle = leftPost + width / 2.0;
    return {std::min(leftPost, middle - 1.5), ground - 1.0, std::max(leftPost + width, middle + kBatRight),
            ground + 2.35};
}

Box gapNumberAt(double middle, double ground) { return {middle - 0.5, ground + 0.4, middle + 0.5, ground + 1.6}; }

Box triangleAt(double split, double ground) { return {split - 0.5, ground - 1.0, split + 0.5, ground}; }

Box triangleGapAt(double leftPost, double ground, int width, int) {
    // The child slides the split along the gap: a part's bat may stand over
    // any unit of it.
    return {leftPost - 1.0, ground - 1.5, leftPost + width - 0.5 + kBatRight, ground + 2.35};
}

Box fireAt(double leftPost, double logsTop, int width, int parts, bool sways) {
    const double middle = leftPost + width / 2.0;
    // The bat hangs under the logs, its wings out further to the right.
    Box box{std::min(leftPost, middle - 1.65), logsTop - 2.15, std::max(leftPost + width, middle + 3.0), logsTop};
    // The bats of a row of fires closer together than a bat's width hang at
    // two heights.
    if (parts > 1 && width / (parts + 1.0) < 3.0) box.bottom -= 2.5;
    if (parts > 1) {
        // The dome over a row of fires: one and a half gaps wide, 1.2 high,
        // from the foot of the logs.
        box = box.joined({middle - 0.75 * width, logsTop - 1.0, middle + 0.75 * width, logsTop - 1.0 + 1.2 * width});
    }
    if (sways) {
        box.left -= width / 4.0;
        box.right += width / 4.0;
    }
    return box;
}

Box weightAt(double middle, double bottom) {
    return {middle - kWeightSide / 2, bottom, middle + kWeightSide / 2, bottom + kWeightSide};
}

Box finishSignAt(double finishX, double ground) { return {finishX - 1.5, ground + 0.33, finishX + 1.5, ground + 3.33}; }

double hangingDepth(int weights) {
    // From the beam's middle: half the beam, the chain's links and the first
    // weight, then a weight and a half for each one below.
    return weights <= 0 ? 0.5 : 3.95 + 1.425 * (weights - 1);
}

double sumWidth(const std::string& sum) {
    // The advance of each letter of the level's handwriting font, in ems; a
    // letter is three quarters of a weight's side high. A little more for
    // the outline and the rounding of the glyphs' pixels.
    static const double digits[10] = {0.594, 0.397, 0.546, 0.557, 0.607, 0.543, 0.583, 0.565, 0.601, 0.548};
    double ems = 0;
    for (char c : sum) {
        ems += c >= '0' && c <= '9' ? digits[c - '0'] : c == ' ' ? 0.38 : c == 'X' ? 0.6 : 0.5;
    }
    return ems * 0.75 * kWeightSide + 0.1;
}

int beamWidthFor(const std::string& leftSum, const std::string& rightSum) {
    const double apart = (sumWidth(leftSum) + sumWidth(rightSum)) / 2 + kSumsApart;
    return static_cast<int>(std::ceil(apart / 0.6 - 1e-9));
}

Beam beamAt(double pivotX, double pivotY, int width, double degrees, const Pan& left, const Pan& right) {
    const double half = width / 2.0;
    // The beam, a tile thick; its fence a quarter of its length high on
    // top; the sums of its pans written on it, each within its half.
    Beam beam;
    beam.beam = turned(Box{-half, -0.5, half, 0.5}, degrees).shifted(pivotX, pivotY);
    beam.fence = turned(Box{-half, 0.5, half, 0.5 + width * 0.25}, degrees).shifted(pivotX, pivotY);
    for (const Box& part : {Box{-half + kSumFromEnd, -0.5, -kSumsOnBeamApart / 2, 0.5},
                            Box{kSumsOnBeamApart / 2, -0.5, half - kSumFromEnd, 0.5}}) {
        beam.sums.push_back(turned(part, degrees).shifted(pivotX, pivotY));
    }
    // Each chain hangs straight down from its end of the beam's lower edge,
    // half a tile wide, the weights a tile and a half wide under it.
    const auto pan = [&](double endX, int weights) {
        const Box pin = turned({endX, -0.5, endX, -0.5}, degrees);
        const double bottom = pin.bottom - (hangingDepth(weights) - 0.5);
        const double chainFoot = weights > 0 ? pin.bottom - (hangingDepth(1) - 0.5 - kWeightSide) : bottom;
        std::vector<Box> parts = {Box{pin.left - 0.3, chainFoot, pin.left + 0.3, pin.bottom}.shifted(pivotX, pivotY)};
        if (weights > 0) {
            parts.push_back(
                Box{pin.left - kWeightSide / 2, bottom, pin.left + kWeightSide / 2, chainFoot}.shifted(pivotX, pivotY));
        }
        return parts;
    };
    beam.leftPan = pan(-half, left.weights);
    beam.rightPan = pan(half, right.weights);
    return beam;
}

} // namespace levelsight
