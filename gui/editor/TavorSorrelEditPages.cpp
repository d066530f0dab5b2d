// The panes of the editor window that come and go over the main panel: the three grid pages of
// the display (effects, modulation, arpeggiator) and its closed grille, the lid (open with the 2D
// line mixer, or closed) and the shades over a line that is switched off and its mix knobs. All are
// built detached; the update callbacks and the idle tick attach and detach them.
#include <cmath>

#include "gui/controls/CChoix.h"
#include "gui/controls/CComposant2D.h"
#include "gui/controls/CTavorSorrelInterface.h"
#include "gui/controls/ScaledBitmap.h"
#include "gui/editor/CTavorSorrelInterfaceGUI.h"
#include "gui/editor/CViewContainerVitre.h"
#include "gui/editor/PanelLayout.h"
#include "gui/editor/TavorSorrelEdit.h"
#include "params/ParamIds.h"

namespace
{

constexpr int32_t kPageSkin = 3; // knobs of the pages and the lid
constexpr int32_t kPageMenu = 9; // menus of the pages and the lid

const char* const kRoutes[] = {"Off", "Main Out", "Phaser", "Delay", "Reverb", "EQ", "Resonator"};

// Delay, phaser, reverb, EQ, resonator: the order the window keeps the route menus in.
constexpr int32_t kRouteMenuTags[] = {278, 279, 277, 280, 281};

const char* const kPlayModes[] = {"POLY Cir", "POLY Rst", "MONO Low", "MONO High", "MONO Last"};
const char* const kUnison[] = {"Off",        "On 2voices", "On 3voices",
                               "On 4voices", "On 5voices", "On 6voices"};
const char* const kVoiceCounts[] = {"1", "2",  "3",  "4",  "5",  "6",  "7",  "8",
                                    "9", "10", "11", "12", "13", "14", "15", "16"};
const char* const kStepCounts[] = {"OFF", "Follow C.", "1",  "2",  "3",  "4",  "5",  "6",  "7",
                                   "8",   "9",         "10", "11", "12", "13", "14", "15", "16"};
const char* const kArpPlay[] = {"Free", "Changed by Note", "Changed by Cycle"};
const char* const kRandomMixer[] = {"Off", "Random", "Circle"};

template <size_t N>
constexpr int32_t countOf(const char* const (&)[N])
{
    return static_cast<int32_t>(N);
}

bool isSourceMenu(int32_t tag)
{
    return tag >= 236 && tag <= 244;
}

bool isDestinationMenu(int32_t tag)
{
    return tag >= 245 && tag <= 258;
}

} // namespace

void TavorSorrelEdit::buildShades()
{
    for (int i = 0; i < 3; ++i)
    {
        lineShades_[i] =
            makePane<CViewContainer>(309, px(770), bandHeight_ + px(skin::kLineRows[i]));
        lineShadeAttached_[i] = 0;
    }
    const int32_t mixX[3] = {1805, 1866, 1927};
    for (int i = 0; i < 3; ++i)
    {
        mixShades_[i] = makePane<CViewContainer>(310, px(mixX[i]), bandHeight_ + px(981));
        mixShadeAttached_[i] = 0;
    }
}

void TavorSorrelEdit::buildEffectsPage()
{
    effectsPage_ =
        makePane<CViewContainerVitre>(307, px(skin::kPageX), bandHeight_ + px(skin::kPageY));
    effectsAttached_ = 0;
    for (const skin::PanelControl& c : skin::pageControls(0))
        if (c.kind != skin::ControlKind::Menu)
            buildLayoutControl(c.tag, static_cast<int32_t>(c.kind), c.skin, c.x, c.y, effectsPage_);
    // The route menus after the knobs and switches, kept in the window's order.
    for (int i = 0; i < 5; ++i)
        for (const skin::PanelControl& c : skin::pageControls(0))
            if (c.kind == skin::ControlKind::Menu && c.tag == kRouteMenuTags[i])
                routeMenus_[i] = builder_->createMenu(
                    px(c.x), px(c.y), c.tag, c.skin, countOf(kRoutes), kRoutes, this, effectsPage_);
}

void TavorSorrelEdit::buildLidPanes()
{
    lidPane_ = makePane<CViewContainerVitre>(302, px(112), bandHeight_ + px(384));
    lidAttached_ = 0;
    for (const skin::PanelControl& c : skin::lidControls())
    {
        if (c.kind == skin::ControlKind::Pad)
            mixerPad_ = builder_->create2DPad(px(c.x), px(c.y), c.tag, c.skin, this, lidPane_);
        else if (c.kind == skin::ControlKind::Menu)
            builder_->createMenu(px(c.x), px(c.y), c.tag, c.skin, countOf(kRandomMixer),
                                 kRandomMixer, this, lidPane_);
        else
            buildLayoutControl(c.tag, static_cast<int32_t>(c.kind), c.skin, c.x, c.y, lidPane_);
    }
    if (mixerPad_ != nullptr)
    {
        // The corners of the triangle printed on the pad, one per line.
        const auto(&k)[3][2] = skin::kMixerCorners;
        mixerPad_->setReferencePoints(1, float(k[0][0]), float(k[0][1]), float(k[1][0]),
                                      float(k[1][1]), float(k[2][0]), float(k[2][1]));
        const int32_t size = px(skin::kMixerPointSize);
        mixerPad_->addPoint(skinBitmap(103), skinBitmap(102), 409, 410, -1, 1, 0, size, size, 1, 0);
        mixerPad_->setTrajectoryLength(128);
    }

    closedLidPane_ = makePane<CViewContainerVitre>(300, px(112), bandHeight_ + px(384));
    closedLidAttached_ = 0;
}

void TavorSorrelEdit::buildClosedGrille()
{
    closedGrillePane_ = makePane<CViewContainerVitre>(301, px(106), bandHeight_ + px(46));
    closedGrilleAttached_ = 0;
}

void TavorSorrelEdit::buildModulationPage()
{
    modulationPage_ =
        makePane<CViewContainerVitre>(308, px(skin::kPageX), bandHeight_ + px(skin::kPageY));
    modulationAttached_ = 0;
    CViewContainer* page = modulationPage_;
    for (const skin::PanelControl& c : skin::pageControls(1))
    {
        if (c.kind != skin::ControlKind::Menu && c.kind != skin::ControlKind::Text)
        {
            buildLayoutControl(c.tag, static_cast<int32_t>(c.kind), c.skin, c.x, c.y, page);
            continue;
        }
        int32_t y = c.y;
        // The last destination block sits a little lower than the others.
        if (c.tag == pid::kModulationSlots[7].destination) y = 120;
        if (c.tag == pid::kModulationSlots[8].destination) y = 196;
        const int32_t t = c.tag;
        if (c.kind == skin::ControlKind::Text)
        {
            builder_->createTextEdit(px(c.x), px(y), t, c.skin, this, page);
            setParameter(t, 0.0f);
        }
        else if (isSourceMenu(c.tag))
            buildSourceMenu(px(c.x), px(y), t, c.skin, page);
        else if (isDestinationMenu(c.tag))
            buildDestinationMenu(px(c.x), px(y), t, c.skin, page);
        else if (c.tag == pid::kPlayMode)
            builder_->createMenu(px(c.x), px(y), t, c.skin, countOf(kPlayModes), kPlayModes, this,
                                 page);
        else if (c.tag == pid::kUnisonVoices)
            builder_->createMenu(px(c.x), px(y), t, c.skin, countOf(kUnison), kUnison, this, page);
        else if (c.tag == pid::kPolyphony)
            builder_->createMenu(px(c.x), px(y), t, c.skin, countOf(kVoiceCounts), kVoiceCounts,
                                 this, page);
    }
}

void TavorSorrelEdit::buildArpeggiatorPage()
{
    arpPage_ = makePane<CViewContainerVitre>(304, px(skin::kPageX), bandHeight_ + px(skin::kPageY));
    arpAttached_ = 0;
    CViewContainer* page = arpPage_;
    for (const skin::PanelControl& c : skin::pageControls(2))
    {
        const int32_t t = c.tag;
        if (c.kind == skin::ControlKind::Text)
        {
            builder_->createTextEdit(px(c.x), px(c.y), t, c.skin, this, page);
            setParameter(t, 0.0f);
        }
        else if (c.kind != skin::ControlKind::Menu)
            buildLayoutControl(c.tag, static_cast<int32_t>(c.kind), c.skin, c.x, c.y, page);
        else if (isDestinationMenu(c.tag))
            buildDestinationMenu(px(c.x), px(c.y), t, c.skin, page);
        else if (c.tag == pid::kArpKeyUpdate)
            builder_->createMenu(px(c.x), px(c.y), t, c.skin, countOf(kArpPlay), kArpPlay, this,
                                 page);
        else if (c.tag == pid::kStepArpLength)
            builder_->createMenu(px(c.x), px(c.y), t, c.skin, countOf(kStepCounts), kStepCounts,
                                 this, page);
    }
}
