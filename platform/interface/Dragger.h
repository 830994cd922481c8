// SPDX-License-Identifier: GPL-3.0-or-later
// The small handle by which a view is dragged out of its window to become
// a replicant elsewhere. It sits in a corner of its target view (usually
// as the target's child) and draws a grip in the kit's look.
//
// A drag: press on the handle and move the pointer more than a few pixels.
// The target is then archived (BView::Archive, deep) into a message whose
// code is B_ARCHIVED_OBJECT; when the button is released, the drop handler
// receives that archive with the point "_drop_point_" (screen coordinates,
// where the drag ended) and "_drop_offset_" (where the drag started, in
// the target's coordinates) added. A drag whose archive fails is dropped
// without a word. Without a handler a drag ends in nothing.
//
// The drop handler is process-wide: the host that turns archives into
// replicants (a desktop shelf) installs it. It runs on the thread of the
// dragger's window, gets every drag that ends (it decides from the drop
// point whether the drop means anything), must not block, and copies what
// it keeps of the message.
//
// Threads: as every view, a dragger belongs to its window's thread;
// SetDropHandler may be called from any thread.
#pragma once

#include <memory>

#include "interface/View.h"

class BDragger : public BView
{
public:
    using drop_handler = void (*)(const BMessage& archive);

    // A null target means the parent view, once attached.
    BDragger(BRect frame, BView* target, uint32 resizingMode = B_FOLLOW_NONE,
             uint32 flags = B_WILL_DRAW);
    ~BDragger() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;

    BView* Target() const { return fTarget; }

    // Installs the handler of finished drags (nullptr: none) and returns
    // the previous one.
    static drop_handler SetDropHandler(drop_handler handler);

private:
    // Archives the target when the pointer has moved far enough.
    void _StartDrag();
    bool _FarFromPress(BPoint where) const;

    BView* fTarget;
    bool fTracking = false; // the button went down on the handle
    bool fDragging = false; // the archive is made; a release drops it
    BPoint fPressScreen;
    BPoint fPressInTarget;
    std::unique_ptr<BMessage> fArchive;
};
