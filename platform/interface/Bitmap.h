// SPDX-License-Identifier: GPL-3.0-or-later
// Off-screen pixels (B_RGB32 or B_RGBA32), optionally with views that draw
// into them.
//
// The alpha byte of B_RGB32 and B_RGBA32 pixels alike is straight (not
// premultiplied) alpha, which B_OP_OVER and B_OP_ALPHA compose by; the
// magic colour B_TRANSPARENT_32_BIT is transparent too. B_OP_COPY copies
// pixels as they are. Drawing with an opaque colour writes alpha 255. New
// pixels are zero: transparent black. Drawing with the bitmap's views needs its lock (Lock/Unlock),
// which guards the pixels and the views; the bitmap owns its views and
// deletes them with itself.
//
// The archive form: a message of class "BBitmap" with the rectangle
// "_frame", int32 "_cspace", "_bmflags" and "_rowbytes", and the pixels as
// B_RAW_TYPE "_data" (rows of "_rowbytes" bytes, top to bottom).
//
// A bitmap has one pixel per unit of its bounds, unless it is made with
// B_BITMAP_SCREEN_SCALE: it then has the display's scale (server/Scale.h)
// times as many, its bounds and its views' coordinates are units, Bits()
// are its pixels, and it draws into a window one pixel for one; made to
// keep what a view has drawn at the screen's detail. Its archive is the
// plain picture of its pixels.
#pragma once

#include <memory>

#include "interface/GraphicsDefs.h"
#include "interface/Rect.h"
#include "interface/ViewHost.h"
#include "support/Archivable.h"
#include "support/Locker.h"

class BMessage;
class BView;

enum : uint32 {
    B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
    B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
    B_BITMAP_IS_AREA = 0x00000004,
    B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
    B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
    B_BITMAP_IS_OFFSCREEN = 0x00000020,
    B_BITMAP_NO_SERVER_LINK = 0x00000100,
    B_BITMAP_SCREEN_SCALE = 0x00010000,
};

constexpr int32 B_ANY_BYTES_PER_ROW = -1;

class BBitmap : public BArchivable, private BPrivate::ViewHost
{
public:
    // InitCheck fails with B_BAD_VALUE for an invalid or too large
    // rectangle, a colour space other than B_RGB32/B_RGBA32, or a row
    // length shorter than a row.
    BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
            bool needsContiguous = false);
    BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
    // From the archive form; InitCheck fails with B_BAD_VALUE for fields
    // that are missing or do not agree (no pixel is read past "_data").
    explicit BBitmap(BMessage* archive);
    ~BBitmap() override;
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* into, bool deep = true) const override;

    status_t InitCheck() const { return fStatus; }
    bool IsValid() const { return fStatus == B_OK; }
    BRect Bounds() const { return fBounds; }
    void* Bits() const { return fBits.get(); }
    int32 BitsLength() const { return fBytesPerRow * fHeight; }
    int32 BytesPerRow() const { return fBytesPerRow; }
    color_space ColorSpace() const { return fSpace; }
    uint32 Flags() const { return fFlags; }
    // Pixels per unit of the bounds (the display's scale with
    // B_BITMAP_SCREEN_SCALE, else 1).
    float PixelsPerUnit() const { return HostScale().Factor(); }

    // Copies raw bytes of `space` (B_RGB32, B_RGBA32, B_RGB24 or B_GRAY8,
    // rows of `bytesPerRow`, or packed rows with B_ANY_BYTES_PER_ROW)
    // into the pixels from byte `offset` on; B_BAD_VALUE for anything else.
    status_t ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
                        color_space space);
    status_t ImportBits(const BBitmap* bitmap);
    void SetBits(const void* data, int32 length, int32 offset, color_space space);

    // Views (only with B_BITMAP_ACCEPTS_VIEWS): drawing goes to the pixels.
    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint point) const;

    bool Lock();
    void Unlock();
    bool IsLocked() const;

    // The pixels for the renderer (valid while the bitmap lives).
    const display::PixelBuffer& Pixels() const { return fPixels; }

private:
    friend class BView;

    void _Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow);
    void _Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow,
               const display::Scale& scale);

    const display::PixelBuffer& HostPixels() override { return fPixels; }
    BWindow* HostWindow() override { return nullptr; }
    BPoint HostScreenOrigin() override { return BPoint(0, 0); }
    void HostDrew(const display::IntRect&) override {}
    void HostInvalidate(const display::Region&) override {}
    void HostFlush() override {}
    void HostViewRemoved(BView*) override {}

    status_t fStatus = B_NO_INIT;
    BRect fBounds;
    color_space fSpace = B_NO_COLOR_SPACE;
    uint32 fFlags = 0;
    int32 fBytesPerRow = 0;
    int32 fWidth = 0;
    int32 fHeight = 0;
    std::unique_ptr<uint32[]> fBits;
    display::PixelBuffer fPixels;
    BView* fTopView = nullptr;
    BLocker fLock{"bitmap lock"};
};
