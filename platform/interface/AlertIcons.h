// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of the alert types, drawn by the kit. Private to the
// interface kit.
#pragma once

#include <memory>

#include "interface/Alert.h"
#include "interface/Bitmap.h"

namespace BPrivate
{

constexpr int32 kAlertIconSize = 32;

// A 32 × 32 B_RGBA32 picture of the type; nullptr for B_EMPTY_ALERT.
std::unique_ptr<BBitmap> make_alert_icon(alert_type type);

} // namespace BPrivate
