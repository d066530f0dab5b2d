// SkinTables: the product's skin tables as plain data: for every skin family the editor uses, which
// bitmaps each entry draws with, how each bitmap is requested and the entry's fixed settings.
//
// The GUI builder turns these rows into skin descriptors at the editor's size; the art generator
// reads the same rows to know which bitmap ids exist and with how many frames. Nothing here
// depends on the GUI toolkit.
#pragma once

#include <cstdint>
#include <span>

namespace skin
{

// How a table bitmap is obtained from the bitmap cache: pre-rendered only when the editor asks
// for it, pre-rendered whenever the frame exists, or kept at its loaded pixel size.
enum class Request : uint8_t
{
    ByOption,
    Always,
    Unscaled,
};

struct TextRow
{
    int32_t id;
    Request request;
};

struct FaderRow
{
    int32_t handle;
    int32_t background;
    Request request;
    int32_t offsetX, endMargin, startMargin, bipolar;
    float fineFactor;
    int32_t horizontal;
};

// Geometry values of -1 take the descriptor's defaults; scaled ones are multiplied by the scale.
struct KnobRow
{
    int32_t id;
    int32_t frames;
    Request request;
    uint8_t circularHit;
    int32_t halfWidth, halfHeight, centreX, centreY;
    bool scaledGeometry;
};

struct SwitchRow
{
    int32_t look0, look1; // 0: none
    int32_t frames;
    int32_t hover;
    Request request;
};

struct SwitchXPosRow
{
    int32_t bitmap, bitmap2; // 0: none
    int32_t frames, inverse, hover, halfWidth, halfHeight, followDrag, horizontal, cycle;
    Request request;
    bool scaledHalves;
};

struct BitmapRow
{
    int32_t id;
    int32_t frames;
};

struct PadRow
{
    int32_t id;
    int32_t pointCapacity;
};

enum class MenuFont : uint8_t
{
    Text,   // the size-dependent text font
    Normal, // the toolkit's 12-point font at every size
};

struct MenuRow
{
    MenuFont font;
    int32_t countValue, style;
    int32_t background, thirdBitmap, popUpBackground; // 0: none
    Request request;
};

struct PopUpRow
{
    int32_t ids[4];
};

// One key kind of the on-screen keyboard. Pixel values are at 100%.
struct KeyRow
{
    int32_t id;
    int32_t frames;
    int32_t hitHeight, hitWidth, leftShift;
    float advance;
    float leftCutWidth;
    int32_t leftCutHeight, rightCutWidth, rightCutHeight;
};

struct KeyboardRow
{
    int32_t background;
    KeyRow keys[13];
    int32_t xOrigin, yOrigin, lowOctave, highOctave, firstKey, lastKey;
    uint8_t flag;
};

std::span<const TextRow> textRows();
std::span<const FaderRow> faderRows();
std::span<const KnobRow> knobRows();
std::span<const SwitchRow> switchRows();
std::span<const SwitchXPosRow> switchXPosRows();
std::span<const BitmapRow> bitmapRows();
std::span<const SwitchRow> kickRows();
std::span<const PadRow> padRows();
std::span<const MenuRow> menuRows();
std::span<const PopUpRow> popUpRows();
std::span<const KeyboardRow> keyboardRows();

// The GUI sizes: scale of the 100% skin and its inverse, the zoom passed to the bitmap cache.
inline constexpr int32_t kGuiSizeCount = 6;
inline constexpr double kGuiScales[kGuiSizeCount] = {1.0, 0.8, 0.7, 0.6, 0.5, 0.45};
inline constexpr double kGuiZooms[kGuiSizeCount] = {
    1.0, 1.25, 1.4285714285714286, 1.6666666666666667, 2.0, 2.2222222222222223};

} // namespace skin
