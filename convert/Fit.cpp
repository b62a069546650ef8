#include "Fit.h"

#include <algorithm>
#include <cmath>

namespace plimsek::convert {

double Extent::largerSide() const {
    return std::max(width(), height());
}

Extent ExtentOf(std::span<const Vec2> points) {
    Extent extent;
    if (points.empty()) return extent;
    extent.add(points[0]);
    for (const Vec2 p : points.subspan(1)) {
        extent.min = {std::min(extent.min.x, p.x), std::min(extent.min.y, p.y)};
        extent.max = {std::max(extent.max.x, p.x), std::max(extent.max.y, p.y)};
    }
    return extent;
}

Fit FitInto(const Extent& extent) {
    Fit fit;
    if (extent.empty) return fit;
    fit.center = 0.5 * (extent.min + extent.max);
    const double side = extent.largerSide();
    const double scale = 2 * FitHalfSide / side;
    // A side so small that 190 over it overflows has no usable size either.
    fit.scale = side > 0 && std::isfinite(scale) ? scale : 0;
    return fit;
}

namespace {

// std::lround for the grid's range, without a call: within +-2^31 a value
// less its whole part is exact, so halves are seen as they are.
std::int32_t Rounded(double v) {
    auto whole = static_cast<std::int32_t>(v);
    const double fraction = v - whole;
    if (fraction >= 0.5)
        ++whole;
    else if (fraction <= -0.5)
        --whole;
    return whole;
}

} // namespace

void GridStrokes::add(Vec2 p) {
    auto step = [](double v) {
        const double limit = FitHalfSide * GridSteps;
        // A NaN passes std::clamp as it is, and casting it is undefined.
        const double steps = v * GridSteps;
        return Rounded(steps == steps ? std::clamp(steps, -limit, limit) : 0.0);
    };
    const Vec2 d = fit_(p);
    GridPoint g{step(d.x), step(d.y)};
    if (g.x == 0 && g.y == 0) g.x = 1;
    if (out_.points.size() == start_ || !(out_.points.back() == g)) out_.points.push_back(g);
}

void GridStrokes::close() {
    if (out_.points.size() - start_ < 2) {
        out_.points.resize(start_);
        ++empty_;
    } else {
        out_.close();
    }
    start_ = out_.points.size();
}

GridPolylines ToGrid(const Pieces& strokes, const Fit& fit, std::int64_t& empty) {
    GridPolylines grid;
    grid.points.reserve(strokes.points.size());
    GridStrokes out(fit, grid, empty);
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        for (const Vec2 p : strokes[i])
            out.add(p);
        out.close();
    }
    return grid;
}

} // namespace plimsek::convert
