// Roots of the low-order polynomials of the lens model: each solver returns the
// root near a value the caller knows to be close. Plain stateless functions.
#pragma once

// x^3 + a x^2 + b x + c
inline double EvalCubic(double x, double a, double b, double c)
{
    return x * x * x + a * x * x + b * x + c;
}

// x + k1 x^3 + k2 x^5 + k3 x^7 - y
inline double EvalRadialPoly(double x, double y, double k1, double k2, double k3)
{
    const double x2 = x * x;
    return (x2 * ((k3 * x2 + k2) * x2 + k1) + 1.0) * x - y;
}

// A root of EvalCubic between p and q (in any order) by bisection. The ends
// must bracket a sign change; the result is the bracket's midpoint once it is
// narrower than 1e-7 or cannot be narrowed further (large roots).
double BisectCubic(double p, double q, double a, double b, double c);
double BisectRadialPoly(double p, double q, double y, double k1, double k2, double k3);

// The root of x^3 + a x^2 + b x + c found by widening a bracket around x0 in
// steps of 0.1 |x0| until the polynomial changes sign across it. The widening
// gives up at about 100 |x0| (and at once for x0 = 0 or not finite): the result
// is then 0.0.
double InvertCubic(double x0, double a, double b, double c);
// The x with x + k1 x^3 + k2 x^5 + k3 x^7 = y, widening around y as above.
double InvertRadialPoly(double y, double k1, double k2, double k3);

// The root of x^2 + b x + c nearer to x0 (the smaller one on a tie); 0.0 when
// the roots are complex.
double QuadraticRootNear(double x0, double b, double c);

// Closed-form roots of x^3 + c[2] x^2 + c[1] x + c[0]: three (real, imaginary)
// pairs in r. Returns the number of real roots, 1 or 3.
int SolveCubic(const double c[3], double r[6]);

// The real root of x^3 + a x + b nearest to -1/a; 0.0 when none lies within 1e6.
double CubicRootNear(double a, double b);
