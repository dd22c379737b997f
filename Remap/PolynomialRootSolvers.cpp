#include "Remap/PolynomialRootSolvers.h"

#include "Remap/Matrix.h"

#include <cmath>

namespace {

// Bisection stops at this width (the single-precision constant 1e-7).
const double kTolerance = static_cast<double>(1e-7f);
// Each step halves the bracket, so no finite bracket needs more steps than this
// to reach adjacent doubles, where the step check below ends the loop anyway.
const int kMaxBisectionSteps = 2200;
// Bracket widening steps of 0.1 |x0|: the bracket reaches about +-100 |x0|.
const int kMaxWideningSteps = 1000;
const double kWideningStep = static_cast<double>(0.1f);

template <typename F>
double Bisect(double p, double q, F f)
{
    for (int step = 0; step < kMaxBisectionSteps && std::fabs(p - q) >= kTolerance; ++step) {
        const double m = 0.5 * (p + q);
        // Far from zero the spacing of doubles exceeds the tolerance: stop once
        // the midpoint no longer lies strictly inside.
        if (m == p || m == q)
            break;
        if (Sign(f(p)) == Sign(f(m)))
            p = m;
        else
            q = m;
    }
    return 0.5 * (p + q);
}

template <typename F>
double WidenAndBisect(double x0, F f)
{
    if (x0 == 0.0 || !std::isfinite(x0))
        return 0.0; // the bracket cannot grow
    double s = 0.0;
    for (int step = 0; step < kMaxWideningSteps; ++step) {
        s += kWideningStep;
        const double d = s * std::fabs(x0);
        const double p = x0 + d;
        const double q = x0 - d;
        if (Sign(f(p)) != Sign(f(q)))
            return Bisect(p, q, f);
    }
    return 0.0;
}

} // namespace

double BisectCubic(double p, double q, double a, double b, double c)
{
    return Bisect(p, q, [=](double x) { return EvalCubic(x, a, b, c); });
}

double BisectRadialPoly(double p, double q, double y, double k1, double k2, double k3)
{
    return Bisect(p, q, [=](double x) { return EvalRadialPoly(x, y, k1, k2, k3); });
}

double InvertCubic(double x0, double a, double b, double c)
{
    return WidenAndBisect(x0, [=](double x) { return EvalCubic(x, a, b, c); });
}

double InvertRadialPoly(double y, double k1, double k2, double k3)
{
    return WidenAndBisect(y, [=](double x) { return EvalRadialPoly(x, y, k1, k2, k3); });
}

double QuadraticRootNear(double x0, double b, double c)
{
    const double D = b * b - 4.0 * c;
    if (D < 0.0)
        return 0.0;
    const double sq = std::sqrt(D);
    const double r1 = (sq - b) / 2.0;
    const double r2 = (-b - sq) / 2.0;
    return std::fabs(r1 - x0) < std::fabs(r2 - x0) ? r1 : r2;
}

int SolveCubic(const double c[3], double r[6])
{
    const double e = c[2] / 3.0;
    const double Q = c[1] / 3.0 - e * e;

    if (c[0] == 0.0) {
        // x (x^2 + c[2] x + c[1])
        r[0] = 0.0;
        r[1] = 0.0;
        const double h = c[2] / 2.0;
        const double d = h * h - c[1];
        if (!(d >= 0.0)) {
            const double im = std::sqrt(-d);
            r[2] = -h;
            r[3] = im;
            r[4] = -h;
            r[5] = -im;
            return 1;
        }
        r[2] = std::sqrt(d) - h;
        r[3] = 0.0;
        r[4] = -c[2] - r[2];
        r[5] = 0.0;
        return 3;
    }

    const double R = (e * c[1] - c[0]) / 2.0 - std::pow(e, 3.0);
    const double D = R * R + std::pow(Q, 3.0);

    if (!(D > 0.0)) {
        // Three real roots, trigonometric form.
        const double theta = std::atan2(std::sqrt(-D), R);
        const double rho = std::pow(R * R - D, 0.16666666666666666);
        double u = 0.0;
        double v = 0.0;
        // rho = 0 is a triple root at -e; the correction below would be 0/0.
        if (rho != 0.0) {
            const double correction = 1.0 - Q / (rho * rho);
            u = rho * std::cos(theta / 3.0) * correction;
            v = rho * std::sin(theta / 3.0) * correction;
        }
        r[0] = u - e;
        r[1] = 0.0;
        r[2] = -0.5 * (1.7320508075688772 * v + u) - e;
        r[3] = 0.0;
        r[4] = -c[2] - r[0] - r[2];
        r[5] = 0.0;
        return 3;
    }

    // One real root and a complex pair.
    const double S = std::cbrt(std::sqrt(D) + R);
    const double T = -Q / S;
    r[0] = S + T - e;
    r[1] = 0.0;
    r[2] = -0.5 * (S + T) - e;
    r[3] = 0.8660254037844386 * (S - T);
    r[4] = r[2];
    r[5] = -r[3];
    return 1;
}

double CubicRootNear(double a, double b)
{
    const double c[3] = {b, a, 0.0};
    double r[6];
    SolveCubic(c, r);
    double best = 1e6;
    double root = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (r[2 * i + 1] != 0.0)
            continue;
        const double distance = std::fabs(r[2 * i] + 1.0 / a);
        if (distance < best) {
            best = distance;
            root = r[2 * i];
        }
    }
    return root;
}
