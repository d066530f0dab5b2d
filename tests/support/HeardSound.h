// HeardSound: what a listener hears in a rendered note, as numbers (test code only): its level and
// loudness, its pitch against the played key, the partials of a chord, the click of its onset
// and whether its tail has died away. Spectra come from FrequencyAnalysis.
#pragma once

#include <cstddef>
#include <vector>

namespace heard
{
// Equal temperament, A4 = 440 Hz.
double keyFrequency(int key);
double cents(double frequency, double reference);

// Largest magnitude over [from, to) of a rendered signal.
double peak(const std::vector<float>& x, std::size_t from, std::size_t to);
// RMS over [from, to), in dBFS (a full-scale sine reads -3).
double rmsDb(const std::vector<float>& x, std::size_t from, std::size_t to);

// The pitch of a held note, from the 32768 samples starting at `from`.
struct Pitch
{
    // Share of the energy between 30 Hz and 12 kHz that lies on the played note's harmonic
    // series, taken as the multiples of f0/4 (so that 16' and 32' footages and octave patterns
    // count), each within 10 cents (at most an eighth of their spacing) or the 1.5 bins that
    // hold a steady partial.
    double harmonicShare = 0.0;
    // The strongest partial near f0 (within a semitone), its offset from f0 in cents and its
    // level relative to the strongest partial of the whole spectrum.
    double fundamentalCents = 0.0;
    double fundamentalBelowStrongestDb = 0.0;
    // The strongest partial over the spectrum, as a ratio to f0.
    double strongestRatio = 0.0;
    double strongestHz = 0.0;
};
constexpr std::size_t kPitchWindow = 32768;
Pitch pitchOf(const std::vector<float>& x, std::size_t from, double f0, double sampleRate);
// The sound is in tune with the played note: 80 % of its energy on the note's harmonic series,
// or a fundamental within +-10 cents, no more than 12 dB below the strongest partial, with half
// the energy on the series (so that a stray partial near the note does not pass for it).
bool inTune(const Pitch& p);

// Momentary loudness: the highest RMS (dBFS) over 400 ms windows, 50 ms apart, in [from, to), so
// that a pluck is heard by its sounding part and not by its silence.
double loudnessDb(const std::vector<float>& x, std::size_t from, std::size_t to, double sampleRate);

// Energy (dB) within +-10 cents of the first eight harmonics of `f0`, from the pitch window
// starting at `from`: how much of a note sounds in a mixture.
double seriesDb(const std::vector<float>& x, std::size_t from, double f0, double sampleRate);
// Energy (dB) above `frequency` in the pitch window starting at `from`: the brightness.
double upperBandDb(const std::vector<float>& x, std::size_t from, double frequency,
                   double sampleRate);

// Energy (dB) between two frequencies in the pitch window starting at `from`.
double bandDb(const std::vector<float>& x, std::size_t from, double low, double high,
              double sampleRate);

// How much brighter the amplitude spectrum `b` is than `a` (both of `n` points), in semitones of
// their centroids: the centroid of the magnitudes, not of the power, so that the upper partials
// count as the ear counts them.
double semitonesBrighter(const std::vector<double>& a, const std::vector<double>& b, std::size_t n,
                         double sampleRate);

// How far sound `b` lies from sound `a` in the octaves that carry them, in dB: the largest level
// change among the octave bands from 88 Hz up (amplitude spectra of `n` points) whose level, in
// either spectrum, lies within 20 dB of the whole of `a`. What lies further below is masked by the
// sound's stronger bands: a faint sizzle added far over a pluck is not heard as an answer. A change
// of the whole level moves every band alike.
double octaveLevelChangeDb(const std::vector<double>& a, const std::vector<double>& b,
                           std::size_t n, double sampleRate);

// The pitch of a short stretch (`frame` samples from `from`) by autocorrelation, searched within
// +-6 % of `near`, in Hz: for a pitch that moves (a glide, a vibrato). 0 when the stretch does not
// fit in the signal.
double framePitch(const std::vector<float>& x, std::size_t from, std::size_t frame, double near,
                  double sampleRate);
// The same over [low, high] Hz, where the period may be unknown: the shortest period whose
// correlation comes within 10 % of the best in the range (so that a note is not heard an octave
// down), 0 when nothing correlates.
double framePitchWithin(const std::vector<float>& x, std::size_t from, std::size_t frame,
                        double low, double high, double sampleRate);
// How far the pitch swings over [from, to), in cents: half the range of framePitch in 40 ms
// frames every 10 ms. What a vibrato raises.
double pitchSwingCents(const std::vector<float>& x, std::size_t from, std::size_t to, double f0,
                       double sampleRate);

// pitchSwingCents as a vibrato is heard: followed an octave below `f0` (one period of a 16' line,
// whole periods of the higher footages, so that no footage leaves the search on a wrong period),
// in the frames that sound (within 20 dB of the loudest frame of the span: a pattern's gaps carry
// no pitch).
double soundingPitchSwingCents(const std::vector<float>& x, std::size_t from, std::size_t to,
                               double f0, double sampleRate);

// The largest one-sample step within the first half millisecond of a note, relative to the
// note's peak: near 0 for a smooth attack, near 1 for a waveform that starts mid-cycle at full
// level. The onset is the first sample at or after `from` above 2 % of the peak (and above
// -54 dBFS, over a tail left from before); `to` ends the note.
double onsetStep(const std::vector<float>& x, std::size_t from, std::size_t to, double sampleRate);
} // namespace heard
