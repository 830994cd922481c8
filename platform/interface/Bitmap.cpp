// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface/Bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/Message.h"
#include "interface/Region.h"
#include "interface/View.h"
#include "server/DisplayServer.h"
#include "support/TypeConstants.h"

namespace
{

// The rest of the class counts on four bytes per pixel, so _Init refuses any space that fails this
// test.
bool is_32_bit(color_space space)
{
    return space == B_RGB32 || space == B_RGBA32;
}

} // namespace

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
    _Init(bounds, flags, space, bytesPerRow);
}

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
{
    _Init(bounds,
          (acceptsViews ? uint32(B_BITMAP_ACCEPTS_VIEWS) : 0u) |
              (needsContiguous ? uint32(B_BITMAP_IS_CONTIGUOUS) : 0u),
          space, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous)
{
    // A failed source has no pixels to copy, so the new bitmap fails too.
    if (source == nullptr || !source->IsValid()) {
        fStatus = B_BAD_VALUE;
        return;
    }
    // Passing the source's own scale and row length, not the display's present scale, gives both
    // buffers the same size, which the memcpy below relies on. Of the source's flags only
    // B_BITMAP_SCREEN_SCALE carries over, and its views are not copied.
    _Init(source->Bounds(),
          (acceptsViews ? uint32(B_BITMAP_ACCEPTS_VIEWS) : 0u) |
              (needsContiguous ? uint32(B_BITMAP_IS_CONTIGUOUS) : 0u) |
              (source->fFlags & B_BITMAP_SCREEN_SCALE),
          source->ColorSpace(), source->BytesPerRow(), source->HostScale());
    if (fStatus == B_OK)
        memcpy(fBits.get(), source->fBits.get(), size_t(BitsLength()));
}

BBitmap::BBitmap(BMessage* archive)
    : BArchivable(archive)
{
    // Set first so that each early return leaves a bitmap that fails InitCheck.
    fStatus = B_BAD_VALUE;
    if (archive == nullptr)
        return;
    BRect frame;
    int32 space = 0;
    int32 flags = 0;
    int32 bytesPerRow = 0;
    const void* data = nullptr;
    ssize_t size = 0;
    if (archive->FindRect("_frame", &frame) != B_OK ||
        archive->FindInt32("_cspace", &space) != B_OK ||
        archive->FindInt32("_rowbytes", &bytesPerRow) != B_OK ||
        archive->FindData("_data", B_RAW_TYPE, &data, &size) != B_OK)
        return;
    // Optional, unlike the fields above: when it is missing, flags stays 0.
    archive->FindInt32("_bmflags", &flags);
    // An archive holds a picture of its pixels, one per unit.
    _Init(frame, uint32(flags) & ~uint32(B_BITMAP_SCREEN_SCALE), color_space(space), bytesPerRow);
    // The pixels must be exactly what the rows need: neither cut short
    // nor padded with something else.
    if (fStatus == B_OK && (data == nullptr || size != ssize_t(BitsLength()))) {
        // _Init had already succeeded, so the status is turned back and both the pixels and the
        // buffer description pointing at them are dropped together.
        fStatus = B_BAD_VALUE;
        fBits.reset();
        fPixels = display::PixelBuffer();
        return;
    }
    if (fStatus == B_OK)
        memcpy(fBits.get(), data, size_t(size));
}

void BBitmap::_Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
    // Scale stays at its default of one pixel per unit unless the flag asks for more; only then is
    // the display server consulted.
    display::Scale scale;
    if (flags & B_BITMAP_SCREEN_SCALE)
        scale = display::DisplayServer::Get()->DisplayScale();
    _Init(bounds, flags, space, bytesPerRow, scale);
}

void BBitmap::_Init(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow,
                    const display::Scale& scale)
{
    // Stays a failure until the pixels exist, so the checks below can simply return.
    fStatus = B_BAD_VALUE;
    fFlags = flags;
    fSpace = space;
    SetHostScale(scale);
    if (!is_32_bit(space) || !bounds.IsValid())
        return;
    // Only the size matters, so the bounds are moved to the origin first. Bounds of 0, 0, 31, 31
    // give 32 pixels a side, or 64 at a display scale of 2.
    display::IntRect pixels = scale.FrameToPixels(BRegion::ToPixels(bounds.OffsetToCopy(0, 0)));
    if (pixels.Width() <= 0 || pixels.Height() <= 0 || pixels.Width() > display::kMaxSurfaceEdge ||
        pixels.Height() > display::kMaxSurfaceEdge)
        return;
    int32 minimum = pixels.Width() * 4;
    if (bytesPerRow == B_ANY_BYTES_PER_ROW)
        bytesPerRow = minimum;
    // Rows are stepped through as whole uint32s, so their length must divide by 4. Padding is
    // limited to 4096 bytes: a 32-pixel row may take 128 to 4224 bytes.
    if (bytesPerRow < minimum || bytesPerRow % 4 != 0 || bytesPerRow > minimum + 4096)
        return;
    fBounds = bounds;
    fWidth = pixels.Width();
    fHeight = pixels.Height();
    fBytesPerRow = bytesPerRow;
    size_t words = size_t(bytesPerRow / 4) * size_t(fHeight);
    // The trailing () zeroes the pixels, and nothrow turns a failed allocation into B_NO_MEMORY
    // instead of an exception.
    fBits.reset(new (std::nothrow) uint32[words]());
    if (fBits == nullptr) {
        fStatus = B_NO_MEMORY;
        return;
    }
    if (flags & B_BITMAP_CLEAR_TO_WHITE)
        std::fill_n(fBits.get(), words, 0xffffffffu);
    // A view of fBits, not an owner; its stride counts pixels, not bytes. It must be filled in
    // before the top view is attached, because HostPixels hands it to the views.
    fPixels = display::PixelBuffer{fBits.get(), fWidth, fHeight, bytesPerRow / 4};
    fStatus = B_OK;
    if (flags & B_BITMAP_ACCEPTS_VIEWS) {
        // The hidden parent of all views added later. It starts at 0, 0 even if the bounds do not,
        // and its transparent colour keeps it from painting a background over the pixels.
        fTopView = new BView(fBounds.OffsetToCopy(0, 0), "bitmap top view", B_FOLLOW_ALL, 0);
        fTopView->SetViewColor(B_TRANSPARENT_COLOR);
        fTopView->_Attach(this);
    }
}

BBitmap::~BBitmap()
{
    // Done in the destructor's body, while the pixels and the lock still exist; members are
    // destroyed only afterwards.
    if (fTopView != nullptr) {
        // Its children are told they leave (DetachedFromWindow), then deleted.
        delete fTopView;
    }
}

BArchivable* BBitmap::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "BBitmap"))
        return nullptr;
    auto* bitmap = new BBitmap(archive);
    // A damaged archive yields nullptr, never a bitmap that fails InitCheck. A bitmap that is
    // returned belongs to the caller.
    if (bitmap->InitCheck() != B_OK) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

status_t BBitmap::Archive(BMessage* into, bool deep) const
{
    if (fStatus != B_OK)
        return fStatus;
    status_t status = BArchivable::Archive(into, deep);
    if (status != B_OK)
        return status;
    BRect frame = fBounds;
    // The archive is read back at one pixel per unit, so the frame is given in pixels: 32 units at
    // scale 2 are stored as 0, 0, 63, 63, which agrees with the row length and the data.
    if (fFlags & B_BITMAP_SCREEN_SCALE)
        frame = BRect(0, 0, float(fWidth - 1), float(fHeight - 1));
    into->AddRect("_frame", frame);
    into->AddInt32("_cspace", int32(fSpace));
    into->AddInt32("_bmflags",
                   int32(fFlags & ~uint32(B_BITMAP_ACCEPTS_VIEWS | B_BITMAP_SCREEN_SCALE)));
    into->AddInt32("_rowbytes", fBytesPerRow);
    return into->AddData("_data", B_RAW_TYPE, fBits.get(), BitsLength());
}

status_t BBitmap::ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
                             color_space space)
{
    // An offset equal to BitsLength() is accepted and copies nothing, since the start row is then
    // past the last one.
    if (fStatus != B_OK || data == nullptr || length < 0 || offset < 0 || offset > BitsLength())
        return B_BAD_VALUE;
    int32 bpp = bytes_per_pixel(space);
    if (bpp == 0 || (space != B_RGB32 && space != B_RGBA32 && space != B_RGB24 && space != B_GRAY8))
        return B_BAD_VALUE;
    if (bytesPerRow == B_ANY_BYTES_PER_ROW)
        bytesPerRow = fWidth * bpp;
    if (bytesPerRow < 1)
        return B_BAD_VALUE;
    // The destination starts at a pixel; the source is read row by row.
    int32 start = offset / 4;
    // Offsets are rounded down to a whole pixel. With 128-byte rows, offset 264 is pixel 66, so
    // writing starts at x 2, y 2.
    int32 x = start % (fBytesPerRow / 4);
    int32 y = start / (fBytesPerRow / 4);
    const auto* source = static_cast<const uint8*>(data);
    int32 read = 0;
    // Only the first row starts at the offset's column; later rows start at 0. Source rows that
    // are too wide are cut at the bitmap's right edge.
    for (; y < fHeight && read < length; y++, x = 0) {
        const uint8* row = source + read;
        // The last source row may be shorter than the others; the loop below takes whole pixels
        // only, so leftover bytes are ignored.
        int32 available = std::min(bytesPerRow, length - read);
        uint32* to = fPixels.Row(y);
        for (int32 column = 0; x < fWidth && (column + 1) * bpp <= available; x++, column++) {
            const uint8* p = row + column * bpp;
            switch (space) {
            case B_RGB32:
                // Source bytes run blue, green, red. The fourth is ignored and the pixel made
                // opaque, whereas B_RGBA32 keeps it as alpha.
                to[x] = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | 0xff000000;
                break;
            case B_RGBA32:
                to[x] = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
                break;
            case B_RGB24:
                to[x] = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | 0xff000000;
                break;
            default: // B_GRAY8
                // The multiplication repeats the grey level in all three colours: 0x80 becomes
                // 0x808080.
                to[x] = uint32(p[0]) * 0x010101u | 0xff000000;
                break;
            }
        }
        read += bytesPerRow;
    }
    return B_OK;
}

status_t BBitmap::ImportBits(const BBitmap* bitmap)
{
    if (bitmap == nullptr || !bitmap->IsValid() || fStatus != B_OK)
        return B_BAD_VALUE;
    display::copy_pixels(bitmap->fPixels, fPixels, fPixels.Bounds());
    return B_OK;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
    // Raw 32-bit data keeps its bytes exactly (alpha included).
    if (fStatus == B_OK && space == fSpace && data != nullptr && offset >= 0 && length >= 0 &&
        offset <= BitsLength()) {
        // Copying is cut at the end of the pixels: in a 4096-byte bitmap, 200 bytes at offset 4000
        // copy only 96. Here the offset counts single bytes and is not rounded to a pixel.
        memcpy(reinterpret_cast<uint8*>(fBits.get()) + offset, data,
               size_t(std::min(length, BitsLength() - offset)));
        return;
    }
    // Other colour spaces are converted as packed rows. Bad arguments land here too; ImportBits
    // refuses them, and as there is no return value the caller is not told.
    ImportBits(data, length, B_ANY_BYTES_PER_ROW, offset, space);
}

void BBitmap::AddChild(BView* view)
{
    // Without B_BITMAP_ACCEPTS_VIEWS nothing happens, and the view remains the caller's to delete.
    if (fTopView != nullptr)
        fTopView->AddChild(view);
}

bool BBitmap::RemoveChild(BView* view)
{
    return fTopView != nullptr && fTopView->RemoveChild(view);
}

int32 BBitmap::CountChildren() const
{
    return fTopView != nullptr ? fTopView->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const
{
    return fTopView != nullptr ? fTopView->ChildAt(index) : nullptr;
}

BView* BBitmap::FindView(const char* name) const
{
    return fTopView != nullptr ? fTopView->FindView(name) : nullptr;
}

BView* BBitmap::FindView(BPoint point) const
{
    if (fTopView == nullptr)
        return nullptr;
    // The point is in the top view's coordinates, which start at 0, 0. Where no child lies the
    // search can end at the top view itself, which is kept hidden by answering nullptr.
    BView* view = fTopView->_ViewAt(point);
    return view != fTopView ? view : nullptr;
}

bool BBitmap::Lock()
{
    // Each successful Lock needs its own Unlock; hold it around drawing as well as changes to the
    // views, since the methods above do not take it themselves.
    return fLock.Lock();
}

void BBitmap::Unlock()
{
    fLock.Unlock();
}

bool BBitmap::IsLocked() const
{
    return fLock.IsLocked();
}
