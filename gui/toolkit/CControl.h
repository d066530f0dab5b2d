// CControl: a view with a value, a tag and a listener, the base of every value control.
//
// The value normally runs from getMin() to getMax() (0..1). setValue stores what it is given (a
// control that must keep its value in range calls bounceValue); a value that is not a number is
// stored as the minimum. The control counts as dirty while its value differs from the value it
// last drew, so a value set without invalidation still redraws at the frame's next update.
//
// Edit gestures: beginEdit and endEdit count nested calls and tell the listener only at the
// outer ones. An endEdit without a beginEdit is ignored, so an unbalanced release can never
// silence the notices of later gestures.
//
// The default-value gesture of the base class: a press with the left button alone and Control as
// the only modifier sets the default value and reports it inside its own edit gesture.
#pragma once

#include "gui/toolkit/CView.h"
#include "gui/toolkit/IControlListener.h"

class CControl : public CView
{
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
             CBitmap* background = nullptr);

    // A control takes the presses that hit it (a display that only shows a text does not).
    bool takesPresses() const override { return true; }

    virtual void setValue(float value);
    float getValue() const { return value_; }
    void setMin(float value) { min_ = value; }
    float getMin() const { return min_; }
    void setMax(float value) { max_ = value; }
    float getMax() const { return max_; }
    // Brings the value into min..max.
    void bounceValue();
    void setDefaultValue(float value) { default_ = value; }
    float getDefaultValue() const { return default_; }

    void setTag(int32_t tag);
    int32_t getTag() const { return tag_; }
    void setListener(IControlListener* listener) { listener_ = listener; }
    IControlListener* getListener() const { return listener_; }

    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editing_ > 0; }
    // Reports the current value to the listener.
    virtual void valueChanged();

    bool isDirty() const override;
    void setDirty(bool state = true) override;
    // The value last drawn (set when the control is marked clean).
    float getLastDrawnValue() const { return lastDrawnValue_; }

    // Adds a step to the value (a step that is not a number changes nothing) and keeps it in
    // range; a value that moved is reported inside its own edit gesture and redrawn. The wheel
    // gesture of the value controls.
    void stepValue(float step);

    // Runs the default-value gesture when the press is one; answers whether it ran.
    virtual bool checkDefaultValue(const CButtonState& buttons);

    CView* newCopy() const override;

protected:
    // Value, range, tag and listener; no edit gesture under way.
    CControl(const CControl& other);

private:
    IControlListener* listener_;
    int32_t tag_;
    float value_ = 0.0f;
    float min_ = 0.0f;
    float max_ = 1.0f;
    float default_ = 0.5f;
    float lastDrawnValue_;
    int32_t editing_ = 0;
};
