/*
 * Designs a band-limited impulse as cubic-spline coefficients by minimising a quadratic cost under
 * linear equalities, then evaluates the impulse, step, ramp and spectrum from those coefficients.
 * solve first integrates the weighted stop band numerically into a Toeplitz matrix. It then adds
 * the time weighting and the penalty terms and Cholesky-factors the result. The equalities are
 * enforced through a small system for the Lagrange multipliers. The evaluation methods read only
 * spec_, first_, spacing_ and c_, so they give meaningful curves after a successful solve. Before
 * any solve c_ is empty and every curve is 0.
 */
#include "StepDesign.h"

#include "dsp/common/DspMath.h"
#include <cmath>
#include <complex>

namespace
{

double sinc(double x)
{
    // Removes the singularity at 0, where sin(pi x)/(pi x) tends to 1.
    if (std::fabs(x) < 1e-12) return 1.0;
    return std::sin(dsp::kPi * x) / (dsp::kPi * x);
}

// Weight of the stop band at f (cycles per sample).
double stopWeight(const StepDesignSpec& s, double f)
{
    // (2f)^4 equals 1 at f = 0.5, so roughness is the added weight at half the sample rate; at f =
    // 0.25 it adds 0.0625 x roughness.
    const double f2 = 4.0 * f * f;
    const double rough = s.roughness * f2 * f2;
    if (f <= s.stopStart) return rough;
    if (f >= s.stopFull) return 1.0 + rough;
    // With the defaults 0.45 and 0.55, f = 0.5 gives x = 0.5 and a raised-cosine weight of 0.5
    // plus the roughness term.
    const double x = (f - s.stopStart) / (s.stopFull - s.stopStart);
    return 0.5 - 0.5 * std::cos(dsp::kPi * x) + rough;
}

// In-place Cholesky factorisation of a symmetric positive definite n x n matrix (lower part).
bool cholesky(std::vector<double>& a, int32_t n)
{
    // Builds L column by column into the lower triangle; the upper triangle is neither read nor
    // cleared.
    for (int32_t j = 0; j < n; ++j)
    {
        double d = a[j * n + j];
        for (int32_t k = 0; k < j; ++k) d -= a[j * n + k] * a[j * n + k];
        // A non-positive pivot means the matrix is not positive definite, and a is left partly
        // overwritten.
        if (d <= 0.0) return false;
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (int32_t i = j + 1; i < n; ++i)
        {
            double s = a[i * n + j];
            for (int32_t k = 0; k < j; ++k) s -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = s / d;
        }
    }
    return true;
}

void choleskySolve(const std::vector<double>& l, int32_t n, std::vector<double>& x)
{
    // Forward substitution with L, then back substitution with L^T read down the columns of L,
    // solving L L^T x = b in place.
    for (int32_t i = 0; i < n; ++i)
    {
        double s = x[i];
        for (int32_t k = 0; k < i; ++k) s -= l[i * n + k] * x[k];
        x[i] = s / l[i * n + i];
    }
    for (int32_t i = n - 1; i >= 0; --i)
    {
        double s = x[i];
        for (int32_t k = i + 1; k < n; ++k) s -= l[k * n + i] * x[k];
        x[i] = s / l[i * n + i];
    }
}

// Dense Gaussian elimination with partial pivoting for the small constraint system.
bool solveSmall(std::vector<double> a, std::vector<double>& b, int32_t m)
{
    for (int32_t col = 0; col < m; ++col)
    {
        int32_t pivot = col;
        for (int32_t r = col + 1; r < m; ++r)
            if (std::fabs(a[r * m + col]) > std::fabs(a[pivot * m + col])) pivot = r;
        // An effectively zero pivot column is reported as a singular system.
        if (std::fabs(a[pivot * m + col]) < 1e-300) return false;
        if (pivot != col)
        {
            for (int32_t k = 0; k < m; ++k) std::swap(a[col * m + k], a[pivot * m + k]);
            std::swap(b[col], b[pivot]);
        }
        for (int32_t r = col + 1; r < m; ++r)
        {
            const double f = a[r * m + col] / a[col * m + col];
            for (int32_t k = col; k < m; ++k) a[r * m + k] -= f * a[col * m + k];
            b[r] -= f * b[col];
        }
    }
    for (int32_t r = m - 1; r >= 0; --r)
    {
        double s = b[r];
        for (int32_t k = r + 1; k < m; ++k) s -= a[r * m + k] * b[k];
        b[r] = s / a[r * m + r];
    }
    return true;
}
} // namespace

// Equals 2/3 at u = 0 and 1/6 at |u| = 1, vanishes from |u| = 2 on, and has unit area.
double splineKernel(double u)
{
    const double a = std::fabs(u);
    if (a >= 2.0) return 0.0;
    if (a >= 1.0) return (2.0 - a) * (2.0 - a) * (2.0 - a) / 6.0;
    return 2.0 / 3.0 - a * a + a * a * a / 2.0;
}

double splineIntegral(double u)
{
    if (u <= -2.0) return 0.0;
    if (u >= 2.0) return 1.0;
    // The kernel is even, so the area up to u is 1 minus the area up to -u; at u = 0 this gives
    // 0.5.
    if (u > 0.0) return 1.0 - splineIntegral(-u);
    if (u <= -1.0)
    {
        const double v = 2.0 + u;
        return v * v * v * v / 24.0;
    }
    // Joins the outer piece at u = -1, where both give 1/24.
    return 0.5 + 2.0 * u / 3.0 - u * u * u / 3.0 - u * u * u * u / 8.0;
}

double splineDoubleIntegral(double u)
{
    if (u <= -2.0) return 0.0;
    if (u >= 2.0) return u;
    if (u > 0.0) return u + splineDoubleIntegral(-u);
    if (u <= -1.0)
    {
        const double v = 2.0 + u;
        return v * v * v * v * v / 120.0;
    }
    const double u2 = u * u;
    // Matches the outer piece at u = -1, where both give 1/120.
    return 7.0 / 30.0 + u / 2.0 + u2 / 3.0 - u2 * u2 / 12.0 - u2 * u2 * u / 40.0;
}

namespace
{
// The coefficients' weights in one linear functional of the design.
void functionalRow(const StepDesignSpec& spec, const StepConstraint& k, double first,
                   double spacing, int32_t n, double* row)
{
    for (int32_t j = 0; j < n; ++j)
    {
        // u is the position of k.t in knot units from knot j; with spacing 1/16, t = 0.125 and
        // knot j at 0, u = 2, the edge of the support.
        const double u = (k.t - (first + j * spacing)) / spacing;
        double v = 0.0;
        switch (k.kind)
        {
        case StepConstraint::Total:
            // Each spline term of the impulse has unit area in samples, so the total area is the
            // plain sum of the coefficients.
            v = 1.0;
            break;
        case StepConstraint::Value:
            // For a ramp, the value is the step's running integral divided by rampSpan; the
            // spacing factor converts the integral back from knot units to samples.
            v = spec.integrated ? spacing * splineDoubleIntegral(u) / spec.rampSpan
                                : splineIntegral(u);
            break;
        case StepConstraint::Slope:
            // For a step, the slope is the impulse, scaled as in impulse(); for a ramp, it is the
            // step divided by rampSpan.
            v = spec.integrated ? splineIntegral(u) / spec.rampSpan : splineKernel(u) / spacing;
            break;
        }
        row[j] = v;
    }
}
} // namespace

bool StepDesign::solve(const StepDesignSpec& spec)
{
    spec_ = spec;
    spacing_ = 1.0 / spec.knotsPerSample;
    first_ = spec.firstKnot;
    // With the defaults, (26 + 15) x 16 + 1 = 657 knots.
    const int32_t n =
        static_cast<int32_t>(std::floor((spec.lastKnot - spec.firstKnot) / spacing_)) + 1;
    const int32_t m = static_cast<int32_t>(spec.constraints.size());

    // Stop-band energy: a Toeplitz matrix q(j - k) = 2 int W(f) |B^(f)|^2 cos(2 pi f (j - k) dt) df
    // with the spline's transform B^(f) = sinc(f dt)^4.
    std::vector<double> q(n, 0.0);
    {
        // Only the stop band beyond 2.5 knots per sample is cut off; df places 32 points per
        // reciprocal of the support length.
        const double fMax = 2.5 / spacing_;
        const double df = 1.0 / (32.0 * n * spacing_);
        // Without roughness the weight is zero below stopStart, so integration can start there.
        const double fStart = spec.roughness > 0.0 ? 0.0 : spec.stopStart;
        const int32_t points = static_cast<int32_t>((fMax - fStart) / df) + 1;
        std::vector<double> weight(points);
        for (int32_t p = 0; p < points; ++p)
        {
            const double f = fStart + p * df;
            const double s4 = std::pow(sinc(f * spacing_), 4);
            // s4 squared is |B^|^2; the factor 2 folds in negative frequencies, and the first
            // point gets half weight as a trapezoid end.
            weight[p] = 2.0 * stopWeight(spec, f) * s4 * s4 * df * (p == 0 ? 0.5 : 1.0);
        }
        for (int32_t lag = 0; lag < n; ++lag)
        {
            // cos(2 pi (f0 + p df) lag dt) by rotation.
            const std::complex<double> start =
                std::polar(1.0, 2.0 * dsp::kPi * fStart * lag * spacing_);
            // Rotating z by a fixed phase avoids a cos call per point; renormalising every 1024
            // steps stops the rounding drift in |z|.
            const std::complex<double> turn = std::polar(1.0, 2.0 * dsp::kPi * df * lag * spacing_);
            std::complex<double> z = start;
            double sum = 0.0;
            for (int32_t p = 0; p < points; ++p)
            {
                sum += weight[p] * z.real();
                z *= turn;
                if ((p & 1023) == 1023) z /= std::abs(z);
            }
            q[lag] = sum;
        }
    }

    std::vector<double> a(static_cast<size_t>(n) * n);
    double diagonalScale = 0.0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) a[i * n + j] = q[std::abs(i - j)];
    for (int32_t i = 0; i < n; ++i) diagonalScale = std::max(diagonalScale, a[i * n + i]);
    for (int32_t i = 0; i < n; ++i)
    {
        const double u = (knot(i) - spec.timeCentre) / spec.timeWidth;
        // A ridge relative to the largest diagonal, plus an absolute floor, keeps the
        // factorisation positive when q is near singular or all zero.
        a[i * n + i] += spec.timeAlpha * u * u * u * u + 1e-12 * diagonalScale + 1e-15;
    }
    // Penalties: sum w (row . c - target)^2 adds w row row^T to the matrix and w target row to
    // the linear term.
    std::vector<double> linear(n, 0.0);
    {
        std::vector<double> row(n);
        for (const StepConstraint& k : spec.penalties)
        {
            functionalRow(spec, k, first_, spacing_, n, row.data());
            int32_t lo = 0;
            while (lo < n && row[lo] == 0.0) ++lo;
            for (int32_t i = lo; i < n; ++i)
            {
                if (row[i] == 0.0) continue;
                linear[i] += k.weight * k.target * row[i];
                const double wi = k.weight * row[i];
                for (int32_t j = lo; j < n; ++j) a[i * n + j] += wi * row[j];
            }
        }
    }
    if (!cholesky(a, n)) return false;

    // Constraint rows.
    std::vector<double> rows(static_cast<size_t>(m) * n, 0.0);
    std::vector<double> targets(m);
    for (int32_t r = 0; r < m; ++r)
    {
        targets[r] = spec.constraints[r].target;
        functionalRow(spec, spec.constraints[r], first_, spacing_, n, &rows[r * n]);
    }

    // c = M^-1 (g + A^T lambda) with A c = b: lambda = (A M^-1 A^T)^-1 (b - A M^-1 g)
    std::vector<double> free = linear;
    // free is M^-1 g, the minimiser when there are no equalities.
    choleskySolve(a, n, free);
    std::vector<double> y(static_cast<size_t>(m) * n);
    for (int32_t r = 0; r < m; ++r)
    {
        std::vector<double> x(rows.begin() + r * n, rows.begin() + (r + 1) * n);
        // Row r of y holds M^-1 applied to constraint row r.
        choleskySolve(a, n, x);
        std::copy(x.begin(), x.end(), y.begin() + r * n);
    }
    std::vector<double> g(static_cast<size_t>(m) * m);
    for (int32_t r = 0; r < m; ++r)
        for (int32_t s = 0; s < m; ++s)
        {
            double sum = 0.0;
            // g is A M^-1 A^T, symmetric of size m x m.
            for (int32_t j = 0; j < n; ++j) sum += rows[r * n + j] * y[s * n + j];
            g[r * m + s] = sum;
        }
    std::vector<double> lambda = targets;
    for (int32_t r = 0; r < m; ++r)
    {
        double sum = 0.0;
        for (int32_t j = 0; j < n; ++j) sum += rows[r * n + j] * free[j];
        // lambda now holds b - A M^-1 g, the residual the multipliers must remove.
        lambda[r] -= sum;
    }
    // With no constraints (m = 0), nothing is solved and c_ becomes the penalised minimiser alone.
    if (!solveSmall(g, lambda, m)) return false;
    c_ = free;
    for (int32_t r = 0; r < m; ++r)
        for (int32_t j = 0; j < n; ++j) c_[j] += y[r * n + j] * lambda[r];
    return true;
}

double StepDesign::step(double t) const
{
    double s = 0.0;
    // Kernels left of t contribute their full c_j and kernels right of t contribute 0, so for t
    // past the last knot plus 2 spacings the sum equals the Total functional.
    for (size_t j = 0; j < c_.size(); ++j) s += c_[j] * splineIntegral((t - knot(j)) / spacing_);
    return s;
}

double StepDesign::impulse(double t) const
{
    double s = 0.0;
    for (size_t j = 0; j < c_.size(); ++j) s += c_[j] * splineKernel((t - knot(j)) / spacing_);
    // Dividing by spacing turns the unit-area kernel in knot units into unit area in samples.
    return s / spacing_;
}

double StepDesign::curve(double t) const
{
    if (!spec_.integrated) return step(t);
    double s = 0.0;
    for (size_t j = 0; j < c_.size(); ++j)
        s += c_[j] * spacing_ * splineDoubleIntegral((t - knot(j)) / spacing_);
    // Dividing by rampSpan matches the integrated Value functional.
    return s / spec_.rampSpan;
}

double StepDesign::response(double f) const
{
    std::complex<double> h = 0.0;
    // The spectrum is B^(f) times the sum over knots of c_j e^(-2 pi i f t_j); z starts at first_
    // and turns by one spacing per knot, and f = 0 gives |sum c_j|.
    const std::complex<double> turn = std::polar(1.0, -2.0 * dsp::kPi * f * spacing_);
    std::complex<double> z = std::polar(1.0, -2.0 * dsp::kPi * f * first_);
    for (double cj : c_)
    {
        h += cj * z;
        z *= turn;
    }
    const double s4 = std::pow(sinc(f * spacing_), 4);
    return std::abs(h) * s4;
}
