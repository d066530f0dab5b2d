// StepDesign: designs one band-limited step (or integrated step) as the smoothest-in-frequency
// curve through a set of stated values.
//
// The impulse h(t) behind a step is a sum of cubic B-splines on a grid of spacing 1/R sample:
// h(t) = sum c_j B((t - t_j) R) R. The step is its running integral and the ramp the running
// integral of the step, both exact piecewise polynomials, so a table can be sampled at any
// resolution. The coefficients minimise
//     energy of h above the pass band (weighted) + alpha x time-weighted energy of h
//     + sum of weighted squared distances of the curve from targets at chosen times
// subject to linear equalities: values of the step (or ramp) at stated times, zero slope at a
// stated extremum, the final value 1. This is one dense linear system (the KKT system), solved by
// Cholesky factorisation.
#pragma once

#include <cstdint>
#include <vector>

struct StepConstraint
{
    enum Kind
    {
        Value, // the curve (step or ramp) at t equals target
        Slope, // the derivative of the curve at t equals target
        Total  // the impulse integrates to target (the step's final value)
    };
    Kind kind;
    double t;
    double target;
    double weight = 1.0; // for penalties: the weight of (curve - target)^2
};

struct StepDesignSpec
{
    bool integrated = false; // design a ramp: the curve is the normalised integral of the step
    double knotsPerSample = 16.0;
    double firstKnot = -15.0; // support of the impulse, samples after Z
    double lastKnot = 26.0;
    double rampSpan = 1.0; // integrated: the ramp is (integral of the step) / rampSpan
    // Stop band: the weight rises (raised cosine) from 0 at stopStart to 1 at stopFull,
    // cycles per sample.
    double stopStart = 0.45;
    double stopFull = 0.55;
    // Roughness: a further weight roughness x (2f)^4 at every frequency, which keeps the curve
    // free of resonances and wiggles inside the pass band.
    double roughness = 0.0;
    // Time weight alpha x ((t - centre) / width)^4 on the impulse, keeping it compact.
    double timeAlpha = 1e-6;
    double timeCentre = 1.0;
    double timeWidth = 4.0;
    std::vector<StepConstraint> constraints; // equalities
    std::vector<StepConstraint> penalties;   // least-squares targets, weighted
};

class StepDesign
{
public:
    // Solves the design; answers false when the system is singular.
    bool solve(const StepDesignSpec& spec);

    // The designed curve (step, or ramp when integrated) and the impulse, t in samples after Z.
    double curve(double t) const;
    double step(double t) const;
    double impulse(double t) const;

    // Magnitude of the impulse's spectrum at f (cycles per sample); 1 at f = 0 for a unit step.
    double response(double f) const;

    const std::vector<double>& coefficients() const { return c_; }

private:
    double knot(int32_t j) const { return first_ + j * spacing_; }

    StepDesignSpec spec_;
    double first_ = 0.0;
    double spacing_ = 1.0;
    std::vector<double> c_;
};

// The unit-area cubic B-spline on [-2, 2] and its first and second running integrals.
double splineKernel(double u);
double splineIntegral(double u);
double splineDoubleIntegral(double u);
