// Simplex: a Nelder-Mead search for the least of a function of up to five variables, with
// no allocation, so that the grid searches can run it for every cell on many threads.
#pragma once

#include <algorithm>
#include <cstdint>

namespace matchedgrids
{
// Nelder-Mead simplex search for the least of f over n <= 5 variables, from x with a first
// step of `step` along each; answers the least value and leaves its point in x.
template <class F>
double simplex(F f, double* x, int32_t n, double step, int32_t iterations)
{
    double p[6][5] = {}, v[6];
    for (int32_t a = 0; a <= n; ++a)
    {
        for (int32_t d = 0; d < n; ++d) p[a][d] = x[d] + (a == d + 1 ? step : 0.0);
        v[a] = f(p[a]);
    }
    auto along = [&](const double* centre, double t, double* y)
    {
        for (int32_t d = 0; d < n; ++d) y[d] = centre[d] + t * (p[n][d] - centre[d]);
        return f(y);
    };
    for (int32_t it = 0; it < iterations; ++it)
    {
        // Order the points, best first.
        for (int32_t a = 1; a <= n; ++a)
            for (int32_t b = a; b > 0 && v[b] < v[b - 1]; --b)
            {
                std::swap(v[b], v[b - 1]);
                std::swap(p[b], p[b - 1]);
            }
        double centre[5] = {};
        for (int32_t a = 0; a < n; ++a)
            for (int32_t d = 0; d < n; ++d) centre[d] += p[a][d] / n;
        double r[5], e[5], c[5];
        const double fr = along(centre, -1.0, r);
        if (fr < v[0])
        {
            const double fe = along(centre, -2.0, e);
            std::copy(fe < fr ? e : r, (fe < fr ? e : r) + 5, p[n]);
            v[n] = std::min(fe, fr);
        }
        else if (fr < v[n - 1])
        {
            std::copy(r, r + 5, p[n]);
            v[n] = fr;
        }
        else
        {
            const double fc = along(centre, fr < v[n] ? -0.5 : 0.5, c);
            if (fc < std::min(fr, v[n]))
            {
                std::copy(c, c + 5, p[n]);
                v[n] = fc;
            }
            else
                for (int32_t a = 1; a <= n; ++a)
                {
                    for (int32_t d = 0; d < n; ++d) p[a][d] = p[0][d] + 0.5 * (p[a][d] - p[0][d]);
                    v[a] = f(p[a]);
                }
        }
    }
    int32_t best = 0;
    for (int32_t a = 1; a <= n; ++a)
        if (v[a] < v[best]) best = a;
    std::copy(p[best], p[best] + n, x);
    return v[best];
}
} // namespace matchedgrids
