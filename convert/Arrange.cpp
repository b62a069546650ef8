#include "Arrange.h"

#include "Budget.h"
#include "Fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace plimsek::convert {

namespace {

constexpr std::size_t LongVertices = 50;
constexpr std::size_t MediumVertices = 10;
// A stroke at least this share of the drawing's larger side is part of its
// outline, which the animation should draw first.
constexpr double OutlineShare = 0.25;
// Of the outline, only strokes at least this share of the largest stroke's
// size are given points to be drawn early: a long thin line beside a large
// figure is no part of what carries the picture.
constexpr double LargestShare = 0.5;

double Length2(GridPoint a, GridPoint b) {
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    return dx * dx + dy * dy;
}

// Adds points halfway along the longest edges until the stroke has `target`
// points or no edge is long enough to halve on the grid. The picture stays.
void Densify(std::vector<GridPoint>& s, std::size_t target) {
    while (s.size() < target) {
        std::size_t longest = 0;
        double best = 0;
        for (std::size_t k = 0; k + 1 < s.size(); ++k) {
            const double l = Length2(s[k], s[k + 1]);
            if (l > best) {
                best = l;
                longest = k;
            }
        }
        if (best < 4) return; // under two steps: a halfway point would be one of its ends
        const GridPoint a = s[longest];
        const GridPoint b = s[longest + 1];
        GridPoint m{static_cast<std::int32_t>((std::int64_t{a.x} + b.x) / 2),
                    static_cast<std::int32_t>((std::int64_t{a.y} + b.y) / 2)};
        if (m.x == 0 && m.y == 0) m.x = 1;
        if (m == a || m == b) return;
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(longest) + 1, m);
    }
}

} // namespace

int DrawGroup(std::size_t vertices) {
    return vertices >= LongVertices ? 2 : vertices >= MediumVertices ? 1 : 0;
}

GridPolylines ArrangeForDisplay(const GridPolylines& strokes, std::int64_t entries,
                                std::int64_t& breaks, const std::vector<bool>& secondary) {
    const std::size_t n = strokes.size();
    auto isSecondary = [&](std::size_t i) { return i < secondary.size() && secondary[i]; };
    // A stroke's size is its box's larger side; its weight adds its length,
    // so that of a figure and a line across the same box the figure comes first.
    std::vector<double> size(n);
    std::vector<double> weight(n);
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto stroke = strokes[i];
        size[i] = StrokeSize(stroke);
        double length = 0;
        for (std::size_t k = 0; k + 1 < stroke.size(); ++k)
            length += std::sqrt(Length2(stroke[k], stroke[k + 1]));
        weight[i] = (size[i] + length) / 2;
        if (!isSecondary(i)) largest = std::max(largest, size[i]);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (isSecondary(a) != isSecondary(b)) return isSecondary(b);
        if (weight[a] != weight[b]) return weight[a] > weight[b];
        return strokes[a].size() > strokes[b].size();
    });

    GridPolylines out;
    if (static_cast<std::int64_t>(n) <= DrawnPolylines) {
        // The outline is drawn first when none of its strokes is in a later
        // group than a smaller stroke after it: those that would be are given
        // points along their edges, while room is left.
        std::vector<int> later(n + 1, 0); // the highest group from k on
        for (std::size_t k = n; k-- > 0;)
            later[k] = std::max(later[k + 1], DrawGroup(strokes[order[k]].size()));
        std::int64_t spare = entries - static_cast<std::int64_t>(strokes.points.size() + n);
        std::vector<GridPoint> s;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = order[k];
            const auto stroke = strokes[i];
            s.assign(stroke.begin(), stroke.end());
            const bool outline = !isSecondary(i) &&
                                 size[i] >= OutlineShare * 2 * FitHalfSide * GridSteps &&
                                 size[i] >= LargestShare * largest;
            const std::size_t target = later[k + 1] == 2   ? LongVertices
                                       : later[k + 1] == 1 ? MediumVertices
                                                           : 0;
            const auto missing =
                static_cast<std::int64_t>(target) - static_cast<std::int64_t>(s.size());
            if (outline && missing > 0 && missing <= spare) {
                Densify(s, target);
                spare -= static_cast<std::int64_t>(s.size() - stroke.size());
            }
            out.points.insert(out.points.end(), s.begin(), s.end());
            out.close();
        }
        return out;
    }

    // More strokes than polylines: each polyline takes strokes, largest first,
    // until it is long enough for the first group, so every polyline but
    // perhaps the last is drawn in the first pass, in this order.
    std::size_t start = 0;
    for (const std::size_t i : order) {
        if (out.points.size() > start) {
            out.points.push_back({0, 0});
            ++breaks;
        }
        const auto stroke = strokes[i];
        out.points.insert(out.points.end(), stroke.begin(), stroke.end());
        if (out.points.size() - start >= LongVertices) {
            out.close();
            start = out.points.size();
        }
    }
    out.close();
    return out;
}

} // namespace plimsek::convert
