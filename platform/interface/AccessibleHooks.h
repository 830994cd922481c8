// SPDX-License-Identifier: GPL-3.0-or-later
// What the widget kit tells an accessibility bridge, and what a program
// tells it of its views beyond their labels and texts.
//
// The kit calls accessible_notify() where a reader would want to know:
// the focus moved, a value or a selection changed, a text or a name
// changed, a text field was edited (what went and came, where) or its
// caret moved, a window was shown, hidden or (de)activated. Without a
// listener installed (the usual case) that is one atomic load.
//
// Threads: the listener is called on the window's thread with the window
// locked, and must not block: it copies what it needs and hands it on.
// WindowGone is called from the window's destructor before anything of the
// window is released; when it returns, the listener holds no pointer to the
// window any more. set_accessible_listener may be called from any thread
// but a listener's own calls; it returns once no call into the listener it
// replaced is under way, so that listener may be destroyed then.
#pragma once

#include <atomic>
#include <cstdint>

class BView;
class BWindow;

// What a view is to a reader when its class does not say (a plain view is a
// panel).
enum class accessible_role {
    Default,
    Image,
};

namespace BPrivate
{

enum class AccessibleChange {
    Focus,        // `view` has the keyboard focus now
    State,        // a value, a check mark, enabled or not
    Selection,    // the selected tab or list row
    Text,         // the text of a string or text view
    Caret,        // the caret of an editable text moved
    Name,         // the accessible name (or the window's title)
    Description,  // the accessible description
    Shown,        // `view` was shown or hidden (a row that comes and goes)
    ViewAdded,    // `view` has just come into its parent (or the window)
    ViewRemoved,  // `view` is about to leave its parent
    RowsAdded,    // rows came into the list `view` (see accessible_notify_rows)
    RowsRemoved,  // rows went from the list `view`
    RowExpanded,  // an outline's row opened or closed its branch
    WindowShown,  // view is null
    WindowHidden, // view is null
    WindowActivated,
    WindowDeactivated,
};

class AccessibleListener
{
public:
    virtual ~AccessibleListener() = default;
    virtual void Changed(BWindow* window, BView* view, AccessibleChange change) = 0;
    // The rows [row, row + count) of a list view (RowsAdded: where they are
    // now; RowsRemoved: where they were), or one row (RowExpanded).
    virtual void RowsChanged(BWindow* window, BView* list, AccessibleChange change, int32_t row,
                             int32_t count) = 0;
    // In the editable text of `view`, at byte `at`: `removed` went and
    // `inserted` came (either may be empty). Told after the change, so the
    // text before `at` is the view's now.
    virtual void TextEdited(BWindow* window, BView* view, int32_t at, const char* removed,
                            const char* inserted) = 0;
    virtual void WindowGone(BWindow* window) = 0;
};

extern std::atomic<AccessibleListener*> gAccessibleListener;
// The calls into the listener under way, which set_accessible_listener
// waits out before the old listener may go.
extern std::atomic<int> gAccessibleCalls;

// Calls `tell` with the listener, if there is one. Counted before the
// listener is read (both in the one order of all sequentially consistent
// operations), so that a listener being removed is either not seen or
// waited for.
template <typename Tell>
void with_accessible_listener(Tell tell)
{
    if (gAccessibleListener.load(std::memory_order_relaxed) == nullptr)
        return;
    gAccessibleCalls.fetch_add(1);
    if (AccessibleListener* listener = gAccessibleListener.load())
        tell(listener);
    gAccessibleCalls.fetch_sub(1);
}

inline void accessible_notify(BWindow* window, BView* view, AccessibleChange change)
{
    with_accessible_listener(
        [&](AccessibleListener* listener) { listener->Changed(window, view, change); });
}

inline void accessible_notify_rows(BWindow* window, BView* list, AccessibleChange change,
                                   int32_t row, int32_t count)
{
    with_accessible_listener([&](AccessibleListener* listener) {
        listener->RowsChanged(window, list, change, row, count);
    });
}

inline void accessible_notify_edit(BWindow* window, BView* view, int32_t at, const char* removed,
                                   const char* inserted)
{
    with_accessible_listener([&](AccessibleListener* listener) {
        listener->TextEdited(window, view, at, removed, inserted);
    });
}

void set_accessible_listener(AccessibleListener* listener);

} // namespace BPrivate
