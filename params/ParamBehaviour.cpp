// ParamBehaviour: the rows of the ids with reactions of their own, expanded into one entry per id.
#include "params/ParamBehaviour.h"

namespace
{
using S = ParamStoreKind;
using N = ParamNoticeKind;
using A = ParamActionKind;
using R = ParamReadKind;
constexpr bool kMarks = true;
constexpr bool kKeeps = false;

struct Row
{
    ParamId first;
    ParamId last;
    ParamReactions reactions;
};

// Ids in ascending order; an id no row names keeps its value where the parameter table says,
// shows its read value (a host id) or the value passed in, has no action, reads back what is kept
// and marks the preset below kFirstUnmarkedId.
// clang-format off
constexpr Row kRows[] = {
    // first, last,  store,                notice,              action,             read,             modified
    {98, 100,      {S::MixerBalance,     N::MixerBalances,    A::None,            R::MixerAmount,   kMarks}},
    {108, 108,     {S::GlobalTune,       N::Read,             A::None,            R::Kept,          kMarks}},
    {163, 163,     {S::Kept,             N::Read,             A::None,            R::Kept,          kKeeps}},
    {211, 211,     {S::Octave,           N::OctaveButtons,    A::None,            R::Kept,          kMarks}},
    {212, 214,     {S::Kept,             N::Read,             A::None,            R::Zero,          kKeeps}},
    {215, 216,     {S::PresetStep,       N::Read,             A::None,            R::Kept,          kKeeps}},
    {217, 218,     {S::Nothing,          N::Read,             A::None,            R::Kept,          kMarks}},
    {229, 231,     {S::LineSwitch,       N::LineSwitch,       A::None,            R::Kept,          kMarks}},
    {232, 234,     {S::StepRow,          N::StepRow,          A::StepRow,         R::Kept,          kMarks}},
    {235, 235,     {S::Kept,             N::StepCount,        A::None,            R::Kept,          kMarks}},
    {259, 259,     {S::MixerMode,        N::MixerPad,         A::None,            R::Kept,          kMarks}},
    {260, 260,     {S::Nothing,          N::Read,             A::None,            R::Kept,          kMarks}},
    {261, 261,     {S::TrajectoryOff,    N::MixerPad,         A::None,            R::Kept,          kMarks}},
    {266, 266,     {S::ChordText,        N::Read,             A::None,            R::Kept,          kMarks}},
    {269, 269,     {S::Kept,             N::Read,             A::Redraw,          R::Kept,          kMarks}},
    {270, 270,     {S::Nothing,          N::Read,             A::None,            R::Kept,          kMarks}},
    {271, 271,     {S::Kept,             N::PanelPage,        A::None,            R::Kept,          kKeeps}},
    {272, 272,     {S::Kept,             N::Trappe,           A::None,            R::Kept,          kKeeps}},
    {273, 273,     {S::Kept,             N::PanelPage,        A::None,            R::Kept,          kKeeps}},
    {275, 275,     {S::Nothing,          N::Read,             A::None,            R::Kept,          kMarks}},
    {276, 276,     {S::Kept,             N::Read,             A::None,            R::Kept,          kKeeps}},
    {277, 281,     {S::EffectRoute,      N::EffectRoutes,     A::None,            R::Kept,          kMarks}},
    {289, 289,     {S::MemoryB,          N::MemoryLooks,      A::MemorySwitch,    R::Selector,      kKeeps}},
    {290, 290,     {S::Nothing,          N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {291, 291,     {S::Kept,             N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {292, 292,     {S::DownsizeOption,   N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {293, 293,     {S::Kept,             N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {294, 294,     {S::ExpressionOption, N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {295, 296,     {S::Kept,             N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {297, 298,     {S::Kept,             N::Read,             A::None,            R::Kept,          kKeeps}},
    {299, 302,     {S::Kept,             N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {303, 303,     {S::Nothing,          N::Read,             A::None,            R::Kept,          kKeeps}},
    {304, 305,     {S::Kept,             N::SortColumn,       A::None,            R::Kept,          kKeeps}},
    {306, 306,     {S::Kept,             N::Read,             A::WriteOptions,    R::Kept,          kKeeps}},
    {307, 307,     {S::Kept,             N::SortColumn,       A::None,            R::Kept,          kKeeps}},
    {308, 308,     {S::Kept,             N::SortColumn,       A::None,            R::Six,           kKeeps}},
    {309, 314,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {315, 315,     {S::Nothing,          N::Given,            A::CopyMemory,      R::Kept,          kKeeps}},
    {316, 318,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {319, 320,     {S::InfoPage,         N::InfoPage,         A::None,            R::InfoPage,      kKeeps}},
    {321, 327,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {328, 329,     {S::OctaveStep,       N::OctaveButtons,    A::None,            R::Kept,          kKeeps}},
    {330, 354,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {355, 360,     {S::TagList,          N::Given,            A::None,            R::TagList,       kKeeps}},
    {361, 378,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {379, 379,     {S::MemoryA,          N::MemorySwitch,     A::MemorySwitch,    R::MemoryA,       kKeeps}},
    {380, 380,     {S::MemoryB,          N::MemorySwitch,     A::MemorySwitch,    R::MemoryB,       kKeeps}},
    {381, 387,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {388, 388,     {S::Nothing,          N::Read,             A::Learn,           R::Zero,          kKeeps}},
    {389, 389,     {S::LearnArm,         N::LearnArmed,       A::None,            R::LearnArmed,    kKeeps}},
    {390, 408,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {409, 410,     {S::MixerPoint,       N::Given,            A::None,            R::MixerPoint,    kKeeps}},
    {411, 412,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {413, 413,     {S::Nothing,          N::MixerPadRedraw,   A::None,            R::Kept,          kKeeps}},
    {414, 414,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {415, 417,     {S::LineAmount,       N::Given,            A::None,            R::LineAmount,    kKeeps}},
    {418, 450,     {S::LineVoice,        N::LineVoices,       A::None,            R::Kept,          kKeeps}},
    {451, 453,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {454, 459,     {S::Nothing,          N::Given,            A::CopyLine,        R::Kept,          kKeeps}},
    {460, 483,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {484, 485,     {S::Nothing,          N::LearnRemove,      A::Learn,           R::Kept,          kKeeps}},
    {486, 490,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {491, 491,     {S::PageKnob,         N::Given,            A::None,            R::Kept,          kKeeps}},
    {492, 495,     {S::PageButton,       N::Given,            A::None,            R::Kept,          kKeeps}},
    {496, 496,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
    {497, 500,     {S::PageButton,       N::Given,            A::None,            R::Kept,          kKeeps}},
    {501, 501,     {S::Nothing,          N::Given,            A::None,            R::Kept,          kKeeps}},
};
// clang-format on

constexpr ParamReactions unnamed(ParamId id)
{
    return {S::Kept, id < kHostParamCount ? N::Read : N::Given, A::None, R::Kept,
            id < ParamBehaviour::kFirstUnmarkedId};
}

constexpr std::array<ParamReactions, kParamCount> expand()
{
    std::array<ParamReactions, kParamCount> table{};
    for (ParamId id = 0; id < kParamCount; ++id) table[id] = unnamed(id);
    for (const Row& row : kRows)
        for (ParamId id = row.first; id <= row.last; ++id) table[id] = row.reactions;
    return table;
}

constexpr bool rowsAscend()
{
    ParamId next = 0;
    for (const Row& row : kRows)
    {
        if (row.first < next || row.last < row.first || row.last >= kParamCount) return false;
        next = row.last + 1;
    }
    return true;
}
static_assert(rowsAscend(), "rows must ascend without overlap within 0..502");

} // namespace

constinit const std::array<ParamReactions, kParamCount> ParamBehaviour::kReactions = expand();
