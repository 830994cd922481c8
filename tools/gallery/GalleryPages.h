// SPDX-License-Identifier: GPL-3.0-or-later
// The gallery's further pages: each widgets_*.cpp file registers a window
// under a name, which `nimbolo-gallery --page NAME` opens instead of the
// drawing page.
//
//   static GalleryPage page("controls", [] { return new ControlsWindow; });
#pragma once

#include <string>

class BWindow;

struct GalleryPage {
    using Factory = BWindow* (*)();

    GalleryPage(const char* name, Factory make);

    // The window of a registered page (the caller shows it), or nullptr.
    static BWindow* Make(const char* name);
    // The registered names, for the usage text.
    static std::string Names();
};
