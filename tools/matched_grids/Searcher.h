// The generator's working copy of shelf set A, the bell grid and the bell top rows, with the
// real CMatchedFilter reading them: a searcher writes candidate values into a cell and measures
// the filter types the cell serves against their prototypes. One searcher per thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "tools/matched_grids/MatchedGridProperties.h"

namespace matchedgrids
{
constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f};

struct ShelfCandidate
{
    float frequency = 0.0f, q = 0.0f, q2 = 0.0f, gain = 0.0f;
};

struct BellCandidate
{
    int32_t kind = kBellParametricKind;
    int32_t length = 0;
    float flat = 0.0f;
    float q = 0.0f;
    float gain = 0.0f;
    float centre = 0.5f;
    int32_t sinc = kBellSincIndex;
    float frequency = 0.0f;
    float outputGain = 1.0f;
};

// A bell cell's stored values as a candidate, and a candidate stored into its cell (its kind
// too unless keepKind).
inline BellCandidate cellCandidate(const BellGridData& d, int32_t c)
{
    return BellCandidate{d.kind[c],
                         d.correctionLength[c],
                         d.windowFlat[c],
                         d.q[c],
                         d.gain[c],
                         d.sincCentre[c],
                         d.correctionLength[c] > 0 ? d.sincIndex[c] : kBellSincIndex,
                         d.frequency[c],
                         d.outputGain[c]};
}
inline void storeBellCell(BellGridData& d, int32_t c, const BellCandidate& b, bool keepKind = false)
{
    if (!keepKind) d.kind[c] = b.kind;
    d.correctionLength[c] = b.length;
    d.sincIndex[c] = b.length > 0 ? b.sinc : 0;
    d.windowFlat[c] = b.flat;
    d.sincCentre[c] = b.centre;
    d.q[c] = b.q;
    d.gain[c] = b.gain;
    d.frequency[c] = b.frequency;
    d.outputGain[c] = b.outputGain;
}

// The bell top rows' searched columns (one copy serves every sample rate).
constexpr int32_t kTop = FilterDesignTables::kBellTopPoints;
struct TopRowsData
{
    float gain[kTop], frequency[kTop], q[kTop], centre[kTop], outputGain[kTop];
    int32_t length[kTop];

    // The rows as the lookup reads them, every sample-rate copy the same.
    BellTopRows view() const
    {
        return topRowsOneCopy(gain, frequency, q, centre, length, outputGain);
    }
};

class Searcher
{
public:
    Searcher()
    {
        shelf_ = std::make_unique<ShelfSetAData>();
        bell_ = std::make_unique<BellGridData>();
        neutral(*shelf_);
        neutral(*bell_);
        shelfGrid_ = DesignGrid{nullptr,
                                FilterDesignTables::shelfSetA().sincCentre,
                                nullptr,
                                nullptr,
                                FilterDesignTables::shelfSetA().kind,
                                shelf_->frequency,
                                shelf_->q,
                                shelf_->q2,
                                shelf_->gain,
                                nullptr};
        bellGrid_ = DesignGrid{bell_->correctionLength,
                               bell_->sincCentre,
                               bell_->sincIndex,
                               bell_->windowFlat,
                               bell_->kind,
                               bell_->frequency,
                               bell_->q,
                               bell_->q,
                               bell_->gain,
                               bell_->outputGain};
        filter_.init(44100.0f, 44);
        filter_.setMatchedDesign(1);
        filter_.lookup().shelfSetAGrid = &shelfGrid_;
        filter_.lookup().bellGrid = &bellGrid_;
        using T = FilterDesignTables;
        for (int32_t k = 0; k < kTop; ++k)
        {
            top_.gain[k] = T::kBellTopGain[k];
            top_.frequency[k] = T::kBellTopFrequency[k];
            top_.q[k] = T::kBellTopQ[k];
            top_.centre[k] = T::kBellTopSincCentre[0][k];
            top_.outputGain[k] = T::kBellTopOutputGain[0][k];
            top_.length[k] = T::kBellTopCorrectionLength[0][k];
        }
        topRows_ = top_.view();
        filter_.lookup().bellTop = &topRows_;
    }

    static void neutral(ShelfSetAData& d) { std::memset(&d, 0, sizeof d); }
    static void neutral(BellGridData& d)
    {
        for (int32_t c = 0; c < kBellCells; ++c)
        {
            d.correctionLength[c] = 0;
            d.sincCentre[c] = 0.5f;
            d.sincIndex[c] = 0;
            d.windowFlat[c] = 0.0f;
            d.kind[c] = kBellParametricKind;
            d.frequency[c] = d.q[c] = d.gain[c] = 0.0f;
            d.outputGain[c] = 1.0f;
        }
    }

    void rate(float r)
    {
        if (filter_.lookup().sampleRate != r) filter_.setSampleRate(r);
    }

    // Shelf cell (i, j, k) at a position inside the cell: the high shelf of +G and the low
    // shelf of -G.
    double shelfError(int32_t i, int32_t j, int32_t k, float r = 44100.0f, float ff = 0.0f,
                      float fq = 0.0f, float fg = 0.0f)
    {
        return std::max(shelfError(i, j, k, 10, r, ff, fq, fg),
                        shelfError(i, j, k, 11, r, ff, fq, fg));
    }
    // The same for one of the two types; the fractions lead towards the next frequency, Q and
    // gain points (none past an axis' last point).
    double shelfError(int32_t i, int32_t j, int32_t k, int32_t type, float r = 44100.0f,
                      float ff = 0.0f, float fq = 0.0f, float fg = 0.0f)
    {
        rate(r);
        const float f = between(FilterDesignTables::kShelfAxis, kF, i, ff) * (r / 44100.0f);
        const float q = between(FilterDesignTables::kShelfQAxis, kShelfQ, j, fq);
        const float g = 2.0f * (static_cast<float>(k - 15) + (k < kG - 1 ? fg : 0.0f));
        return deviation(filter_, type, f, q, type == 10 ? g : -g);
    }

    // Bell cell (i, j, k) at a position inside the cell: the bell at its Q and gain, and the
    // doubled bell at 4 Q and 2 G where its sections' gains lie on the axis.
    double bellError(int32_t i, int32_t j, int32_t k, float r = 44100.0f, float ff = 0.0f,
                     float fq = 0.0f, float fg = 0.0f)
    {
        rate(r);
        const float f = between(FilterDesignTables::kShelfAxis, kF, i, ff) * (r / 44100.0f);
        const float q = between(FilterDesignTables::kBellQAxis, kBellQ, j, fq);
        const float g = 2.0f * (static_cast<float>(k - 15) + (k < kG - 1 ? fg : 0.0f));
        double e = deviation(filter_, 14, f, q, g);
        if (std::fabs(g) <= 14.0f) e = std::max(e, deviation(filter_, 19, f, 4.0f * q, 2.0f * g));
        return e;
    }

    static float between(const float* axis, int32_t points, int32_t i, float fraction)
    {
        i = std::clamp(i, 0, points - 1);
        if (i == points - 1 || fraction <= 0.0f) return axis[i];
        return axis[i] + fraction * (axis[i + 1] - axis[i]);
    }

    void writeShelf(int32_t c, const ShelfCandidate& s)
    {
        shelf_->frequency[c] = s.frequency;
        shelf_->q[c] = s.q;
        shelf_->q2[c] = s.q2;
        shelf_->gain[c] = s.gain;
    }

    // The candidate in every corner the lookup reads at cell (i, j, k).
    void writeBellCorners(int32_t i, int32_t j, int32_t k, const BellCandidate& b)
    {
        for (int32_t a = i; a <= std::min(i + 1, kF - 1); ++a)
            for (int32_t q = j; q <= std::min(j + 1, kBellQ - 1); ++q)
                for (int32_t g = k; g <= std::min(k + 1, kG - 1); ++g)
                    writeBell(bellCell(a, q, g), b);
    }
    void writeBell(int32_t c, const BellCandidate& b) { storeBellCell(*bell_, c, b, fixedKinds_); }

    // The kinds as they stand in the finished grid; candidates then leave them alone.
    void fixKinds(const int32_t* kinds)
    {
        std::memcpy(bell_->kind, kinds, sizeof bell_->kind);
        fixedKinds_ = true;
    }

    TopRowsData& top() { return top_; }
    CMatchedFilter& filter() { return filter_; }

    // The lowest and highest signed deviation (dB) of bells of gain g above the grid's last
    // frequency from their prototypes: just above it, halfway to and near the Nyquist frequency,
    // over the Q values given.
    // Bells above the grid of section gain g at rate r, every frequency the report measures and
    // every Q in qs: the lowest and highest deviation from their prototypes. The doubled bell
    // (type 19) is measured at 4 Q and 2 g, so that it reads the rows at g.
    void topDeviation(float g, float r, const std::vector<float>& qs, double& lo, double& hi,
                      int32_t type = 14)
    {
        rate(r);
        const float top = 20000.0f * r / 44100.0f;
        const float scale = type == 19 ? 2.0f : 1.0f;
        for (float f : {top * 1.001f, 0.5f * (top + 0.5f * r), 0.49f * r})
            for (float q : qs)
            {
                filter_.setType(type);
                filter_.setParameters(f, scale * g, scale * scale * q);
                filter_.setTableMatching(1);
                filter_.designNow();
                for (double x : checkFrequencies(f, scale * scale * q))
                {
                    const double got =
                        20.0 *
                        std::log10(std::abs(shelfgrid::settledResponse(filter_, x, r)) + 1e-300);
                    const double d = got - prototypeDb(type, x, f, scale * scale * q, scale * g);
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
            }
    }

    ShelfSetAData& shelf() { return *shelf_; }
    BellGridData& bell() { return *bell_; }
    template <class Data>
    Data& data()
    {
        if constexpr (std::is_same_v<Data, ShelfSetAData>)
            return *shelf_;
        else
            return *bell_;
    }
    // Set once the searcher's grids hold the shared ones.
    bool synced = false;

private:
    std::unique_ptr<ShelfSetAData> shelf_;
    std::unique_ptr<BellGridData> bell_;
    DesignGrid shelfGrid_{}, bellGrid_{};
    CMatchedFilter filter_;
    bool fixedKinds_ = false;
    TopRowsData top_{};
    BellTopRows topRows_{};
};
} // namespace matchedgrids
