#include "Join.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace plimsek::convert {

namespace {

// The ends of all pieces in a grid of cells as wide as the tolerance, so that
// the ends near a point are found in the nine cells around it. A hash table
// of cells and chains of ends through one array: no allocation per end.
class EndIndex {
public:
    EndIndex(const Pieces& pieces, double cell) : cell_(cell) {
        origin_ = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
        for (const Vec2 p : pieces.points)
            origin_ = {std::min(origin_.x, p.x), std::min(origin_.y, p.y)};
        std::size_t capacity = 16;
        while (capacity < 4 * pieces.size())
            capacity *= 2;
        slots_.assign(capacity, Slot{});
        next_.assign(2 * pieces.size(), -1);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto piece = pieces[i];
            if (piece.size() < 2) continue;
            add(2 * i, piece.front());
            add(2 * i + 1, piece.back());
        }
    }

    // Calls visit(end) for every end in the cells around p; an end is
    // 2 * piece, plus 1 for the piece's last point.
    template <class Visit> void near(Vec2 p, Visit&& visit) const {
        const auto [cx, cy] = cellOf(p);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t end = find(cx + dx, cy + dy); end >= 0; end = next_[end])
                    visit(static_cast<std::size_t>(end));
    }

private:
    struct Slot {
        std::int64_t cx = 0;
        std::int64_t cy = 0;
        std::int64_t head = -1; // -1: empty
    };

    // Clamped, so that a tolerance far too small for the drawing gives wrong
    // cells at worst, never an overflow.
    static std::int64_t Cell(double offset) {
        return static_cast<std::int64_t>(std::clamp(std::floor(offset), -1e18, 1e18));
    }
    std::pair<std::int64_t, std::int64_t> cellOf(Vec2 p) const {
        return {Cell((p.x - origin_.x) / cell_), Cell((p.y - origin_.y) / cell_)};
    }
    std::size_t slotOf(std::int64_t cx, std::int64_t cy) const {
        std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(cy) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        std::size_t s = h & (slots_.size() - 1);
        while (slots_[s].head >= 0 && (slots_[s].cx != cx || slots_[s].cy != cy))
            s = (s + 1) & (slots_.size() - 1);
        return s;
    }
    std::int64_t find(std::int64_t cx, std::int64_t cy) const {
        return slots_[slotOf(cx, cy)].head;
    }
    void add(std::size_t end, Vec2 p) {
        const auto [cx, cy] = cellOf(p);
        Slot& slot = slots_[slotOf(cx, cy)];
        slot.cx = cx;
        slot.cy = cy;
        next_[end] = slot.head;
        slot.head = static_cast<std::int64_t>(end);
    }

    double cell_;
    Vec2 origin_;
    std::vector<Slot> slots_;
    std::vector<std::int64_t> next_;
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

    Pieces run() {
        Pieces out;
        out.points.reserve(pieces_.points.size());
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            if (used_[i] || pieces_[i].size() < 2) continue;
            used_[i] = true;
            const auto first = pieces_[i];
            grow(first.back(), first.back() - first[first.size() - 2], forward_);
            grow(first.front(), first.front() - first[1], backward_);
            // Outward from the first piece's start, the backward pieces are
            // drawn last to first, each the other way round.
            for (auto s = backward_.rbegin(); s != backward_.rend(); ++s)
                emit({s->piece, !s->reversed}, out);
            emit({i, false}, out);
            for (const Step& s : forward_)
                emit(s, out);
            out.close();
        }
        return out;
    }

private:
    // Follows unused pieces from `tip`, heading `heading`, as far as they go.
    void grow(Vec2 tip, Vec2 heading, std::vector<Step>& steps) {
        steps.clear();
        for (;;) {
            Step best;
            double bestScore = -std::numeric_limits<double>::infinity();
            bool found = false;
            const Vec2 h = Unit(heading);
            index_.near(tip, [&](std::size_t end) {
                const std::size_t piece = end / 2;
                if (used_[piece]) return;
                const auto p = pieces_[piece];
                const bool reversed = end % 2 == 1;
                const Vec2 at = reversed ? p.back() : p.front();
                if (Length(at - tip) > tolerance_) return;
                const Vec2 along = reversed ? p[p.size() - 2] - p.back() : p[1] - p.front();
                const double score = Dot(h, Unit(along));
                if (!found || score > bestScore || (score == bestScore && piece < best.piece)) {
                    best = {piece, reversed};
                    bestScore = score;
                    found = true;
                }
            });
            if (!found) return;
            used_[best.piece] = true;
            steps.push_back(best);
            const auto p = pieces_[best.piece];
            tip = best.reversed ? p.front() : p.back();
            heading = best.reversed ? p.front() - p[1] : p.back() - p[p.size() - 2];
        }
    }

    // Appends a piece's points; where it meets the stroke so far, that point stays.
    void emit(Step s, Pieces& out) const {
        const auto p = pieces_[s.piece];
        const bool meets = out.points.size() > out.begin(out.size());
        if (s.reversed)
            out.points.insert(out.points.end(), p.rbegin() + (meets ? 1 : 0), p.rend());
        else
            out.points.insert(out.points.end(), p.begin() + (meets ? 1 : 0), p.end());
    }

    const Pieces& pieces_;
    EndIndex index_;
    std::vector<bool> used_;
    double tolerance_;
    std::vector<Step> forward_, backward_;
};

} // namespace

Pieces JoinPieces(const Pieces& pieces, double tolerance) {
    return Joiner(pieces, tolerance > 0 ? tolerance : std::numeric_limits<double>::min()).run();
}

} // namespace plimsek::convert
