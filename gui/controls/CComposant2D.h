// CComposant2D: the line mixer's two-dimensional pad, a picture on which points are dragged with
// the mouse. Each point is bound to two parameters, one for its horizontal and one for its
// vertical position (the vertical value grows upwards); the pad keeps no positions of its own but
// reads them from the plug-in at every draw and sends every change with setParameterAutomated.
//
// Around this core: lines from each point to three reference points, point numbers and value
// labels, a rubber-band selection that keeps the keyboard focus for arrow-key nudging and for
// copying and pasting trajectories, and recorded trajectories: a drag with the right button alone
// records the point's path as offsets (one sample per 0.03 of movement) without moving the point,
// draws them as dots and hands them to the plug-in at the release. A Control-click centres every
// movable point; a double-click in motion mode clears the trajectories of the points moved last;
// a learn press (Control and Alt) reports only the mouse state of its press and release.
//
// Every point has its trajectory buffers once a length is set, also a point added afterwards. The
// edit gesture a press opens is closed by its release and by nothing else, and the focus view the
// pad borrowed for a rubber-band selection is given back once and then forgotten.
#pragma once

#include <string>
#include <vector>

#include "gui/controls/CReceptionMiseAJourComposant.h"
#include "gui/toolkit/CControl.h"

class CInterfaceEffetVst;

class CComposant2D : public CControl, public CReceptionMiseAJourComposant
{
public:
    // Sample spacing of a recorded trajectory, squared (0.03 of the travel).
    static constexpr float kSampleDistanceSquared = 0.0009f;

    CComposant2D(const CRect& rect, IControlListener* listener, int32_t tag,
                 CInterfaceEffetVst* effect, CBitmap* background, CBitmap* secondBitmap,
                 int32_t pointCapacity);

    // Appends a visible point (at most capacity - 1 points are kept). xRange 0: whole pad,
    // 1: left half, 2: right half. A width or height of 0 takes the bitmap's.
    void addPoint(CBitmap* alternateBitmap, CBitmap* normalBitmap, int32_t xTag, int32_t yTag,
                  int32_t frameTag, int32_t frameCount, int32_t invertFrame, int32_t width,
                  int32_t height, int32_t movable, int32_t xRange);
    int32_t getPointCount() const { return static_cast<int32_t>(points_.size()); }
    void setPointVisible(int32_t xTag, int32_t yTag, int32_t visible);
    void setPointAlternateLook(int32_t index, int32_t on);
    void setPointNumbering(int32_t on, int32_t firstNumbered);
    // y values count upwards (0 at the bottom).
    void setReferencePoints(int32_t on, float x1, float y1, float x2, float y2, float x3, float y3);
    // Samples per trajectory; gives every point empty buffers of that length (below 1: none).
    void setTrajectoryLength(int32_t n);
    int32_t getTrajectoryLength() const { return trajectoryLength_; }
    // Copies count samples (at most the length) into a point's trajectory.
    void setTrajectory(int32_t index, const float* xs, const float* ys, int32_t count);
    int32_t getTrajectoryCount(int32_t index) const;
    const float* getTrajectoryX(int32_t index) const;
    const float* getTrajectoryY(int32_t index) const;
    void setTrajectoryShown(int32_t flag) { trajectoriesShown_ = flag != 0; }
    void setMotionMode(int32_t mode) { motionMode_ = mode != 0; }
    // The position the drawn trajectory samples are offsets from; no redraw.
    void setTrajectoryStart(int32_t index, float x, float y);

    // The points being moved (by a drag or after a rubber band), in selection order.
    const std::vector<int32_t>& getSelection() const { return selection_; }
    // The label the pad shows beside a selected point while numbering is on ("" for none).
    std::string valueLabel(int32_t index);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& key) override;

    void updateValue(int32_t tag, float value) override;
    int32_t getReceiverTag() override;

public:
    // A copy with every setting and bitmap, in no container.
    CView* newCopy() const override;

private:
    CComposant2D(const CComposant2D& other) = default;

private:
    struct Point
    {
        SharedPointer<CBitmap> alternateBitmap;
        SharedPointer<CBitmap> normalBitmap;
        bool alternateLook = false;
        bool movable = false;
        int32_t xTag = -1;
        int32_t yTag = -1;
        int32_t frameTag = -1;
        int32_t frameCount = 1;
        int32_t frameHeight = 0;
        bool invertFrame = false;
        int32_t width = 0;
        int32_t height = 0;
        int32_t xRange = 0;
        bool visible = true;
        float grabX = 0;
        float grabY = 0;
        std::vector<float> xs;
        std::vector<float> ys;
        float startX = 0;
        float startY = 0;
        int32_t count = 0;
        int32_t writeIndex = 0;
        float lastDx = 0;
        float lastDy = 0;
    };
    // Where a point moves and lies, from its bitmap, its range and the pad's size.
    struct Geometry
    {
        int32_t bitmapWidth;
        int32_t frameHeight;
        int32_t halfWidth;
        int32_t halfHeight;
        int32_t travelX;
        int32_t travelY;
        int32_t x0;
        int32_t y0;
    };

    Geometry geometryOf(const Point& p) const;
    // The point's values: x, and y growing downwards.
    void valuesOf(const Point& p, float& x, float& yDown) const;
    // The values under a pointer relative to the pad's top-left.
    void pointerValues(const Point& p, const CPoint& pointer, float& x, float& yDown) const;
    // Hit and draw rectangles relative to the pad's top-left.
    CRect hitRectOf(const Point& p) const;
    CRect drawRectOf(const Point& p) const;
    void startDrag(int32_t index, const CPoint& pointer);
    void moveSelection(const CPoint& pointer, const CPoint& where);
    void handOver(Point& p);
    void borrowFocus(CFrame* frame);
    void giveFocusBack();
    void resizeTrajectory(Point& p) const;

    CInterfaceEffetVst* effect_;
    int32_t left_;
    int32_t top_;
    int32_t backgroundWidth_;
    int32_t backgroundHeight_;
    int32_t largestHalfWidth_ = 0;
    int32_t largestHalfFrameHeight_ = 0;
    int32_t lastPicked_ = -1;
    bool trajectoriesOn_ = false;
    bool trajectoriesShown_ = false;
    bool motionMode_ = false;
    int32_t trajectoryLength_ = -1;
    bool recordingRequested_ = false;
    bool recording_ = false;
    bool numberingOn_ = false;
    int32_t firstNumbered_ = 0;
    std::vector<float> clipboardX_;
    std::vector<float> clipboardY_;
    int32_t clipboardCount_ = 0;
    int32_t capacity_;
    std::vector<Point> points_;
    std::vector<int32_t> selection_;
    std::vector<int32_t> lastSelection_;
    CRect rubberBand_;
    bool rubberBandOn_ = false;
    bool referenceLinesOn_ = false;
    float referenceX_[3] = {};
    float referenceY_[3] = {};
    CPoint pressPoint_;
    CPoint lastProcessed_;
    SharedPointer<CBitmap> secondBitmap_;
    // The frame's focus view before a rubber band gave the focus to the pad.
    SharedPointer<CView> savedFocus_;
    bool holdsFocus_ = false;
    bool editing_ = false;
};
