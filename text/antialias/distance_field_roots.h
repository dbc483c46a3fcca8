// Real roots of quadratic and cubic polynomials in double precision, with
// the coefficients in ascending order; the distance-field builder finds
// nearest points on curves and crossings of curves with them.
#pragma once

namespace vxm {

// Roots of a2 t^2 + a1 t + a0; returns how many (0 to 2).
int SolveQuadratic(double a0, double a1, double a2, double roots[2]);
// Roots of a3 t^3 + a2 t^2 + a1 t + a0; returns how many (0 to 3).
int SolveCubic(double a0, double a1, double a2, double a3, double roots[3]);

}  // namespace vxm
