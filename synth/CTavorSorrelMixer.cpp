// CTavorSorrel: the line mixer's reactions to stored mixer ids.
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "synth/CTavorSorrel.h"
#include "synth/LineMixer2D.h"

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
// Entry k of each table lines up with the id offsets used in mixerReaction: id - pid::kMixer12 for
// the arcs, and id - pid::kLineAmount1 for the amounts.
constexpr ParamId kMixIds[3] = {pid::kMixer12, pid::kMixer23, pid::kMixer31};
constexpr ParamId kLineOnIds[3] = {pid::kLineOn1, pid::kLineOn2, pid::kLineOn3};
constexpr ParamId kAmountIds[3] = {pid::kLineAmount1, pid::kLineAmount2, pid::kLineAmount3};

// Gathers the mixer point and the three arc values from memory into one Stored. writeStored puts
// them back into the same slots, so a read, a lineMixer_ call and a write round-trip the mixer
// state.
LineMixer2D::Stored readStored(const PresetMemory& m)
{
    LineMixer2D::Stored s{};
    s.x = ParamTable::storedValue(m, pid::kMixerPointX);
    s.y = ParamTable::storedValue(m, pid::kMixerPointY);
    for (int32_t k = 0; k < 3; ++k) s.mix[k] = ParamTable::storedValue(m, kMixIds[k]);
    return s;
}

void writeStored(PresetMemory& m, const LineMixer2D::Stored& s)
{
    m.values[ParamTable::slot(pid::kMixerPointX)] = s.x;
    m.values[ParamTable::slot(pid::kMixerPointY)] = s.y;
    for (int32_t k = 0; k < 3; ++k) m.values[ParamTable::slot(kMixIds[k])] = s.mix[k];
}
} // namespace

// Picks a lineMixer_ reaction from the range id falls in, lets it rework the stored point and
// arcs, and writes them back. It then marks dirty the ids that this reaction may have moved. An id
// outside all four ranges changes nothing.
void CTavorSorrel::mixerReaction(ParamId id, float value)
{
    PresetMemory& m = record_->current();
    const float on[3] = {ParamTable::storedValue(m, pid::kLineOn1),
                         ParamTable::storedValue(m, pid::kLineOn2),
                         ParamTable::storedValue(m, pid::kLineOn3)};
    LineMixer2D::Stored s = readStored(m);
    if (id >= pid::kMixer12 && id <= pid::kMixer31)
    {
        // The arc index is 0, 1 or 2, from kMixer12 through kMixer31.
        lineMixer_.arcPositionChanged(id - pid::kMixer12, value, on, s);
        writeStored(m, s);
        for (ParamId k : kAmountIds) markDirty(k);
        markDirty(pid::kMixerPointX);
        for (ParamId k : kMixIds) markDirty(k);
    }
    else if (id >= pid::kLineOn1 && id <= pid::kLineOn3)
    {
        lineMixer_.lineSwitchesChanged(on, s);
        writeStored(m, s);
        markMixerDisplaysDirty();
        markDirty(pid::kMixerPointX);
    }
    else if (id == pid::kMixerPointX || id == pid::kMixerPointY)
    {
        // Here the point comes from memory rather than from value. The mixer recomputes s.mix from
        // s.x, s.y and the line switches.
        lineMixer_.moveMixerPoint(s.x, s.y, s.mix, on);
        writeStored(m, s);
        markMixerDisplaysDirty();
    }
    else if (id >= pid::kLineAmount1 && id <= pid::kLineAmount3)
    {
        lineMixer_.lineAmountChanged(id - pid::kLineAmount1, value, on, s);
        writeStored(m, s);
        for (ParamId k : kMixIds) markDirty(k);
        markDirty(pid::kMixerPointX);
    }
}

// Runs only with an engine, a record and a positive random-mixer type. The engine's first mixer
// point drives the mixer through trajectoryMix_, and the point is then applied as kMixerPointX.
void CTavorSorrel::stepMixerTrajectory()
{
    if (engine_ == nullptr || record_ == nullptr) return;
    // Written as a negated test, so a NaN stored value also returns early.
    if (!(storedValue(pid::kTypeRandomMixer) > 0.0f)) return;
    trajectoryPointX_[0] = engine_->getMixerPointX(0);
    trajectoryPointY_[0] = engine_->getMixerPointY(0);
    const float on[3] = {storedValue(kLineOnIds[0]), storedValue(kLineOnIds[1]),
                         storedValue(kLineOnIds[2])};
    lineMixer_.moveMixerPoint(trajectoryPointX_[0], trajectoryPointY_[0], trajectoryMix_, on);
    markMixerDisplaysDirty();
    applyParameterAs(pid::kMixerPointX, false, 0);
}

// All 16 points are kept, but only point 0 moves the mixer here.
void CTavorSorrel::setMixerPoints(const float x[16], const float y[16])
{
    if (record_ == nullptr || x == nullptr || y == nullptr) return;
    for (int32_t k = 0; k < 16; ++k)
    {
        trajectoryPointX_[k] = x[k];
        trajectoryPointY_[k] = y[k];
    }
    const float on[3] = {storedValue(kLineOnIds[0]), storedValue(kLineOnIds[1]),
                         storedValue(kLineOnIds[2])};
    lineMixer_.moveMixerPoint(trajectoryPointX_[0], trajectoryPointY_[0], trajectoryMix_, on);
    markMixerDisplaysDirty();
}

void CTavorSorrel::markMixerDisplaysDirty()
{
    for (ParamId k : kMixIds) markDirty(k);
    for (ParamId k : kAmountIds) markDirty(k);
}
