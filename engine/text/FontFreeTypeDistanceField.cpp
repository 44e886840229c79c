// Distance maps of glyph bitmaps: the anti-aliased Euclidean distance
// transform of Gustavson and Strand (gradient estimation, an edge distance for
// partly covered pixels, and two-way sweeps that carry each pixel's offset to
// its nearest edge pixel).

#include "engine/text/FontFreeType.h"

#include <cmath>
#include <new>
#include <vector>

namespace engine {

namespace {

constexpr double kSqrt2 = 1.4142136;
// Stands for "no edge found yet". It exceeds any real distance here, since a padded side of at
// most 2054 pixels gives a diagonal of about 2905.
constexpr double kFar = 1000000.0;
constexpr double kEpsilon = 1e-3;
// Glyph bitmaps larger than this are not turned into distance maps.
constexpr int kMaxSide = 2048;

// Gradients of the pixels strictly between 0 and 1, away from the border.
void computeGradient(const std::vector<double>& img, int w, int h, std::vector<double>& gx,
                     std::vector<double>& gy) {
    // The formulas read all eight neighbours, so the border rows and columns are skipped and keep
    // the zero gradient the caller filled in.
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                        kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                        kSqrt2 * img[k + w] + img[k + w + 1];
                double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] /= length;
                    gy[k] /= length;
                }
            }
        }
    }
}

// Distance from a pixel's centre to the edge through it, for coverage a and
// the edge's direction (gx, gy).
double edgeDistance(double gx, double gy, double a) {
    // A zero component means an axis-aligned edge or no gradient at all, as on the border.
    // Returning here also keeps the division by gx below from meeting zero.
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // By symmetry only the angle matters, so the direction is folded into the octant where gx >=
    // gy > 0.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) {
        const double t = gx;
        gx = gy;
        gy = t;
    }
    // a1 is the coverage at which the edge stops cutting off just a corner triangle. For the
    // direction (0.8, 0.6) it is 0.375, so a = 0.4 takes the linear middle case and gives 0.1 *
    // 0.8 = 0.08.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) {
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    }
    if (a < 1.0 - a1) {
        return (0.5 - a) * gx;
    }
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Holds references only, so the vectors must outlive it and all have w * h entries.
struct Transform {
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    int w;
    int h;
    // Offset of each pixel from its nearest edge pixel found so far. It starts at (0, 0) and
    // always leads back to a pixel inside the image, so with sides up to 2054 it fits in a short.
    std::vector<short>& distx;
    std::vector<short>& disty;
    std::vector<double>& dist;
    bool changed = false;

    // Distance from offset (xi, yi) to the edge pixel that neighbour c points at.
    double candidate(int c, int xc, int yc, int xi, int yi) const {
        // Stepping back from c by its own offset finds the edge pixel. With w = 10, c = 25 and
        // offset (1, 1), that is 25 - 1 - 10 = 14.
        const int closest = c - xc - yc * w;
        double a = img[closest];
        if (a > 1.0) {
            a = 1.0;
        }
        if (a < 0.0) {
            a = 0.0;
        }
        // Zero coverage means neighbour c has not reached an edge yet. The far value then fails
        // the comparison in check, so nothing spreads from it.
        if (a == 0.0) {
            return kFar;
        }
        const double dx = xi;
        const double dy = yi;
        const double di = std::sqrt(dx * dx + dy * dy);
        // The offset is zero when the neighbour's edge pixel is pixel i itself, which leaves only
        // the local gradient to give a direction. Otherwise the line from the edge pixel to i
        // serves as the edge's direction.
        const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a) : edgeDistance(dx, dy, a);
        return di + df;
    }

    // Pixel i tries the edge of neighbour c, one step (dx, dy) further.
    void check(int i, int c, int dx, int dy) {
        const int cdistx = distx[c];
        const int cdisty = disty[c];
        const int newx = cdistx + dx;
        const int newy = cdisty + dy;
        const double newDist = candidate(c, cdistx, cdisty, newx, newy);
        // Demanding a gain above kEpsilon makes the sweeps end: rounding noise cannot keep setting
        // changed.
        if (newDist < dist[i] - kEpsilon) {
            distx[i] = static_cast<short>(newx);
            disty[i] = static_cast<short>(newy);
            dist[i] = newDist;
            changed = true;
        }
    }

    void run() {
        const int up = -w, upRight = -w + 1, right = 1, downRight = w + 1;
        const int down = w, downLeft = w - 1, left = -1, upLeft = -w - 1;
        for (int i = 0; i < w * h; ++i) {
            distx[i] = 0;
            disty[i] = 0;
            if (img[i] <= 0.0) {
                dist[i] = kFar;
            } else if (img[i] < 1.0) {
                dist[i] = edgeDistance(gx[i], gy[i], img[i]);
            } else {
                // Fully covered pixels are at distance 0, and the sweeps skip every pixel whose
                // distance is not positive.
                dist[i] = 0.0;
            }
        }
        if (h < 2) {
            return;
        }
        // One round carries offsets down and then up the image. Rounds repeat until one changes
        // nothing, as an improvement late in a round may help pixels already passed.
        do {
            changed = false;
            // Starts at row 1 because the checks read the row above. The first and last columns
            // are handled apart, leaving out neighbours beyond the side.
            for (int y = 1; y < h; ++y) {
                int i = y * w;
                if (dist[i] > 0) {
                    check(i, i + up, 0, 1);
                    check(i, i + upRight, -1, 1);
                }
                ++i;
                for (int x = 1; x < w - 1; ++x, ++i) {
                    if (dist[i] <= 0) {
                        continue;
                    }
                    check(i, i + left, 1, 0);
                    check(i, i + upLeft, 1, 1);
                    check(i, i + up, 0, 1);
                    check(i, i + upRight, -1, 1);
                }
                if (dist[i] > 0) {
                    check(i, i + left, 1, 0);
                    check(i, i + upLeft, 1, 1);
                    check(i, i + up, 0, 1);
                }
                // Goes back over the same row from right to left, so offsets found further right
                // also reach the pixels on their left.
                i = y * w + w - 2;
                for (int x = w - 2; x >= 0; --x, --i) {
                    if (dist[i] > 0) {
                        check(i, i + right, -1, 0);
                    }
                }
            }
            // Mirror of the downward sweep: it starts at the last row but one and reads the row
            // below.
            for (int y = h - 2; y >= 0; --y) {
                int i = y * w + w - 1;
                if (dist[i] > 0) {
                    check(i, i + down, 0, -1);
                    check(i, i + downLeft, 1, -1);
                }
                --i;
                for (int x = w - 2; x > 0; --x, --i) {
                    if (dist[i] <= 0) {
                        continue;
                    }
                    check(i, i + right, -1, 0);
                    check(i, i + downRight, -1, -1);
                    check(i, i + down, 0, -1);
                    check(i, i + downLeft, 1, -1);
                }
                if (dist[i] > 0) {
                    check(i, i + right, -1, 0);
                    check(i, i + downRight, -1, -1);
                    check(i, i + down, 0, -1);
                }
                i = y * w + 1;
                for (int x = 1; x < w; ++x, ++i) {
                    if (dist[i] > 0) {
                        check(i, i + left, 1, 0);
                    }
                }
            }
        } while (changed);
    }
};

// Distances to the nearest edge of the image, none negative.
void distances(const std::vector<double>& img, int w, int h, std::vector<double>& out) {
    const size_t count = static_cast<size_t>(w) * h;
    std::vector<double> gx(count, 0.0);
    std::vector<double> gy(count, 0.0);
    std::vector<short> distx(count, 0);
    std::vector<short> disty(count, 0);
    computeGradient(img, w, h, gx, gy);
    Transform{img, gx, gy, w, h, distx, disty, out}.run();
    // Edge pixels more than half covered come out negative. Clamping them leaves their depth to
    // the pass over the inverted image.
    for (double& d : out) {
        if (d < 0.0) {
            d = 0.0;
        }
    }
}

} // namespace

// Runs the transform twice, on the coverage and on its inverse, and subtracts the results to get a
// signed distance.
unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, int width, int height) {
    if (!img || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    const int w = width + 2 * DistanceMapSpread;
    const int h = height + 2 * DistanceMapSpread;
    const size_t count = static_cast<size_t>(w) * h;
    std::vector<double> data(count, 0.0);
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // Only columns are shifted. For width 10, w is 16 and the pixel at column 2, row 1
            // lands at 16 + 2 + 3 = 21.
            data[static_cast<size_t>(j) * w + i + DistanceMapSpread] = img[static_cast<size_t>(j) * width + i] / 255.0;
        }
    }
    std::vector<double> outside(count, 0.0);
    distances(data, w, h, outside);
    // Inverting swaps glyph and background. 0 and 255 became exactly 0.0 and 1.0, so they swap
    // exactly and are not taken for edge pixels.
    for (double& v : data) {
        v = 1.0 - v;
    }
    std::vector<double> inside(count, 0.0);
    distances(data, w, h, inside);

    auto* out = new (std::nothrow) unsigned char[count];
    if (!out) {
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        // Two pixels outside gives 128 - 32 = 96, and three inside gives 128 + 48 = 176. The
        // clamps take effect from about 8 pixels either way, and also turn kFar into 0 for a blank
        // glyph.
        double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        if (value < 0.0) {
            value = 0.0;
        }
        if (value > 255.0) {
            value = 255.0;
        }
        out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

} // namespace engine
