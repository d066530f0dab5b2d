// CArpeggiateur, the arpeggiator's pattern: which note (or chord) each step plays, by
// direction, octave, group and chord text.
#include "dsp/engine/CArpeggiateur.h"

#include <algorithm>
#include <cmath>

#include "dsp/engine/CArpeggiateurDetail.h"

using namespace arpeggiateur_detail;

void CArpeggiateur::octaveUp()
{
    if (++octave_ > octaveCount_ - 1)
    {
        octave_ = 0;
        cycleEnd_ = 1;
    }
}

void CArpeggiateur::octaveDown()
{
    if (--octave_ < 0)
    {
        octave_ = octaveCount_ - 1;
        cycleEnd_ = 1;
    }
}

bool CArpeggiateur::advanceGroup()
{
    const int32_t n = arpNoteCount_;
    ++groupCounter_;
    groupEnd_ = groupCounter_ + groupSize_;
    if (groupEnd_ > n - 1)
    {
        groupCounter_ = 0;
        groupEnd_ = std::min(groupSize_, n - 1);
        groupStart_ = 0;
        return true;
    }
    groupStart_ = groupCounter_;
    return false;
}

double CArpeggiateur::nextRandom()
{
    double x = 4.0 * randomFactor_ * randomState_ * (1.0 - randomState_);
    x = std::clamp(x, 1e-16, 0.9999999999999999);
    randomState_ = x;
    return x;
}

void CArpeggiateur::stepNote(float mute)
{
    const int32_t n = arpNoteCount_;
    if (n <= 0) return;
    if (groupSize_ == 1)
    {
        groupStart_ = 0;
        groupEnd_ = n - 1;
    }
    // The index may come from a longer list or from the chord text.
    noteIndex_ = std::clamp(noteIndex_, -1, n);
    octave_ = std::min(octave_, octaveCount_ - 1);

    int32_t played = 0;
    switch (direction_)
    {
    case kUp:
    default:
        if (restart_)
        {
            octave_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
        }
        if (++noteIndex_ > groupEnd_)
        {
            if (groupSize_ == 1)
            {
                noteIndex_ = 0;
                octaveUp();
            }
            else if (advanceGroup())
            {
                noteIndex_ = 0;
                octaveUp();
            }
            else
            {
                noteIndex_ = groupStart_;
            }
        }
        ++stepCounter_;
        played = noteIndex_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_ - 1)
        {
            noteIndex_ = -1;
            stepCounter_ = -1;
            cycleEnd_ = 1;
        }
        break;

    case kDown:
        if (restart_)
        {
            noteIndex_ = n;
            octave_ = 0;
            stepCounter_ = -1;
        }
        if (--noteIndex_ < groupStart_)
        {
            if (groupSize_ == 1)
            {
                noteIndex_ = n - 1;
                octaveDown();
            }
            else
            {
                const bool wrapped = advanceGroup();
                noteIndex_ = groupEnd_;
                if (wrapped) octaveDown();
            }
        }
        ++stepCounter_;
        played = noteIndex_;
        // The counter restarts at 0, not at -1 as walking up: the first cycle after a restart
        // is one step longer than the restart length, every later cycle as long.
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            noteIndex_ = n;
            stepCounter_ = 0;
            cycleEnd_ = 1;
        }
        break;

    case kUpDown:
    {
        if (restart_)
        {
            octave_ = 0;
            upDownPhase_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
        }
        bool bottom = false;
        if (upDownPhase_ == 0)
        {
            if (++noteIndex_ > groupEnd_)
            {
                upDownPhase_ = 1;
                noteIndex_ = groupEnd_ - 1;
                if (noteIndex_ <= 0)
                {
                    upDownPhase_ = 0;
                    noteIndex_ = 0;
                    bottom = true;
                }
            }
        }
        else if (--noteIndex_ <= groupStart_)
        {
            upDownPhase_ = 0;
            if (groupSize_ == 1)
            {
                noteIndex_ = 0;
                bottom = true;
            }
            else
            {
                bottom = advanceGroup();
                noteIndex_ = groupStart_;
            }
        }
        if (bottom) octaveUp();
        ++stepCounter_;
        played = noteIndex_;
        // As walking down, the counter restarts at 0.
        if (restartLength_ > 0 && stepCounter_ > restartLength_ - 1)
        {
            stepCounter_ = 0;
            upDownPhase_ = 0;
            noteIndex_ = -1;
            cycleEnd_ = 1;
        }
        break;
    }

    case kRandom:
    {
        const double x = nextRandom();
        if (restart_) stepCounter_ = -1;
        ++stepCounter_;
        if (restartLength_ == 0)
        {
            noteIndex_ = static_cast<int32_t>((n - 1) * x + 0.5);
        }
        else
        {
            noteIndex_ = n < 2 ? 0 : static_cast<int32_t>((n - 2) * x + 0.5) + 1;
            if (stepCounter_ > restartLength_ - 1)
            {
                noteIndex_ = 0;
                stepCounter_ = 0;
                cycleEnd_ = 1;
            }
        }
        octave_ = static_cast<int32_t>((octaveCount_ - 1) * x + 0.5);
        cycleEnd_ = 1;
        played = noteIndex_;
        break;
    }
    }
    restart_ = 0;

    played = std::clamp(played, 0, n - 1);
    const int32_t* keys = playedOrder_ ? arpPressKeys_ : arpKeys_;
    const int32_t* velocities = playedOrder_ ? arpPressVelocities_ : arpVelocities_;
    const int32_t* channels = playedOrder_ ? arpPressChannels_ : arpChannels_;
    currentKey_ = keys[played] + 12 * octave_;
    gateCounter_ = gateBlocks_;
    if (mute == 0.0f) noteOn(currentKey_, velocities[played], channels[played]);
}

int32_t CArpeggiateur::chordOffset(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c == 'a') return 10;
    if (c == 'b') return 11;
    if (c == 'c') return 12;
    return 0;
}

void CArpeggiateur::stepChord(float mute)
{
    // An empty chord text plays as a single entry of offset 0.
    const char* text = chordLength_ > 0 ? chordText_ : "0";
    const int32_t length = chordLength_ > 0 ? chordLength_ : 1;
    noteIndex_ = std::clamp(noteIndex_, -1, length);
    octave_ = std::min(octave_, octaveCount_ - 1);

    switch (direction_)
    {
    case kUp:
    default:
        if (restart_)
        {
            octave_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
        }
        ++noteIndex_;
        ++stepCounter_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            noteIndex_ = 0;
            stepCounter_ = 0;
        }
        if (noteIndex_ > length - 1)
        {
            noteIndex_ = 0;
            octaveUp();
        }
        break;

    case kDown:
        if (restart_)
        {
            noteIndex_ = length;
            octave_ = 0;
            stepCounter_ = -1;
        }
        --noteIndex_;
        ++stepCounter_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            noteIndex_ = length - 1;
            stepCounter_ = 0;
        }
        if (noteIndex_ < 0)
        {
            noteIndex_ = length - 1;
            octaveDown();
        }
        break;

    case kUpDown:
        if (restart_)
        {
            octave_ = 0;
            noteIndex_ = -1;
            stepCounter_ = -1;
            upDownPhase_ = 0;
        }
        ++stepCounter_;
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            // The restart plays the first entry, as in the other directions.
            stepCounter_ = 0;
            upDownPhase_ = 0;
            noteIndex_ = -1;
        }
        if (upDownPhase_ == 0)
        {
            if (++noteIndex_ > length - 1)
            {
                upDownPhase_ = 1;
                noteIndex_ = length - 2;
                if (noteIndex_ < 0)
                {
                    upDownPhase_ = 0;
                    noteIndex_ = 0;
                    octaveUp();
                }
            }
        }
        else if (--noteIndex_ <= 0)
        {
            upDownPhase_ = 0;
            noteIndex_ = 0;
            octaveUp();
        }
        break;

    case kRandom:
    {
        const double x = nextRandom();
        if (restart_) stepCounter_ = -1;
        ++stepCounter_;
        noteIndex_ = static_cast<int32_t>((length - 1) * x + 0.5);
        if (restartLength_ > 0 && stepCounter_ >= restartLength_)
        {
            noteIndex_ = 0;
            stepCounter_ = 0;
        }
        octave_ = static_cast<int32_t>((octaveCount_ - 1) * x + 0.5);
        cycleEnd_ = 1;
        break;
    }
    }
    restart_ = 0;

    const int32_t offset = chordOffset(text[std::clamp(noteIndex_, 0, length - 1)]);
    const int32_t m = std::min(arpNoteCount_, voiceCount_ / std::max(voicesPerNoteSnapshot_, 1));
    chordCount_ = m;
    for (int32_t j = 0; j < m; ++j)
    {
        chordKeys_[j] = arpKeys_[j] + offset + 12 * octave_;
        chordCounters_[j] = gateBlocks_;
        if (mute == 0.0f) noteOn(chordKeys_[j], arpVelocities_[j], arpChannels_[j]);
    }
}
