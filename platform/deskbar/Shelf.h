// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop shelf: a view dragged out of its window by its BDragger
// lives on as a replicant on the desktop.
//
// install_desktop_shelf makes the dragger hand finished drags to the shelf.
// A drag that ends outside the program's own windows is sent, as a
// flattened archive, to a new shelf host: the program file named by the
// archive's "add_on" signature, started with kShelfHostArgument. The host
// looks up the static Instantiate of the archive's "class" in its own
// program image, which gives the view (or nothing: the host then ends
// without a window), and shows it in a borderless window whose top-left
// corner is where the view's top-left was when the drag ended. The view
// asks to be deleted by posting kMsgDeleteReplicant to its window with
// itself as the handler; the host then deletes it and ends.
//
// Threads: the drop is sent from a thread of its own, so the dragger's
// window never waits for the host to start. send_to_desktop_shelf may be
// called from any thread and waits (at most 10 s) for the host's answer.
#pragma once

#include "app/Message.h"
#include "interface/Rect.h"
#include "support/SupportDefs.h"

constexpr char kShelfHostArgument[] = "--shelf-host";
// Posted by a replicant to its window: "delete me".
constexpr uint32 kMsgDeleteReplicant = four_cc("JAHA");

void install_desktop_shelf();

// Sends an archive with "_drop_point_" (screen) and "_drop_offset_" (in the
// view) to a new shelf host. B_OK once the replicant is shown; B_BAD_VALUE
// for an archive without "add_on" or one the host cannot re-create as a
// view; B_ENTRY_NOT_FOUND when no program file has that signature;
// B_TIMED_OUT; B_ERROR when the host ended without saying why.
[[nodiscard]] status_t send_to_desktop_shelf(const BMessage& archive);

// Fits a dropped view to `screen` before it is re-created: its archived
// "_frame" is cut to the screen's size (at the origin), and *window, the
// shelf window's frame, lies where the view's top-left corner was (the
// drop point less the grip offset), moved wholly onto the screen.
// B_BAD_VALUE when the frame, "_drop_point_" or "_drop_offset_" is missing,
// not finite or inverted. The archive comes from another process: a
// 40000 x 40000 view would otherwise ask for gigabytes of pixels.
[[nodiscard]] status_t fit_archived_view(BMessage* archive, BRect screen, BRect* window);

// For the program's main: when the arguments ask for the shelf host role,
// runs it to its end, stores its exit status and returns true; otherwise
// returns false at once.
bool run_shelf_host_if_asked(int argc, char** argv, int* exitStatus);
