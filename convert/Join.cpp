#include "Join.h"

#include "Fit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plimsek::convert {

namespace {

// Joining looks at no more ends than this many a piece, and a floor for small
// drawings: a drawing whose ends crowd together (thousands of copies of one
// outline on top of one another) would otherwise have each step look at all
// the others. Past it, the pieces left are strokes of their own. An ordinary
// drawing looks at a few ends a step.
constexpr std::int64_t LooksPerPiece = 16;
constexpr std::int64_t LeastLooks = 10'000'000;

// The ends of all pieces sorted into cells at least twice as wide as the
// tolerance, so that the ends near a point are in the (at most) four cells
// that its square of the tolerance's reach meets. The cells are numbered
// along a Z curve into about as many buckets as there are ends, so that they
// stay fine however far apart the drawing's parts lie. The buckets in one
// array and the ends bucket by bucket in another: nothing is allocated per
// end, and an end costs about eight bytes besides its piece.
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
        // About one end a cell where the ends are spread evenly, but no
        // coarser than a few tolerances, so that a far stray cannot make one
        // cell of a detail; and never so small that its inverse overflows.
        const double ends = 2.0 * static_cast<double>(pieces.size());
        const double even = box.largerSide() / std::max(std::ceil(std::sqrt(ends)), 1.0);
        cell_ = std::max(
            {2 * tolerance, std::min(even, 8 * tolerance), 4 * std::numeric_limits<double>::min()});
        if (!std::isfinite(cell_)) cell_ = 1;
        perCell_ = 1 / cell_;
        mask_ = std::bit_ceil(std::max<std::size_t>(2 * pieces.size(), 1)) - 1;

        // Counted, then placed: the ends of bucket b are ends_[start_[b] ... start_[b + 1]).
        // Each bucket's count goes two places on, so that placing the ends moves
        // every start one place on to where it belongs.
        start_.assign(mask_ + 3, 0u);
        auto each = [&](auto&& f) {
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const auto piece = pieces[i];
                if (piece.size() < 2) continue;
                f(2 * i, piece.front());
                f(2 * i + 1, piece.back());
            }
        };
        each([&](std::size_t, Vec2 p) { ++start_[bucketOf(p) + 2]; });
        for (std::size_t b = 2; b < start_.size(); ++b)
            start_[b] += start_[b - 1];
        ends_.resize(start_.back());
        each([&](std::size_t end, Vec2 p) {
            ends_[start_[bucketOf(p) + 1]++] = static_cast<std::uint32_t>(end);
        });
        start_.pop_back();
    }

    // Calls visit(end) for every end in the buckets of the cells within reach
    // of p; an end is 2 * piece, plus 1 for the piece's last point. Gives the
    // number of ends visited.
    template <class Visit> std::int64_t near(Vec2 p, Visit&& visit) const {
        const std::int64_t x0 = Cell(p.x - reach_, origin_.x), x1 = Cell(p.x + reach_, origin_.x);
        const std::int64_t y0 = Cell(p.y - reach_, origin_.y), y1 = Cell(p.y + reach_, origin_.y);
        // Two cells a side at most, as the cells are twice the reach; two
        // cells may share a bucket, which is visited once.
        const std::uint64_t xs[2] = {Spread(x0), Spread(x0 + 1)};
        const std::uint64_t ys[2] = {Spread(y0) << 1, Spread(y0 + 1) << 1};
        std::size_t seen[4];
        std::size_t count = 0;
        std::int64_t visited = 0;
        for (int y = 0; y <= std::min<std::int64_t>(y1 - y0, 1); ++y)
            for (int x = 0; x <= std::min<std::int64_t>(x1 - x0, 1); ++x) {
                const std::size_t b = static_cast<std::size_t>(xs[x] | ys[y]) & mask_;
                if (std::find(seen, seen + count, b) != seen + count) continue;
                seen[count++] = b;
                for (std::uint32_t k = start_[b]; k < start_[b + 1]; ++k)
                    visit(ends_[k]);
                visited += start_[b + 1] - start_[b];
            }
        return visited;
    }

    // Where an end is, as a float from the ends' corner: close enough within
    // the drawing's extent, and what lookups have always compared.
    Vec2 at(std::size_t end) const {
        const auto piece = pieces_[end / 2];
        const Vec2 p = end % 2 == 1 ? piece.back() : piece.front();
        return origin_ +
               Vec2{static_cast<float>(p.x - origin_.x), static_cast<float>(p.y - origin_.y)};
    }

private:
    // The cell's number along one axis, bounded far inside an int64. No end
    // lies before the origin: a point that does is in cell -1, whatever its distance.
    std::int64_t Cell(double v, double origin) const {
        const double cell = (v - origin) * perCell_;
        constexpr double Most = 0x1p52;
        if (cell >= 0) return static_cast<std::int64_t>(std::min(cell, Most));
        return cell < 0 ? -1 : 0; // 0 for a NaN
    }
    // The cell's place along the Z curve, whose low bits are the bucket: cells
    // near one another are near in the arrays, as the pieces near in the file
    // mostly are, and cells far apart share buckets as they happen to.
    static std::uint64_t Spread(std::int64_t v) {
        std::uint64_t b = static_cast<std::uint32_t>(v);
        b = (b | (b << 16)) & 0x0000FFFF0000FFFFu;
        b = (b | (b << 8)) & 0x00FF00FF00FF00FFu;
        b = (b | (b << 4)) & 0x0F0F0F0F0F0F0F0Fu;
        b = (b | (b << 2)) & 0x3333333333333333u;
        b = (b | (b << 1)) & 0x5555555555555555u;
        return b;
    }
    std::size_t Bucket(std::int64_t x, std::int64_t y) const {
        return static_cast<std::size_t>(Spread(x) | (Spread(y) << 1)) & mask_;
    }
    std::size_t bucketOf(Vec2 p) const {
        return Bucket(Cell(p.x, origin_.x), Cell(p.y, origin_.y));
    }

    const Pieces& pieces_;
    double reach_;
    double cell_ = 1;
    double perCell_ = 1;
    Vec2 origin_;
    std::size_t mask_ = 0;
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
          tolerance_(tolerance), square_(tolerance * tolerance),
          mostLooks_(LeastLooks + LooksPerPiece * static_cast<std::int64_t>(pieces.size())) {}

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
        while (looks_ < mostLooks_) {
            near_.clear();
            looks_ += index_.near(tip, [&](std::size_t end) {
                const std::size_t piece = end / 2;
                if (used_[piece]) return;
                // Farther than the tolerance along either axis is farther in all.
                const Vec2 d = index_.at(end) - tip;
                if (std::fabs(d.x) > tolerance_ || std::fabs(d.y) > tolerance_ || !within(d))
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
                    // Ties go to the first piece, and of one piece to its start,
                    // whatever order the buckets give them in.
                    if (!found || score > bestScore ||
                        (score == bestScore &&
                         (s.piece < best.piece || (s.piece == best.piece && !s.reversed)))) {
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

    // Length(d) <= tolerance_, the length taken only where the squares are
    // too close to tell: each is within a few ulps of the true one, and of
    // normal numbers while the tolerance is far above the smallest.
    bool within(Vec2 d) const {
        if (tolerance_ > 1e-150) {
            const double square = Dot(d, d);
            if (square < square_ * (1 - 1e-12)) return true;
            if (square > square_ * (1 + 1e-12)) return false;
        }
        return Length(d) <= tolerance_;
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
    double square_; // of the tolerance
    std::vector<Step> forward_, backward_;
    std::vector<Step> near_; // unused ends within reach of the tip, in the index's order
    std::int64_t looks_ = 0; // ends looked at, towards mostLooks_
    std::int64_t mostLooks_;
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

double JoinTolerance(const Pieces& pieces, double tolerance) {
    std::vector<double> sizes;
    sizes.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (const double size = ExtentOf(pieces[i]).largerSide(); size > 0) sizes.push_back(size);
    if (sizes.empty()) return tolerance;
    const auto middle = sizes.begin() + sizes.size() / 2;
    std::nth_element(sizes.begin(), middle, sizes.end());
    return std::min(tolerance, JoinPieceShare * *middle);
}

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
