// SPDX-License-Identifier: GPL-3.0-or-later
// A horizontal slider: a label above a bar with a thumb, hash marks above
// and/or below it, and labels for the two ends of the range under it.
//
// The value is a whole number between the limits; the thumb snaps to it.
// Dragging sends the modification message at each change and the message
// when the mouse is released; the arrow keys move by the key increment
// (Home and End to the limits), each press sending the message.
//
// The slider's height is its own: the constructor and every change that
// affects it (label, limit labels, hash marks) give it the height its
// parts need, keeping its width.
#pragma once

#include <memory>
#include <string>

#include "interface/Control.h"

enum hash_mark_location : uint32 {
    B_HASH_MARKS_NONE = 0,
    B_HASH_MARKS_TOP = 1,
    B_HASH_MARKS_LEFT = 1,
    B_HASH_MARKS_BOTTOM = 2,
    B_HASH_MARKS_RIGHT = 2,
    B_HASH_MARKS_BOTH = 3,
};

enum thumb_style : uint32 {
    B_BLOCK_THUMB,
    B_TRIANGLE_THUMB,
};

class BSlider : public BControl
{
public:
    BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
            int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
            uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
    ~BSlider() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void GetPreferredSize(float* width, float* height) override;

    // Clamped to the limits.
    void SetValue(int32 value) override;
    void SetLabel(const char* label) override;
    // The whole number under a point along the bar, within the limits.
    virtual int32 ValueForPoint(BPoint point) const;
    // The value as a share of the range, 0 to 1.
    virtual void SetPosition(float position);
    float Position() const;

    void SetLimits(int32 minimum, int32 maximum);
    void GetLimits(int32* minimum, int32* maximum) const;
    virtual void SetLimitLabels(const char* minLabel, const char* maxLabel);
    const char* MinLimitLabel() const;
    const char* MaxLimitLabel() const;
    // Takes ownership; sent while the value changes under the mouse.
    virtual void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const { return fModificationMessage.get(); }
    virtual void SetHashMarks(hash_mark_location where);
    hash_mark_location HashMarks() const { return fHashMarks; }
    // Marks spread evenly from one end of the bar to the other.
    virtual void SetHashMarkCount(int32 count);
    int32 HashMarkCount() const { return fHashMarkCount; }
    virtual void SetKeyIncrementValue(int32 increment);
    int32 KeyIncrementValue() const { return fKeyIncrement; }
    virtual void SetStyle(thumb_style style);
    thumb_style Style() const { return fStyle; }
    virtual void SetBarColor(rgb_color color);
    rgb_color BarColor() const { return fBarColor; }
    // Fills the bar left of the thumb in `color` (or the current fill colour).
    virtual void UseFillColor(bool useFill, const rgb_color* color = nullptr);
    bool FillColor(rgb_color* color) const;

    virtual BRect BarFrame() const;
    virtual BRect HashMarksFrame() const;
    virtual BRect ThumbFrame() const;
    // A text shown at the right of the label line (nullptr: none), for
    // subclasses that show the value.
    virtual const char* UpdateText() const;

private:
    struct Rows {
        float label;    // top of the label line, or -1
        float topMarks; // top of the upper hash marks, or -1
        float thumb;    // top of the thumb
        float thumbEnd; // its bottom
        float lowMarks; // top of the lower hash marks, or -1
        float limits;   // top of the limit labels line, or -1
        float height;   // the frame height all of it needs
    };

    Rows _Rows() const;
    float _XForValue(int32 value) const;
    void _FitHeight();
    void _DrawHashMarks(float top);
    void _DrawThumb(BRect frame);
    // Sets the value from the keyboard or the mouse and reports it.
    void _Change(int32 value, BMessage* report);

    int32 fMin;
    int32 fMax;
    thumb_style fStyle;
    std::string fMinLabel;
    std::string fMaxLabel;
    std::unique_ptr<BMessage> fModificationMessage;
    hash_mark_location fHashMarks = B_HASH_MARKS_NONE;
    int32 fHashMarkCount = 0;
    int32 fKeyIncrement = 1;
    rgb_color fBarColor;
    rgb_color fFillColor;
    bool fUseFill = false;
};
