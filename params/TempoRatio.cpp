// TempoRatio: the three ratio tables and their texts.
#include "params/TempoRatio.h"

#include "params/TextWriter.h"

namespace
{
// One selectable ratio with the text appended after "Tempo"; divisions carry negative ratios, so
// -4.0 pairs with "/4".
struct Entry
{
    double ratio;
    const char* suffix;
};

// The four long divisions of the delay and the LFOs, then the common run, then the LFOs' "*9".
constexpr Entry kEntries[] = {
    {-128.0, "/128"},     {-32.0, "/32"},       {-16.0, "/16"},
    {-12.0, "/12"},       {-8.0, "/8"},         {-7.0, "/7"},
    {-6.0, "/6"},         {-5.5, "*2/11"},      {-5.0, "/5"},
    {-4.5, "*2/9"},       {-4.0, "/4"},         {-3.5, "*2/7"},
    {-3.0, "/3"},         {-2.5, "*2/5"},       {-2.0, "/2"},
    {-1.75, "*4/7"},      {-5.0 / 3.0, "*3/5"}, {-1.5, "*2/3"},
    {-4.0 / 3.0, "*3/4"}, {-1.25, "*4/5"},      {1.0, ""},
    {1.25, "*5/4"},       {4.0 / 3.0, "*4/3"},  {1.5, "*3/2"},
    {5.0 / 3.0, "*5/3"},  {1.75, "*7/4"},       {2.0, "*2"},
    {2.5, "*5/2"},        {3.0, "*3"},          {3.5, "*7/2"},
    {4.0, "*4"},          {4.5, "*9/2"},        {5.0, "*5"},
    {5.5, "*11/2"},       {6.0, "*6"},          {7.0, "*7"},
    {8.0, "*8"},          {9.0, "*9"},
};
// Clock settings index from here, so clock's setting 0 is "/8" and the four long divisions are
// only reachable from delay and lfo.
constexpr int32_t kCommonRunStart = 4;
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == TempoRatio::kLfoEntries);

void writeText(const Entry& entry, bool alone, char* text, size_t size)
{
    // A null buffer only skips the text; callers still return the ratio.
    if (text == nullptr) return;
    TextWriter out(text, size);
    out.text("Tempo");
    if (!alone) out.text(entry.suffix);
}
} // namespace

int32_t TempoRatio::index(float x, int32_t entries)
{
    // Maps 0..1 onto entries-1 steps and truncates: with 38 entries, x = 0.5 gives p = 18.5 and
    // index 18.
    const float p = x * static_cast<float>(entries - 1);
    if (!(p > 0.0f)) return 0; // NaN and values at or below 0
    if (p >= static_cast<float>(entries - 1)) return entries - 1;
    return static_cast<int32_t>(p);
}

float TempoRatio::clock(float x, char* text, size_t size)
{
    const Entry& entry = kEntries[kCommonRunStart + index(x, kClockEntries)];
    writeText(entry, false, text, size);
    return static_cast<float>(entry.ratio);
}

float TempoRatio::delay(float x, char* text, size_t size)
{
    const Entry& entry = kEntries[index(x, kDelayEntries)];
    // At exactly x = 1 the suffix is dropped, so the top setting reads plain "Tempo" while still
    // returning its ratio.
    writeText(entry, x == 1.0f, text, size);
    return static_cast<float>(entry.ratio);
}

double TempoRatio::lfo(float x, char* text, size_t size)
{
    const Entry& entry = kEntries[index(x, kLfoEntries)];
    writeText(entry, x == 1.0f, text, size);
    // Returns the double unrounded, unlike clock and delay, which narrow to float.
    return entry.ratio;
}
