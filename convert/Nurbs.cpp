#include "Nurbs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace plimsek::convert {

namespace {

// Enough for any curve on any screen; a bound on what one spline can cost.
constexpr std::size_t MostSplinePoints = 1 << 16;
constexpr int MostHalvings = 16;
constexpr int ChordsPerSpan = 4;

std::size_t ControlCount(const NurbsView& s) {
    return s.control.size();
}

// The knot span that holds u: knots[k] <= u < knots[k + 1], within the domain.
std::size_t FindSpan(const NurbsView& s, double u) {
    const std::size_t p = s.degree;
    const std::size_t n = ControlCount(s);
    if (u >= s.knots[n]) {
        std::size_t k = n - 1;
        while (k > p && s.knots[k] == s.knots[k + 1])
            --k;
        return k;
    }
    std::size_t lo = p;
    std::size_t hi = n - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (s.knots[mid] <= u)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

double DistanceToChord(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double length = Length(ab);
    if (!(length > 0)) return Length(p - a);
    const double along = Dot(p - a, ab) / (length * length);
    if (along <= 0) return Length(p - a);
    if (along >= 1) return Length(p - b);
    return std::fabs(Cross(ab, p - a)) / length;
}

struct Flattener {
    const NurbsView& spline;
    double tolerance;
    std::vector<Vec2>& out;
    std::size_t limit;

    void chord(double u0, Vec2 p0, double u1, Vec2 p1, int depth) {
        const double um = (u0 + u1) / 2;
        const Vec2 pm = SplinePoint(spline, um);
        if (depth < MostHalvings && out.size() < limit && DistanceToChord(pm, p0, p1) > tolerance) {
            chord(u0, p0, um, pm, depth + 1);
            chord(um, pm, u1, p1, depth + 1);
        } else {
            out.push_back(p1);
        }
    }
};

// The non-zero basis functions of degree 3 at u in knot span `span`.
void CubicBasis(std::span<const double> knots, std::size_t span, double u, double basis[4]) {
    double left[4];
    double right[4];
    basis[0] = 1;
    for (int j = 1; j <= 3; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            const double term = denominator != 0 ? basis[r] / denominator : 0;
            basis[r] = saved + right[r + 1] * term;
            saved = left[j - r] * term;
        }
        basis[j] = saved;
    }
}

Vec3 Normalized(Vec3 v, double length) {
    const double l = Length(v);
    return l > 0 ? (length / l) * v : Vec3{};
}

// The tangent at the first (or, reversed, the last) fit point as five-point
// (Akima) interpolation estimates it: a blend of the first chords, weighted
// by how sharply the chords beyond them turn.
Vec3 EstimatedStartTangent(std::span<const Vec3> q) {
    // Chords, extended by two more before the first one.
    const Vec3 c1 = q[1] - q[0];
    const Vec3 c2 = q.size() > 2 ? q[2] - q[1] : c1;
    const Vec3 c0 = 2.0 * c1 - c2;
    const Vec3 cm = 2.0 * c0 - c1;
    const double v1 = Length(Cross(cm, c0));
    const double v2 = Length(Cross(c1, c2));
    const double alpha = v1 + v2 > 0 ? v1 / (v1 + v2) : 0.5;
    return (1 - alpha) * c0 + alpha * c1;
}

// Solves the interpolation's equations, whose matrix has non-zeros only from
// one column left of the diagonal to two right of it, by elimination without
// pivoting (such B-spline systems need none). False for a singular system.
constexpr int Left = 1;
constexpr int Width = 4; // columns row - 1 ... row + 2
bool SolveBand(std::vector<std::array<double, Width>>& a, std::vector<Vec3>& b) {
    const std::size_t n = b.size();
    auto at = [&](std::size_t row, std::size_t col) -> double& { return a[row][col + Left - row]; };
    for (std::size_t c = 0; c < n; ++c) {
        const double pivot = at(c, c);
        if (!(std::fabs(pivot) > 1e-300)) return false;
        if (c + 1 < n) {
            const double f = at(c + 1, c) / pivot;
            if (f != 0) {
                for (std::size_t k = c; k <= std::min(n - 1, c + 2); ++k)
                    at(c + 1, k) -= f * at(c, k);
                b[c + 1] = b[c + 1] - f * b[c];
            }
        }
    }
    for (std::size_t r = n; r-- > 0;) {
        Vec3 sum = b[r];
        for (std::size_t k = r + 1; k <= std::min(n - 1, r + 2); ++k)
            sum = sum - at(r, k) * b[k];
        b[r] = (1 / at(r, r)) * sum;
    }
    return true;
}

} // namespace

bool IsEvaluable(const NurbsView& s) {
    if (s.degree < 1 || s.degree > MostSplineDegree) return false;
    const std::size_t p = s.degree;
    const std::size_t n = ControlCount(s);
    if (n < p + 1 || s.knots.size() != n + p + 1) return false;
    if (!s.weights.empty() && s.weights.size() != n) return false;
    for (std::size_t i = 0; i < s.knots.size(); ++i)
        if (!std::isfinite(s.knots[i]) || (i > 0 && s.knots[i] < s.knots[i - 1])) return false;
    if (!(s.knots[p] < s.knots[n])) return false;
    for (const double w : s.weights)
        if (!(w > 0) || !std::isfinite(w)) return false;
    for (const Vec2 c : s.control)
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    return true;
}

void ClampedUniformKnots(int degree, std::size_t controlCount, std::vector<double>& knots) {
    knots.clear();
    const std::size_t p = degree;
    const std::size_t inner = controlCount > p + 1 ? controlCount - p - 1 : 0;
    knots.assign(p + 1, 0.0);
    for (std::size_t i = 1; i <= inner; ++i)
        knots.push_back(double(i) / double(inner + 1));
    knots.insert(knots.end(), p + 1, 1.0);
}

namespace {

// De Boor's algorithm on homogeneous points (x w, y w, w) in knot span k; of
// a degree known when compiled (Degree > 0) the loops unroll, the same sums
// in the same order.
template <int Degree> Vec2 DeBoor(const NurbsView& s, std::size_t k, double u) {
    const std::size_t p = Degree > 0 ? Degree : s.degree;
    std::array<double, (Degree > 0 ? Degree : MostSplineDegree) + 1> x, y, w;
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t i = k - p + j;
        w[j] = s.weights.empty() ? 1.0 : s.weights[i];
        x[j] = s.control[i].x * w[j];
        y[j] = s.control[i].y * w[j];
    }
    for (std::size_t r = 1; r <= p; ++r) {
        for (std::size_t j = p; j >= r; --j) {
            const std::size_t i = k - p + j;
            const double span = s.knots[i + p - r + 1] - s.knots[i];
            const double a = span > 0 ? (u - s.knots[i]) / span : 0;
            x[j] = (1 - a) * x[j - 1] + a * x[j];
            y[j] = (1 - a) * y[j - 1] + a * y[j];
            w[j] = (1 - a) * w[j - 1] + a * w[j];
        }
    }
    return {x[p] / w[p], y[p] / w[p]};
}

} // namespace

Vec2 SplinePoint(const NurbsView& s, double u) {
    const std::size_t p = s.degree;
    const std::size_t n = ControlCount(s);
    u = std::clamp(u, s.knots[p], s.knots[n]);
    const std::size_t k = FindSpan(s, u);
    // Nearly every spline a drawing has is cubic, or quadratic.
    switch (s.degree) {
    case 2:
        return DeBoor<2>(s, k, u);
    case 3:
        return DeBoor<3>(s, k, u);
    default:
        return DeBoor<0>(s, k, u);
    }
}

void AddSplineSamples(const NurbsView& s, std::vector<Vec2>& out) {
    const std::size_t p = s.degree;
    const std::size_t n = ControlCount(s);
    for (std::size_t k = p; k < n; ++k) {
        const double a = s.knots[k];
        const double b = s.knots[k + 1];
        if (!(a < b)) continue;
        for (int i = 0; i < 4; ++i)
            out.push_back(SplinePoint(s, a + (b - a) * i / 4));
    }
    out.push_back(SplinePoint(s, s.knots[n]));
}

void AppendSpline(const NurbsView& s, double tolerance, std::vector<Vec2>& out) {
    const std::size_t p = s.degree;
    const std::size_t n = ControlCount(s);
    Flattener flattener{s, tolerance, out, out.size() + MostSplinePoints};
    double u0 = s.knots[p];
    Vec2 p0 = SplinePoint(s, u0);
    out.push_back(p0);
    for (std::size_t k = p; k < n; ++k) {
        const double a = s.knots[k];
        const double b = s.knots[k + 1];
        if (!(a < b)) continue;
        for (int i = 1; i <= ChordsPerSpan; ++i) {
            const double u1 = i == ChordsPerSpan ? b : a + (b - a) * i / ChordsPerSpan;
            const Vec2 p1 = SplinePoint(s, u1);
            flattener.chord(u0, p0, u1, p1, 0);
            u0 = u1;
            p0 = p1;
        }
    }
}

std::optional<FitSpline> InterpolateFitPoints(std::span<const Vec3> fit,
                                              std::optional<Vec3> startTangent,
                                              std::optional<Vec3> endTangent) {
    std::vector<Vec3> q;
    for (const Vec3& p : fit) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return std::nullopt;
        if (q.empty() || Length(p - q.back()) > 0) q.push_back(p);
    }
    if (q.size() < 2) return std::nullopt;
    FitSpline result;
    const std::size_t count = q.size();
    if (count == 2) {
        // A straight cubic: nothing to bend it either way.
        const Vec3 d = q[1] - q[0];
        result.control = {q[0], q[0] + (1.0 / 3) * d, q[0] + (2.0 / 3) * d, q[1]};
        result.knots = {0, 0, 0, 0, 1, 1, 1, 1};
        return result;
    }

    std::vector<double> t(count, 0.0);
    for (std::size_t k = 1; k < count; ++k)
        t[k] = t[k - 1] + Length(q[k] - q[k - 1]);
    const double total = t.back();
    for (double& v : t)
        v /= total;
    t.back() = 1;

    std::vector<Vec3> reversed(q.rbegin(), q.rend());
    const Vec3 d0 = Normalized(startTangent.value_or(EstimatedStartTangent(q)), total);
    const Vec3 d1 =
        Normalized(endTangent ? *endTangent : -1.0 * EstimatedStartTangent(reversed), total);

    // Knots: the fit points' inner parameters, clamped at both ends.
    std::vector<double>& knots = result.knots;
    knots.assign(4, 0.0);
    knots.insert(knots.end(), t.begin() + 1, t.end() - 1);
    knots.insert(knots.end(), 4, 1.0);

    // Control points P0 ... P[count + 1]: the curve passes every fit point, and
    // its first and last derivatives are the end tangents.
    const std::size_t unknowns = count + 2;
    std::vector<std::array<double, Width>> a(unknowns, std::array<double, Width>{});
    std::vector<Vec3>& b = result.control;
    b.assign(unknowns, Vec3{});
    auto set = [&](std::size_t row, std::size_t col, double value) {
        a[row][col + Left - row] = value;
    };
    set(0, 0, 1);
    b[0] = q[0];
    set(1, 0, -1);
    set(1, 1, 1);
    b[1] = (knots[4] / 3) * d0;
    for (std::size_t k = 1; k + 1 < count; ++k) {
        const std::size_t span = k + 3; // knots[span] == t[k]
        double basis[4];
        CubicBasis(knots, span, t[k], basis);
        // Columns span - 3 ... span; the last is 0 at its own knot.
        for (int j = 0; j < 3; ++j)
            set(k + 1, span - 3 + j, basis[j]);
        b[k + 1] = q[k];
    }
    set(count, count, -1);
    set(count, count + 1, 1);
    b[count] = ((1 - knots[count + 1]) / 3) * d1;
    set(count + 1, count + 1, 1);
    b[count + 1] = q[count - 1];
    if (!SolveBand(a, b)) return std::nullopt;
    return result;
}

} // namespace plimsek::convert
