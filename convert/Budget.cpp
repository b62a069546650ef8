#include "Budget.h"

#include "Fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>

namespace plimsek::convert {

namespace {

constexpr double Always = std::numeric_limits<double>::infinity();
// Douglas-Peucker can take time that grows with the square of a stroke's
// points; strokes are simplified in blocks of at most this many, whose
// joints are always kept.
constexpr std::size_t Block = 8192;

Vec2 ToVec(GridPoint p) {
    return {double(p.x), double(p.y)};
}

// From the segment's nearest point to p.
Vec2 FromSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double length2 = Dot(ab, ab);
    if (length2 == 0) return p - a;
    const double t = std::clamp(Dot(p - a, ab) / length2, 0.0, 1.0);
    return p - (a + t * ab);
}

// The first of the points k in [from, to) whose vector(k) is the longest as
// std::hypot measures it, and that length. A length, which costs a library
// call, is taken only for vectors whose square is not clearly below the
// largest square: hypot is within an ulp of the true length and a square
// within a few ulps of the true one, so a square less by a millionth of a
// millionth is surely a shorter length.
struct Far {
    std::size_t index = 0;
    double length = -1;
};
template <class VectorOf>
Far Farthest(std::size_t from, std::size_t to, VectorOf&& vectorOf, std::vector<double>& squares) {
    Far far{from, -1};
    if (to - from <= 2) { // too few for the squares to spare a length
        for (std::size_t k = from; k < to; ++k)
            if (const double length = Length(vectorOf(k)); length > far.length) far = {k, length};
        return far;
    }
    squares.resize(to - from);
    double most = 0;
    for (std::size_t k = from; k < to; ++k) {
        const Vec2 v = vectorOf(k);
        squares[k - from] = Dot(v, v);
        most = std::max(most, squares[k - from]);
    }
    // All at no distance: grid points whose vectors are not 0 have squares far above 0.
    if (most == 0) return {from, 0};
    for (std::size_t k = from; k < to; ++k) {
        if (squares[k - from] < most * (1 - 1e-12)) continue;
        const double length = Length(vectorOf(k));
        if (length > far.length) far = {k, length};
    }
    return far;
}

struct Segment {
    std::size_t a;
    std::size_t b;
    double limit;
};

// Each point's tolerance is its distance at the split that chose it, but no
// more than the split above it: Douglas-Peucker keeps a point only when every
// split on the way to it was kept.
void Split(std::span<const GridPoint> s, std::size_t a, std::size_t b, double* out,
           std::vector<Segment>& stack, std::vector<double>& squares) {
    stack.push_back({a, b, Always});
    while (!stack.empty()) {
        const Segment seg = stack.back();
        stack.pop_back();
        // Under a split of no distance every point's tolerance is 0, as `out` already has it.
        if (seg.b - seg.a < 2 || seg.limit == 0) continue;
        const Vec2 pa = ToVec(s[seg.a]);
        const Vec2 pb = ToVec(s[seg.b]);
        const Far farthest = Farthest(
            seg.a + 1, seg.b, [&](std::size_t k) { return FromSegment(ToVec(s[k]), pa, pb); },
            squares);
        const std::size_t far = farthest.index;
        const double d = std::min(farthest.length, seg.limit);
        out[far] = d;
        stack.push_back({seg.a, far, d});
        stack.push_back({far, seg.b, d});
    }
}

// The points Importance() always keeps of a stroke of at most Block points:
// its ends, and of a closed figure the point farthest from its start.
std::int64_t AlwaysStaying(std::span<const GridPoint> s) {
    if (s.size() < 2) return static_cast<std::int64_t>(s.size());
    return s.size() >= 3 && s.front() == s.back() ? 3 : 2;
}

// Whether a stroke keeps at `tolerance` only the points that always stay:
// no point is farther from a chord between two others than the diagonal of
// their box, under twice its larger side, rounding and all.
bool AlwaysAlone(std::span<const GridPoint> s, double size, double tolerance) {
    return s.size() <= Block && 2 * size < tolerance;
}

} // namespace

double StrokeSize(std::span<const GridPoint> s) {
    std::int32_t x0 = s[0].x, x1 = s[0].x, y0 = s[0].y, y1 = s[0].y;
    for (const GridPoint p : s) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return std::max(double(x1) - x0, double(y1) - y0);
}

namespace {

// Importance() with its lists kept from one stroke to the next, writing into
// `out` from `at` on: a drawing has hundreds of thousands of strokes.
class Importances {
public:
    void of(std::span<const GridPoint> s, double* out) {
        std::fill(out, out + s.size(), 0.0);
        if (s.empty()) return;
        const std::size_t last = s.size() - 1;
        out[0] = out[last] = Always;
        fixed_.assign(1, 0);
        if (s.size() >= 3 && s[0] == s[last]) {
            const std::size_t far =
                Farthest(
                    1, last, [&](std::size_t k) { return ToVec(s[k]) - ToVec(s[0]); }, squares_)
                    .index;
            out[far] = Always;
            fixed_.push_back(far);
        }
        fixed_.push_back(last);
        cuts_.clear();
        for (std::size_t i = 0; i + 1 < fixed_.size(); ++i)
            for (std::size_t k = fixed_[i]; k < fixed_[i + 1]; k += Block)
                cuts_.push_back(k);
        cuts_.push_back(last);
        for (std::size_t i = 0; i + 1 < cuts_.size(); ++i) {
            out[cuts_[i]] = Always;
            Split(s, cuts_[i], cuts_[i + 1], out, stack_, squares_);
        }
    }

private:
    std::vector<std::size_t> fixed_;
    std::vector<std::size_t> cuts_;
    std::vector<Segment> stack_;
    std::vector<double> squares_;
};

} // namespace

void Importance(std::span<const GridPoint> s, std::vector<double>& out) {
    out.resize(s.size());
    Importances().of(s, out.data());
}

Budgeted FitBudget(const GridPolylines& strokes, std::int64_t entries) {
    Budgeted result;
    const std::size_t n = strokes.size();
    if (static_cast<std::int64_t>(strokes.points.size() + n) <= entries) {
        result.strokes = strokes;
        result.kept.assign(n, true);
        return result;
    }

    // A stroke's points are weighed (Importance) only once they are needed,
    // into memory touched only then: of a drawing of many small strokes, most
    // are dropped unweighed.
    const auto importance = std::make_unique_for_overwrite<double[]>(strokes.points.size());
    std::vector<bool> weighed(n, false);
    Importances importances;
    auto weigh = [&](std::size_t i) {
        if (weighed[i]) return;
        importances.of(strokes[i], importance.get() + strokes.begin(i));
        weighed[i] = true;
    };
    auto kept = [&](std::size_t i, double tolerance) {
        std::int64_t count = 0;
        for (std::size_t k = strokes.begin(i); k < strokes.ends[i]; ++k)
            count += importance[k] > tolerance;
        return count;
    };

    // Without the smallest strokes, as few as it takes to fit at the largest tolerance.
    const double most = MostSimplification * 2 * FitHalfSide * GridSteps;
    std::vector<double> size(n);
    std::vector<std::int64_t> cost(n);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        size[i] = StrokeSize(strokes[i]);
        if (AlwaysAlone(strokes[i], size[i], most)) {
            cost[i] = 1 + AlwaysStaying(strokes[i]);
        } else {
            weigh(i);
            cost[i] = 1 + kept(i, most);
        }
        total += cost[i];
    }
    std::vector<bool> keep(n, true);
    if (total > entries) {
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return size[a] < size[b]; });
        // The largest stays, however much it must be simplified beyond the
        // bound: some picture is better than none.
        for (std::size_t k = 0; k + 1 < n && total > entries; ++k) {
            keep[order[k]] = false;
            total -= cost[order[k]];
            ++result.dropped;
        }
    }

    // The smallest tolerance that fits: the points that always stay, and of
    // the others as many of the most important as there is room for.
    std::int64_t base = 0;
    std::vector<double> values;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        weigh(i);
        ++base;
        for (std::size_t k = strokes.begin(i); k < strokes.ends[i]; ++k) {
            if (importance[k] == Always)
                ++base;
            else
                values.push_back(importance[k]);
        }
    }
    const auto room = static_cast<std::size_t>(std::max<std::int64_t>(0, entries - base));
    const bool all = values.size() <= room;
    double tolerance = 0;
    if (!all) {
        std::nth_element(values.begin(), values.begin() + room, values.end(), std::greater<>());
        tolerance = values[room];
    }
    result.tolerance = tolerance;
    result.simplified = !all;

    for (std::size_t i = 0; i < n; ++i) {
        if (!keep[i]) continue;
        for (std::size_t k = strokes.begin(i); k < strokes.ends[i]; ++k)
            if (all || importance[k] > tolerance)
                result.strokes.points.push_back(strokes.points[k]);
        result.strokes.close();
    }
    result.kept = std::move(keep);
    return result;
}

} // namespace plimsek::convert
