/*
 * Holds the skin tables as constexpr arrays of rows, one array per family, each handed out by an
 * accessor returning a span over it. Each brace list follows its row struct's field order in the
 * header, and any field left out would be zero. A row is reached by its place in its array, so
 * inserting one shifts every later row. Ids that recur across tables carry the same frame count
 * each time, as 30 and 8011 do with 2.
 */
#include "gui/editor/SkinTables.h"

namespace skin
{

namespace
{

// Short aliases keep each row on one line.
constexpr Request kOpt = Request::ByOption;
constexpr Request kAlw = Request::Always;
constexpr Request kUns = Request::Unscaled;

// An id may recur with different requests: 203 is Always in the fifth row and ByOption in the
// ninth.
constexpr TextRow kTexts[] = {
    {9100, kOpt}, {9101, kOpt}, {9100, kOpt}, {200, kOpt}, {203, kAlw},
    {9100, kOpt}, {204, kOpt},  {200, kOpt},  {203, kOpt}, {205, kOpt},
};

// The single fader is horizontal with zero margins and offset, so by FaderSkin its handle range
// runs from half the handle's width to the background's width less that half.
constexpr FaderRow kFaders[] = {
    {29, 28, kAlw, 0, 0, 0, 0, 20.0f, 1},
};

// Only the first three rows give their own geometry and set scaledGeometry, so their values are
// multiplied by the scale: the first row's 80s become 40 at 50%. The other rows pass -1 for the
// descriptor's defaults. The fourth row has 65 frames; the others have 127 or 128.
constexpr KnobRow kKnobs[] = {
    {2, 128, kOpt, 1, 80, 80, 80, 80, true},   {3, 128, kOpt, 1, 68, 68, 56, 42, true},
    {4, 127, kOpt, 0, 34, 224, 20, 110, true}, {12, 65, kAlw, 1, -1, -1, -1, -1, false},
    {9, 128, kAlw, 0, -1, -1, -1, -1, false},  {6, 128, kAlw, 0, -1, -1, -1, -1, false},
    {7, 128, kAlw, 0, -1, -1, -1, -1, false},  {8, 128, kAlw, 0, -1, -1, -1, -1, false},
    {20, 128, kAlw, 0, -1, -1, -1, -1, false}, {21, 128, kAlw, 0, -1, -1, -1, -1, false},
    {16, 128, kAlw, 0, -1, -1, -1, -1, false}, {17, 128, kAlw, 0, -1, -1, -1, -1, false},
    {18, 128, kAlw, 0, -1, -1, -1, -1, false}, {19, 128, kAlw, 0, -1, -1, -1, -1, false},
    {22, 128, kAlw, 0, -1, -1, -1, -1, false},
};

// Fields are look0, look1, frames, hover and request; the first two rows use one pair of bitmaps
// with the looks swapped, and the third has no second look.
constexpr SwitchRow kSwitches[] = {
    {9006, 9007, 2, 0, kOpt},
    {9007, 9006, 2, 0, kOpt},
    {9001, 0, 2, 0, kOpt},
};

// bitmap, bitmap2, frames, inverse, hover, halfWidth, halfHeight, followDrag, horizontal, cycle
constexpr SwitchXPosRow kSwitchXPos[] = {
    {10, 0, 3, 1, 1, 10, 15, 0, 0, 1, kOpt, false},
    {31, 0, 10, 0, 1, 18, 18, 0, 0, 0, kOpt, true},
    {52, 53, 2, 0, 1, 30, 15, 0, 0, 1, kOpt, false},
    {11, 0, 2, 0, 1, -1, -1, 0, 0, 1, kOpt, false},
    {50, 51, 2, 0, 1, 30, 10, 0, 0, 1, kOpt, false},
    {54, 55, 2, 1, 1, 20, 10, 0, 0, 1, kOpt, false},
    {30, 0, 2, 0, 1, 10, 10, 0, 0, 1, kOpt, false},
    {60, 61, 2, 0, 1, 20, 10, 0, 0, 1, kOpt, false},
    {8041, 0, 2, 0, 1, -1, -1, 0, 0, 1, kOpt, false},
    {8042, 0, 2, 0, 1, -1, -1, 0, 0, 1, kOpt, false},
    {8057, 0, 2, 0, 1, -1, -1, 0, 1, 1, kOpt, false},
    {8058, 0, 2, 0, 1, -1, -1, 0, 1, 1, kOpt, false},
    {9022, 0, 3, 0, 1, -1, -1, 0, 1, 1, kOpt, false},
    {9023, 0, 3, 0, 1, -1, -1, 0, 1, 1, kOpt, false},
    {13, 0, 3, 0, 1, -1, -1, 0, 0, 1, kAlw, false},
    {14, 0, 2, 0, 1, -1, -1, 0, 1, 0, kAlw, false},
    {8011, 0, 2, 0, 1, -1, -1, 0, 1, 0, kAlw, false},
    {15, 0, 3, 0, 1, -1, -1, 1, 1, 1, kAlw, false},
#define TS_VOICE_SELECTOR(id)                                                                      \
    {                                                                                              \
        id, 0, 2, 0, 1, -1, -1, 0, 1, 0, kOpt, false                                               \
    }
    TS_VOICE_SELECTOR(23),
    TS_VOICE_SELECTOR(24),
    TS_VOICE_SELECTOR(71),
    TS_VOICE_SELECTOR(70),
    TS_VOICE_SELECTOR(66),
    TS_VOICE_SELECTOR(72),
    TS_VOICE_SELECTOR(95),
    TS_VOICE_SELECTOR(73),
    TS_VOICE_SELECTOR(74),
    TS_VOICE_SELECTOR(75),
    TS_VOICE_SELECTOR(76),
    TS_VOICE_SELECTOR(92),
    TS_VOICE_SELECTOR(93),
    TS_VOICE_SELECTOR(77),
    TS_VOICE_SELECTOR(78),
    TS_VOICE_SELECTOR(96),
    TS_VOICE_SELECTOR(79),
    TS_VOICE_SELECTOR(80),
    TS_VOICE_SELECTOR(97),
    TS_VOICE_SELECTOR(82),
    TS_VOICE_SELECTOR(81),
    TS_VOICE_SELECTOR(65),
    TS_VOICE_SELECTOR(83),
    TS_VOICE_SELECTOR(84),
    TS_VOICE_SELECTOR(67),
    TS_VOICE_SELECTOR(85),
    TS_VOICE_SELECTOR(86),
    TS_VOICE_SELECTOR(87),
    TS_VOICE_SELECTOR(94),
    TS_VOICE_SELECTOR(88),
    TS_VOICE_SELECTOR(89),
    TS_VOICE_SELECTOR(90),
    TS_VOICE_SELECTOR(91),
    TS_VOICE_SELECTOR(68),
    TS_VOICE_SELECTOR(69),
#undef TS_VOICE_SELECTOR
};

// Id 30 is listed here with the same 2 frames as its switch-with-positions row.
constexpr BitmapRow kBitmaps[] = {{30, 2}};

// look0, look1, frames, hover, request
constexpr SwitchRow kKicks[] = {
    {9008, 9009, 2, 0, kOpt}, {9010, 9011, 2, 0, kOpt}, {8008, 0, 1, 1, kUns},
    {8011, 0, 2, 1, kOpt},    {8010, 0, 2, 1, kOpt},    {9016, 0, 2, 1, kOpt},
    {9017, 0, 2, 1, kOpt},    {9014, 0, 2, 0, kOpt},    {8032, 0, 2, 0, kOpt},
    {9021, 0, 2, 0, kOpt},    {8012, 0, 2, 0, kOpt},    {8037, 0, 2, 1, kOpt},
    {8033, 0, 2, 1, kOpt},    {8032, 0, 2, 1, kOpt},    {8021, 0, 2, 0, kOpt},
    {8059, 0, 2, 0, kOpt},    {8060, 0, 2, 0, kOpt},
#define TS_LINE_KICK(id)                                                                           \
    {                                                                                              \
        id, 0, 2, 0, kOpt                                                                          \
    }
    TS_LINE_KICK(71),         TS_LINE_KICK(70),         TS_LINE_KICK(66),
    TS_LINE_KICK(72),         TS_LINE_KICK(95),         TS_LINE_KICK(73),
    TS_LINE_KICK(74),         TS_LINE_KICK(75),         TS_LINE_KICK(76),
    TS_LINE_KICK(92),         TS_LINE_KICK(93),         TS_LINE_KICK(77),
    TS_LINE_KICK(78),         TS_LINE_KICK(96),         TS_LINE_KICK(79),
    TS_LINE_KICK(80),         TS_LINE_KICK(97),         TS_LINE_KICK(82),
    TS_LINE_KICK(81),         TS_LINE_KICK(65),         TS_LINE_KICK(83),
    TS_LINE_KICK(84),         TS_LINE_KICK(67),         TS_LINE_KICK(85),
    TS_LINE_KICK(86),         TS_LINE_KICK(87),         TS_LINE_KICK(94),
    TS_LINE_KICK(88),         TS_LINE_KICK(89),         TS_LINE_KICK(90),
    TS_LINE_KICK(91),         TS_LINE_KICK(68),         TS_LINE_KICK(69),
#undef TS_LINE_KICK
};

// Each pad row is a bitmap id and a point capacity.
constexpr PadRow kPads[] = {{100, 19}, {104, 17}, {150, 17}};

// Text fonts follow the editor's size; Normal stays at the toolkit's 12-point font.
constexpr MenuFont kTxt = MenuFont::Text;
constexpr MenuFont kNrm = MenuFont::Normal;

// font, countValue, style, background, thirdBitmap, popUpBackground, request
constexpr MenuRow kMenus[] = {
    {kTxt, 10, 512, 9100, 0, 0, kOpt},        {kNrm, 10, 1032, 9003, 9002, 9002, kUns},
    {kTxt, 4, 512, 9005, 9004, 9004, kOpt},   {kNrm, 10, 1048, 0, 0, 0, kOpt},
    {kNrm, 10, 1032, 9012, 9013, 9013, kOpt}, {kTxt, 10, 1032, 56, 57, 57, kOpt},
    {kTxt, 8, 512, 9100, 0, 0, kOpt},         {kTxt, 8, 512, 9100, 0, 0, kOpt},
    {kTxt, 10, 8, 58, 59, 59, kOpt},          {kTxt, 4, 512, 203, 0, 0, kOpt},
    {kTxt, 4, 512, 208, 0, 0, kOpt},          {kTxt, 4, 512, 204, 0, 0, kOpt},
    {kTxt, 4, 512, 205, 0, 0, kOpt},          {kTxt, 4, 512, 9015, 0, 0, kOpt},
    {kTxt, 4, 512, 203, 0, 0, kOpt},          {kNrm, 10, 8, 207, 206, 206, kOpt},
};

// One pop-up row of four bitmap ids.
constexpr PopUpRow kPopUps[] = {{{8100, 8101, 8102, 8103}}};

// id, frames, hitHeight, hitWidth, leftShift, advance, leftCutWidth, leftCutHeight,
// rightCutWidth, rightCutHeight
constexpr KeyboardRow kKeyboards[] = {
    {4000,
     {
         {4100, 3, 342, 54, 0, 29.0f, 0.0f, 0, 25, 215},
         {4101, 2, 215, 36, 0, 36.0f, 0.0f, 0, 0, 0},
         {4102, 8, 342, 54, 11, 32.0f, 11.0f, 215, 11, 215},
         {4103, 2, 215, 36, 0, 36.0f, 0.0f, 0, 0, 0},
         {4104, 8, 342, 54, 25, 29.0f, 25.0f, 215, 0, 0},
         {4105, 3, 342, 54, 0, 31.0f, 0.0f, 0, 23, 215},
         {4106, 2, 215, 36, 0, 36.0f, 0.0f, 0, 0, 0},
         {4107, 8, 342, 56, 13, 24.0f, 13.0f, 215, 19, 215},
         {4108, 2, 215, 36, 0, 36.0f, 0.0f, 0, 0, 0},
         {4109, 8, 342, 54, 17, 26.0f, 17.0f, 215, 11, 215},
         {4110, 2, 215, 36, 0, 36.0f, 0.0f, 0, 0, 0},
         {4111, 8, 342, 55, 25, 30.0f, 25.0f, 215, 0, 0},
         {4112, 3, 342, 56, 0, 56.0f, 0.0f, 0, 0, 0},
     },
     0,
     0,
     3,
     8,
     0,
     0,
     1},
};

} // namespace

// Each accessor returns a span over its static array: the span takes the array's length, so adding
// or removing a row needs no change here, and the static array outlives every span.
std::span<const TextRow> textRows()
{
    return kTexts;
}
std::span<const FaderRow> faderRows()
{
    return kFaders;
}
std::span<const KnobRow> knobRows()
{
    return kKnobs;
}
std::span<const SwitchRow> switchRows()
{
    return kSwitches;
}
// The macro-built rows give each voice-selector id the same settings: 2 frames, hover, default
// halves, horizontal, no cycle. The second row alone has 10 frames and scaled halves.
std::span<const SwitchXPosRow> switchXPosRows()
{
    return kSwitchXPos;
}
std::span<const BitmapRow> bitmapRows()
{
    return kBitmaps;
}
// The macro-built kick rows list the voice-selector ids in the same order, without 23 and 24, each
// with 2 frames and no hover. The 8008 row alone has one frame and is kept Unscaled; 8032 appears
// twice, with and without hover.
std::span<const SwitchRow> kickRows()
{
    return kKicks;
}
std::span<const PadRow> padRows()
{
    return kPads;
}
// In the menu rows, a bitmap id of 0 means none: the fourth row names none of its three bitmaps,
// and the second row alone is kept Unscaled.
std::span<const MenuRow> menuRows()
{
    return kMenus;
}
std::span<const PopUpRow> popUpRows()
{
    return kPopUps;
}
// The keyboard row fills all 13 key rows, then gives xOrigin 0, yOrigin 0, octaves 3 to 8,
// firstKey and lastKey 0, and flag 1. A key row left out would be all zero.
std::span<const KeyboardRow> keyboardRows()
{
    return kKeyboards;
}

} // namespace skin
