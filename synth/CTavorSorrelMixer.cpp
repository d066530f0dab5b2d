// CTavorSorrel: the line mixer's reactions to stored mixer ids.
#include "params/ParamIds.h"
#include "params/ParamTable.h"
#include "synth/CTavorSorrel.h"
#include "synth/LineMixer2D.h"

#include "dsp/engine/CMoteurSynthese.h"

namespace
{
constexpr ParamId kMixIds[3] = {pid::kMixer12, pid::kMixer23, pid::kMixer31};

LineMixer2D::Stored readStored(const PresetMemory& m)
{
    LineMixer2D::Stored s{};
    s.x = ParamTable::storedValue(m, 409);
    s.y = ParamTable::storedValue(m, 410);
    for (int32_t k = 0; k < 3; ++k) s.mix[k] = ParamTable::storedValue(m, kMixIds[k]);
    return s;
}

void writeStored(PresetMemory& m, const LineMixer2D::Stored& s)
{
    m.values[ParamTable::slot(409)] = s.x;
    m.values[ParamTable::slot(410)] = s.y;
    for (int32_t k = 0; k < 3; ++k) m.values[ParamTable::slot(kMixIds[k])] = s.mix[k];
}
} // namespace

void CTavorSorrel::mixerReaction(ParamId id, float value)
{
    PresetMemory& m = record_->current();
    const float on[3] = {ParamTable::storedValue(m, 229), ParamTable::storedValue(m, 230),
                         ParamTable::storedValue(m, 231)};
    LineMixer2D::Stored s = readStored(m);
    if (id >= 98 && id <= 100)
    {
        lineMixer_.arcPositionChanged(id - 98, value, on, s);
        writeStored(m, s);
        for (ParamId k : {415, 416, 417, 409, 98, 99, 100}) markDirty(k);
    }
    else if (id >= 229 && id <= 231)
    {
        lineMixer_.lineSwitchesChanged(on, s);
        writeStored(m, s);
        for (ParamId k : {98, 99, 100, 415, 416, 417, 409}) markDirty(k);
    }
    else if (id == 409 || id == 410)
    {
        lineMixer_.moveMixerPoint(s.x, s.y, s.mix, on);
        writeStored(m, s);
        for (ParamId k : {98, 99, 100, 415, 416, 417}) markDirty(k);
    }
    else if (id >= 415 && id <= 417)
    {
        lineMixer_.lineAmountChanged(id - 415, value, on, s);
        writeStored(m, s);
        for (ParamId k : {98, 99, 100, 409}) markDirty(k);
    }
}

void CTavorSorrel::stepMixerTrajectory()
{
    if (engine_ == nullptr || record_ == nullptr) return;
    if (!(storedValue(259) > 0.0f)) return;
    trajectoryPointX_[0] = engine_->getMixerPointX(0);
    trajectoryPointY_[0] = engine_->getMixerPointY(0);
    const float on[3] = {storedValue(229), storedValue(230), storedValue(231)};
    lineMixer_.moveMixerPoint(trajectoryPointX_[0], trajectoryPointY_[0], trajectoryMix_, on);
    for (ParamId k : {98, 99, 100, 415, 416, 417}) markDirty(k);
    applyParameter(409);
}

void CTavorSorrel::setMixerPoints(const float x[16], const float y[16])
{
    if (record_ == nullptr || x == nullptr || y == nullptr) return;
    for (int32_t k = 0; k < 16; ++k)
    {
        trajectoryPointX_[k] = x[k];
        trajectoryPointY_[k] = y[k];
    }
    const float on[3] = {storedValue(229), storedValue(230), storedValue(231)};
    lineMixer_.moveMixerPoint(trajectoryPointX_[0], trajectoryPointY_[0], trajectoryMix_, on);
    for (ParamId k : {98, 99, 100, 415, 416, 417}) markDirty(k);
}
