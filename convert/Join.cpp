#include "Join.h"

#include "Fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plimsek::convert {

namespace {

// The ends of all pieces sorted into a grid of cells at least twice as wide
// as the tolerance, so that the ends near a point are in the (at most) four
// cells that its square of the tolerance's reach meets. About one end a cell,
// the cells in one array and the ends cell by cell in another: nothing is
// allocated per end, and an end costs four bytes besides its piece.
class EndIndex {
public:
    EndIndex(const Pieces& pieces, double tolerance) : pieces_(pieces), reach_(tolerance) {
        Extent box;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].size() >= 2) {
                box.add(pieces[i].front());
                box.add(pieces[i].back());
            }
        origin_ = box.min;
        const double ends = 2.0 * static_cast<double>(pieces.size());
        const double across = std::clamp(std::ceil(std::sqrt(ends)), 1.0, 4096.0);
        cell_ = std::max(box.largerSide() / across, 2 * tolerance);
        if (!(cell_ > 0)) cell_ = 1;
        columns_ = Cell(box.width() / cell_) + 1;
        rows_ = Cell(box.height() / cell_) + 1;

        // Counted, then placed: the ends of cell c are ends_[start_[c] ... start_[c + 1]).
        // Each cell's count goes two places on, so that placing the ends moves
        // every start one place on to where it belongs.
        start_.assign(columns_ * rows_ + 2, 0u);
        auto each = [&](auto&& f) {
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const auto piece = pieces[i];
                if (piece.size() < 2) continue;
                f(2 * i, piece.front());
                f(2 * i + 1, piece.back());
            }
        };
        each([&](std::size_t, Vec2 p) { ++start_[cellOf(p) + 2]; });
        for (std::size_t c = 2; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        ends_.resize(start_.back());
        each([&](std::size_t end, Vec2 p) {
            ends_[start_[cellOf(p) + 1]++] = static_cast<std::uint32_t>(end);
        });
        start_.pop_back();
    }

    // Calls visit(end) for every end in the cells within reach of p; an end
    // is 2 * piece, plus 1 for the piece's last point.
    template <class Visit> void near(Vec2 p, Visit&& visit) const {
        const std::size_t x0 = Column(p.x - reach_), x1 = Column(p.x + reach_);
        const std::size_t y0 = Row(p.y - reach_), y1 = Row(p.y + reach_);
        for (std::size_t y = y0; y <= y1; ++y)
            for (std::size_t x = x0; x <= x1; ++x) {
                const std::size_t c = y * columns_ + x;
                for (std::uint32_t k = start_[c]; k < start_[c + 1]; ++k)
                    visit(ends_[k]);
            }
    }

    // Where an end is, as a float from the grid's corner: close enough within
    // the drawing's extent, and what lookups have always compared.
    Vec2 at(std::size_t end) const {
        const auto piece = pieces_[end / 2];
        const Vec2 p = end % 2 == 1 ? piece.back() : piece.front();
        return origin_ +
               Vec2{static_cast<float>(p.x - origin_.x), static_cast<float>(p.y - origin_.y)};
    }

private:
    // Clamped, so that a point outside the grid finds its edge cells; within
    // the clamp, the whole part is the floor.
    static std::size_t Cell(double offset) {
        return static_cast<std::size_t>(std::clamp(offset, 0.0, 4097.0));
    }
    std::size_t Column(double x) const {
        return std::min(Cell((x - origin_.x) / cell_), columns_ - 1);
    }
    std::size_t Row(double y) const { return std::min(Cell((y - origin_.y) / cell_), rows_ - 1); }
    std::size_t cellOf(Vec2 p) const { return Row(p.y) * columns_ + Column(p.x); }

    const Pieces& pieces_;
    double reach_;
    double cell_ = 1;
    Vec2 origin_;
    std::size_t columns_ = 1;
    std::size_t rows_ = 1;
    std::vector<std::uint32_t> start_;
    std::vector<std::uint32_t> ends_;
};

struct Step {
    std::size_t piece = 0;
    bool reversed = false; // walked from its last point to its first
};

Vec2 Unit(Vec2 v) {
    const double length = Length(v);
    return length > 0 ? (1 / length) * v : Vec2{};
}

class Joiner {
public:
    Joiner(const Pieces& pieces, double tolerance)
        : pieces_(pieces), index_(pieces, tolerance), used_(pieces.size(), false),
          tolerance_(tolerance) {}

    // Hands each stroke's points to `out` (add(Vec2), then close()).
    template <class Out> std::int64_t run(Out& out) {
        std::int64_t strokes = 0;
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            if (used_[i] || pieces_[i].size() < 2) continue;
            used_[i] = true;
            const auto first = pieces_[i];
            grow(first.back(), first.back() - first[first.size() - 2], forward_);
            grow(first.front(), first.front() - first[1], backward_);
            // Outward from the first piece's start, the backward pieces are
            // drawn last to first, each the other way round.
            bool meets = false;
            for (auto s = backward_.rbegin(); s != backward_.rend(); ++s)
                emit({s->piece, !s->reversed}, meets, out);
            emit({i, false}, meets, out);
            for (const Step& s : forward_)
                emit(s, meets, out);
            out.close();
            ++strokes;
        }
        return strokes;
    }

private:
    // Follows unused pieces from `tip`, heading `heading`, as far as they go.
    void grow(Vec2 tip, Vec2 heading, std::vector<Step>& steps) {
        steps.clear();
        for (;;) {
            near_.clear();
            index_.near(tip, [&](std::size_t end) {
                const std::size_t piece = end / 2;
                if (used_[piece]) return;
                // Farther than the tolerance along either axis is farther in all.
                const Vec2 d = index_.at(end) - tip;
                if (std::fabs(d.x) > tolerance_ || std::fabs(d.y) > tolerance_ ||
                    Length(d) > tolerance_)
                    return;
                near_.push_back({piece, end % 2 == 1});
            });
            if (near_.empty()) return;
            // Only a fork needs the directions, which cost square roots.
            Step best = near_.front();
            if (near_.size() > 1) {
                const Vec2 h = Unit(heading);
                double bestScore = -std::numeric_limits<double>::infinity();
                bool found = false;
                for (const Step& s : near_) {
                    const auto p = pieces_[s.piece];
                    const Vec2 along = s.reversed ? p[p.size() - 2] - p.back() : p[1] - p.front();
                    const double score = Dot(h, Unit(along));
                    if (!found || score > bestScore ||
                        (score == bestScore && s.piece < best.piece)) {
                        best = s;
                        bestScore = score;
                        found = true;
                    }
                }
            }
            used_[best.piece] = true;
            steps.push_back(best);
            const auto p = pieces_[best.piece];
            tip = best.reversed ? p.front() : p.back();
            heading = best.reversed ? p.front() - p[1] : p.back() - p[p.size() - 2];
        }
    }

    // Adds a piece's points; where it meets the stroke so far, that point stays.
    template <class Out> void emit(Step s, bool& meets, Out& out) const {
        const auto p = pieces_[s.piece];
        const std::size_t skip = meets ? 1 : 0;
        if (s.reversed)
            for (auto q = p.rbegin() + skip; q != p.rend(); ++q)
                out.add(*q);
        else
            for (auto q = p.begin() + skip; q != p.end(); ++q)
                out.add(*q);
        meets = true;
    }

    const Pieces& pieces_;
    EndIndex index_;
    std::vector<bool> used_;
    double tolerance_;
    std::vector<Step> forward_, backward_;
    std::vector<Step> near_; // unused ends within reach of the tip, in the index's order
};

// Strokes kept in the drawing's units.
struct StrokesOut {
    Pieces& strokes;
    void add(Vec2 p) { strokes.points.push_back(p); }
    void close() { strokes.close(); }
};

double Reach(double tolerance) {
    return tolerance > 0 ? tolerance : std::numeric_limits<double>::min();
}

} // namespace

Pieces JoinPieces(const Pieces& pieces, double tolerance) {
    Pieces strokes;
    strokes.points.reserve(pieces.points.size());
    StrokesOut out{strokes};
    Joiner(pieces, Reach(tolerance)).run(out);
    return strokes;
}

GridPolylines JoinToGrid(const Pieces& pieces, double tolerance, const Fit& fit,
                         std::int64_t& strokes, std::int64_t& empty) {
    GridPolylines grid;
    grid.points.reserve(pieces.points.size());
    GridStrokes out(fit, grid, empty);
    strokes = Joiner(pieces, Reach(tolerance)).run(out);
    return grid;
}

} // namespace plimsek::convert
