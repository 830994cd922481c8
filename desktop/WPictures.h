// SPDX-License-Identifier: GPL-3.0-or-later
// The condition pictures from the program file's resources, and the
// program's icon made from its sun.
#pragma once

#include <memory>
#include <vector>

#include "support/SupportDefs.h"

class BBitmap;

// The resource ids of the sun: the large (48 x 48) and the small picture.
constexpr int32 kSunPictureId = 4;
constexpr int32 kSmallSunPictureId = 5;

// The condition picture of resource `id` ('BBMP') from the program file;
// nullptr when it cannot be read.
std::unique_ptr<BBitmap> load_condition_picture(int32 id);

// The program's icon: the sun at 16, 32 and 48 pixels in the layout of
// display::Backend::SetApplicationIcon (the small picture at 16, the large
// one at 48 and scaled by area to 32). Empty when the pictures cannot be
// read.
std::vector<uint32> app_icon_data();

// Reads what a view's first frame needs from files: the program's
// pictures (kept for the process, see BResources) and the face of the
// plain font. main calls it while the display connects, so that the two
// overlap; later readers find both ready. Any thread.
void read_view_files_ahead();

// Gives every window of the process the program's icon; once per process
// (later calls do nothing). Any thread.
void install_app_icon();
