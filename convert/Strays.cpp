#include "Strays.h"

#include <algorithm>

namespace plimsek::convert {

namespace {

// The drawing's extent along an axis in this many steps: a stray is farther
// off than the rest is large, so a gap that parts them spans whole steps
// unless the rest is smaller than a step, which then is a gap too.
constexpr int Steps = 1024;
// Each round leaves out one group; a drawing with more strays than this
// has more of them than an old edit leaves.
constexpr int MostRounds = 8;

double Low(const Extent& e, int axis) {
    return axis == 0 ? e.min.x : e.min.y;
}
double High(const Extent& e, int axis) {
    return axis == 0 ? e.max.x : e.max.y;
}

void Add(Extent& e, const Extent& other) {
    if (other.empty) return;
    e.add(other.min);
    e.add(other.max);
}

void Add(Extent& e, const Sampled& s) {
    if (e.empty) {
        e = {{s.x0, s.y0}, {s.x1, s.y1}, false};
        return;
    }
    e.min = {std::min<double>(e.min.x, s.x0), std::min<double>(e.min.y, s.y0)};
    e.max = {std::max<double>(e.max.x, s.x1), std::max<double>(e.max.y, s.y1)};
}

float Low(const Sampled& s, int axis) {
    return axis == 0 ? s.x0 : s.y0;
}
float High(const Sampled& s, int axis) {
    return axis == 0 ? s.x1 : s.y1;
}

// The drawn entities parted along an axis into the rest, between two steps,
// and the strays below and above it.
struct Cut {
    int axis = -1;
    double low = 0;     // the extent's start along the axis
    double perStep = 0; // steps per unit along it
    int below = -1;     // the strays start at this step or before; -1: none
    int above = Steps;  // or after this one; Steps: none
    double length = 0;  // of the strays
};

class StrayFinder {
public:
    StrayFinder(std::span<const Sampled> sampled, std::vector<bool>& stray)
        : sampled_(sampled), stray_(stray), across_(Steps), length_(Steps), box_(Steps),
          belowBox_(Steps), aboveBox_(Steps + 1), belowLength_(Steps), aboveLength_(Steps + 1) {
        stray_.assign(sampled.size(), false);
        double total = 0;
        for (const Sampled& s : sampled)
            total += s.length;
        budget_ = StrayShare * total;
    }

    Strays run() {
        Strays result;
        for (int round = 0; round < MostRounds; ++round) {
            Extent all;
            for (std::size_t i = 0; i < sampled_.size(); ++i)
                if (drawn(i)) Add(all, sampled_[i]);
            Cut best;
            for (int axis = 0; axis < 2; ++axis)
                bestCut(axis, all, best);
            if (best.axis < 0) break;
            for (std::size_t i = 0; i < sampled_.size(); ++i) {
                if (!drawn(i)) continue;
                const int step = StepOf(best, Low(sampled_[i], best.axis));
                if (step <= best.below || step > best.above) {
                    stray_[i] = true;
                    ++result.count;
                }
            }
            budget_ -= best.length;
        }
        for (std::size_t i = 0; i < sampled_.size(); ++i)
            if (drawn(i)) Add(result.rest, sampled_[i]);
        return result;
    }

private:
    bool drawn(std::size_t i) const { return sampled_[i].length > 0 && !stray_[i]; }

    static int StepOf(const Cut& c, double v) {
        return std::clamp(static_cast<int>((v - c.low) * c.perStep), 0, Steps - 1);
    }

    // The cut along `axis` that leaves out the longest strays, if it beats
    // `best`. Each entity is counted at the step where it starts; a cut falls
    // only after a step that no entity reaches across.
    void bestCut(int axis, const Extent& all, Cut& best) {
        Cut c;
        c.axis = axis;
        c.low = Low(all, axis);
        const double span = High(all, axis) - c.low;
        if (!(span > 0)) return;
        c.perStep = Steps / span;
        std::fill(across_.begin(), across_.end(), 0);
        std::fill(length_.begin(), length_.end(), 0.0);
        std::fill(box_.begin(), box_.end(), Extent{});
        for (std::size_t i = 0; i < sampled_.size(); ++i) {
            if (!drawn(i)) continue;
            const Sampled& s = sampled_[i];
            const int first = StepOf(c, Low(s, axis));
            ++across_[first];
            --across_[StepOf(c, High(s, axis))];
            length_[first] += s.length;
            Add(box_[first], s);
        }
        for (int k = 0; k < Steps; ++k) {
            belowBox_[k] = k > 0 ? belowBox_[k - 1] : Extent{};
            Add(belowBox_[k], box_[k]);
            belowLength_[k] = (k > 0 ? belowLength_[k - 1] : 0) + length_[k];
            if (k > 0) across_[k] += across_[k - 1]; // now: reaching from step k to k + 1
        }
        aboveBox_[Steps] = {};
        aboveLength_[Steps] = 0;
        for (int k = Steps; k-- > 0;) {
            aboveBox_[k] = aboveBox_[k + 1];
            Add(aboveBox_[k], box_[k]);
            aboveLength_[k] = aboveLength_[k + 1] + length_[k];
        }
        auto cutAfter = [&](int k) {
            return k >= 0 && k + 1 < Steps && across_[k] == 0 && !belowBox_[k].empty &&
                   !aboveBox_[k + 1].empty;
        };

        // The rest lies between the strays below and above it, both few.
        for (int below = -1; below + 1 < Steps; ++below) {
            if (below >= 0 && !cutAfter(below)) continue;
            const double lengthBelow = below >= 0 ? belowLength_[below] : 0;
            if (!(lengthBelow < budget_)) break;
            Extent rest;
            for (int above = below + 1; above < Steps; ++above) {
                Add(rest, box_[above]);
                const bool top = above == Steps - 1;
                if (!top && !cutAfter(above)) continue;
                const double length = lengthBelow + (top ? 0 : aboveLength_[above + 1]);
                if (!(length < budget_) || !(length > best.length) || rest.empty) continue;
                const double size = rest.largerSide();
                if (below >= 0 && !(Low(rest, axis) - High(belowBox_[below], axis) > size))
                    continue;
                if (!top && !(Low(aboveBox_[above + 1], axis) - High(rest, axis) > size)) continue;
                c.below = below;
                c.above = top ? Steps : above;
                c.length = length;
                best = c;
            }
        }
    }

    std::span<const Sampled> sampled_;
    std::vector<bool>& stray_;
    double budget_ = 0; // of stray length left
    // By step: the entities that start there less those that end there, then
    // summed into how many reach across to the next; their length and box.
    std::vector<std::int64_t> across_;
    std::vector<double> length_;
    std::vector<Extent> box_;
    // Around all up to and including a step, and from a step on; their length.
    std::vector<Extent> belowBox_, aboveBox_;
    std::vector<double> belowLength_, aboveLength_;
};

} // namespace

Strays FindStrays(std::span<const Sampled> sampled, std::vector<bool>& stray) {
    return StrayFinder(sampled, stray).run();
}

Extent DrawnExtent(const Pieces& pieces) {
    Extent all;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto piece = pieces[i];
        const Vec2 first = piece.front();
        Vec2 min = first, max = first;
        for (const Vec2 p : piece) {
            min = {std::min(min.x, p.x), std::min(min.y, p.y)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y)};
        }
        if (min == max) continue;
        all.add(min);
        all.add(max);
    }
    return all;
}

} // namespace plimsek::convert
