// SPDX-License-Identifier: GPL-3.0-or-later
// A view: a rectangle of a window (or of a bitmap) that draws itself and
// receives the mouse and the keyboard. Views form a tree; a view's frame is
// in its parent's coordinates, its bounds in its own (the bounds' left-top
// is the scrolled-to point).
//
// Threads: a view belongs to its window's thread. Other threads may call it
// only while they hold the window's lock (or the bitmap's lock, for views
// in a bitmap). Before a view is attached, the thread that made it owns it.
//
// Ownership: a parent owns its children and deletes them with itself;
// RemoveChild hands a child back to the caller.
//
// Drawing: integer coordinates are pixel centres, a rectangle includes both
// edges (BRect(0, 0, 16, 16) is 17 × 17 pixels). Drawing is clipped to the
// view's visible part, less its children (unless B_DRAW_ON_CHILDREN), and
// during Draw to the area being updated. Before Draw the area is filled
// with the view colour (unless it is B_TRANSPARENT_COLOR). Text is always
// composed over what is there (in B_OP_COPY as in B_OP_OVER). Drawing done
// outside Draw shows when the window has handled the current message, or
// at Sync/Flush.
//
// Mouse messages reach MouseDown/MouseUp/MouseMoved with the point in the
// view's coordinates; the window's CurrentMessage() holds the whole
// message, its "where" converted to the view's coordinates too. While a
// button is held the view that got the press receives the mouse.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Handler.h"
#include "interface/AccessibleHooks.h"
#include "interface/Font.h"
#include "interface/GraphicsDefs.h"
#include "interface/InterfaceDefs.h"
#include "interface/Rect.h"
#include "interface/Region.h"

class BBitmap;
class BMessage;
class BWindow;

namespace BPrivate
{
class ViewHost;
}
namespace display
{
class Painter;
}

// Options of DrawBitmap.
enum : uint32 {
    B_FILTER_BITMAP_BILINEAR = 0x00000100,
};

class BView : public BHandler
{
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    // From an archive (see Archive); missing fields keep their defaults.
    explicit BView(BMessage* archive);
    ~BView() override;

    static BArchivable* Instantiate(BMessage* archive);
    // Adds the name, "_frame", "_resize_mode", "_flags", the colours
    // ("_color", "_high", "_low" as B_RGB_COLOR_TYPE) and the font
    // ("_fname" family and style, "_fsize"). Children are not archived.
    status_t Archive(BMessage* into, bool deep = true) const override;

    // Hooks.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void AllDetached();
    virtual void Draw(BRect updateRect);
    virtual void DrawAfterChildren(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    // Passes unhandled keys on to the parent, and from the top view to the
    // window's MessageReceived.
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void Pulse();
    virtual void FrameMoved(BPoint newPosition);
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void WindowActivated(bool active);
    virtual void MakeFocus(bool focus = true);
    // B_PULSE calls Pulse; B_MOUSE_WHEEL_CHANGED goes to the parent.
    void MessageReceived(BMessage* message) override;
    virtual void GetPreferredSize(float* width, float* height);
    virtual void ResizeToPreferred();

    // The tree.
    virtual void AddChild(BView* child, BView* before = nullptr);
    virtual bool RemoveChild(BView* child);
    bool RemoveSelf();
    int32 CountChildren() const { return int32(fChildren.size()); }
    BView* ChildAt(int32 index) const;
    BView* NextSibling() const;
    BView* PreviousSibling() const;
    BView* Parent() const;
    BView* FindView(const char* name) const;
    // The window the view is in; nullptr outside a window (and in a bitmap).
    BWindow* Window() const;

    // Geometry.
    BRect Frame() const { return fFrame; }
    BRect Bounds() const;
    BPoint LeftTop() const { return BPoint(fOriginX, fOriginY); }
    void MoveBy(float dx, float dy);
    void MoveTo(BPoint where);
    void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
    void ResizeBy(float dx, float dy);
    void ResizeTo(float width, float height);
    virtual void ScrollTo(BPoint where);
    void ScrollTo(float x, float y) { ScrollTo(BPoint(x, y)); }
    void ScrollBy(float dx, float dy);
    uint32 ResizingMode() const { return fResizingMode; }
    void SetResizingMode(uint32 mode) { fResizingMode = mode; }
    uint32 Flags() const { return fFlags; }
    virtual void SetFlags(uint32 flags);
    virtual void Hide();
    virtual void Show();
    // Hidden itself or through an ancestor (or not in a shown window).
    bool IsHidden() const;

    void ConvertToParent(BPoint* point) const;
    BPoint ConvertToParent(BPoint point) const;
    void ConvertFromParent(BPoint* point) const;
    BPoint ConvertFromParent(BPoint point) const;
    void ConvertToParent(BRect* rect) const;
    BRect ConvertToParent(BRect rect) const;
    void ConvertFromParent(BRect* rect) const;
    BRect ConvertFromParent(BRect rect) const;
    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;

    // Drawing state.
    virtual void SetViewColor(rgb_color color);
    void SetViewColor(uchar r, uchar g, uchar b, uchar a = 255)
    {
        SetViewColor(make_color(r, g, b, a));
    }
    rgb_color ViewColor() const { return fViewColor; }
    virtual void SetHighColor(rgb_color color);
    void SetHighColor(uchar r, uchar g, uchar b, uchar a = 255)
    {
        SetHighColor(make_color(r, g, b, a));
    }
    rgb_color HighColor() const { return fState.high; }
    virtual void SetLowColor(rgb_color color);
    void SetLowColor(uchar r, uchar g, uchar b, uchar a = 255)
    {
        SetLowColor(make_color(r, g, b, a));
    }
    rgb_color LowColor() const { return fState.low; }
    virtual void SetDrawingMode(drawing_mode mode);
    drawing_mode DrawingMode() const { return fState.mode; }
    void SetBlendingMode(source_alpha srcAlpha, alpha_function alphaFunc);
    void GetBlendingMode(source_alpha* srcAlpha, alpha_function* alphaFunc) const;
    virtual void SetPenSize(float size);
    float PenSize() const { return fState.penSize; }
    void MovePenTo(BPoint where) { fState.pen = where; }
    void MovePenTo(float x, float y) { fState.pen = BPoint(x, y); }
    void MovePenBy(float dx, float dy) { fState.pen += BPoint(dx, dy); }
    BPoint PenLocation() const { return fState.pen; }
    virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void GetFontHeight(font_height* height) const;
    // Saves and restores the drawing state (colours, mode, pen, font, clipping).
    void PushState();
    void PopState();
    // Limits drawing further, to a region in view coordinates (nullptr: no limit).
    void ConstrainClippingRegion(BRegion* region);
    void GetClippingRegion(BRegion* region) const;

    // Drawing.
    void StrokeLine(BPoint end, pattern p = B_SOLID_HIGH);
    void StrokeLine(BPoint start, BPoint end, pattern p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, pattern p = B_SOLID_HIGH);
    void FillRect(BRect rect, pattern p = B_SOLID_HIGH);
    void InvertRect(BRect rect);
    void StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BRect rect, pattern p = B_SOLID_HIGH);
    void StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void FillEllipse(BRect rect, pattern p = B_SOLID_HIGH);
    void FillEllipse(BPoint center, float xRadius, float yRadius, pattern p = B_SOLID_HIGH);
    void StrokeTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
    void FillTriangle(BPoint a, BPoint b, BPoint c, pattern p = B_SOLID_HIGH);
    void StrokePolygon(const BPoint* points, int32 count, bool closed = true,
                       pattern p = B_SOLID_HIGH);
    void FillPolygon(const BPoint* points, int32 count, pattern p = B_SOLID_HIGH);
    void FillRegion(BRegion* region, pattern p = B_SOLID_HIGH);
    // Lines of their own colours, drawn together at EndLineArray.
    void BeginLineArray(int32 count);
    void AddLine(BPoint start, BPoint end, rgb_color color);
    void EndLineArray();

    // Draws the source rectangle of the bitmap into the destination,
    // scaled to it when the sizes differ: by the nearest pixel, or smooth
    // (averaged when smaller, interpolated when larger) with the option
    // B_FILTER_BITMAP_BILINEAR and whenever the bitmap's scale is not the
    // view's (a picture of 1x pixels in a window of a larger scale).
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination, uint32 options);
    void DrawBitmap(const BBitmap* bitmap, BRect destination);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap); // at the pen
    void DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination);
    void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);

    // UTF-8 text with its baseline starting at the pen (or `where`); the
    // pen moves to the text's end.
    void DrawString(const char* string, BPoint where);
    void DrawString(const char* string, int32 length, BPoint where);
    void DrawString(const char* string);
    void DrawString(const char* string, int32 length);
    void DrawChar(char c);
    void DrawChar(char c, BPoint where);

    // Updating.
    void Invalidate();
    void Invalidate(BRect rect);
    void Invalidate(const BRegion* region);
    // Shows what has been drawn, now.
    void Sync();
    void Flush();

    // Input.
    bool IsFocus() const;
    // The pointer in view coordinates and the buttons held (the latest the
    // display server knows).
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);
    // With B_POINTER_EVENTS the view receives all mouse events until the
    // buttons are released (from MouseDown), or until the mask is cleared.
    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
    status_t SetEventMask(uint32 mask, uint32 options = 0);
    uint32 EventMask() const { return fEventMask; }

    // What assistive technology says of the view: a name of its own (empty:
    // its label or text), a description, and a role where the class does
    // not give one. The new name is announced.
    void SetAccessibleName(const char* name);
    const std::string& AccessibleName() const { return fAccessibleName; }
    void SetAccessibleDescription(const char* description);
    const std::string& AccessibleDescription() const { return fAccessibleDescription; }
    void SetAccessibleRole(accessible_role role) { fAccessibleRole = role; }
    accessible_role AccessibleRole() const { return fAccessibleRole; }
    // The label that names this view to a reader (a string view beside a
    // value); it must be in the same window. The label is not owned; a
    // reader finds the relation only while both are in the window.
    void SetAccessibleLabel(BView* label) { fAccessibleLabel = label; }
    BView* AccessibleLabel() const { return fAccessibleLabel; }

private:
    friend class BWindow;
    friend class BBitmap;

    struct DrawState {
        rgb_color high = {0, 0, 0, 255};
        rgb_color low = {255, 255, 255, 255};
        drawing_mode mode = B_OP_COPY;
        source_alpha sourceAlpha = B_PIXEL_ALPHA;
        alpha_function alphaFunction = B_ALPHA_OVERLAY;
        float penSize = 1;
        BPoint pen;
        BFont font;
        bool hasClip = false;
        BRegion clip; // view coordinates
    };
    struct Line {
        BPoint start;
        BPoint end;
        rgb_color color;
    };

    void _Attach(BPrivate::ViewHost* host);
    void _AttachHooks();
    void _AllAttachedHooks();
    void _Detach();
    void _DetachHooks();
    void _AllDetachedHooks();
    void _Changed();
    void _SetFrame(BRect frame);
    void _ParentResized(float dx, float dy);
    BPoint _HostOffset() const; // where the view's coordinate (0, 0) is in the host
    // The bounds in host pixels, cut by every ancestor's bounds.
    display::Region _BoundsInHost() const;
    display::Region _VisibleRegion();
    display::Painter* _Prepare();
    void _Drew();
    void _DrawTree(const display::Region& area);
    BView* _ViewAt(BPoint hostPoint);
    bool _IsVisibleInTree() const;

    BRect fFrame;
    float fOriginX = 0; // the bounds' left-top
    float fOriginY = 0;
    uint32 fResizingMode;
    uint32 fFlags;
    int32 fHidden = 0;
    uint32 fEventMask = 0;
    uint32 fMouseEventMask = 0;
    rgb_color fViewColor = {255, 255, 255, 255};
    DrawState fState;
    std::vector<std::unique_ptr<DrawState>> fStateStack;
    std::vector<Line> fLines;
    bool fInLineArray = false;
    std::string fAccessibleName;
    std::string fAccessibleDescription;
    accessible_role fAccessibleRole = accessible_role::Default;
    BView* fAccessibleLabel = nullptr;

    BView* fParent = nullptr;
    std::vector<BView*> fChildren;
    BPrivate::ViewHost* fHost = nullptr;

    // The clipping of the last drawing, valid while fClipGeneration is the
    // host's generation.
    display::Region fClipCache;
    uint32 fClipGeneration = 0;
    // Set by the window while the view draws in an update: the area.
    const display::Region* fUpdateArea = nullptr;
};
