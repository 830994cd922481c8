// SPDX-License-Identifier: GPL-3.0-or-later
// The applet by the keyboard alone, on a private X server with xdotool: the
// first start opens the information and preferences windows; a station is
// picked by typing its name and saved with Enter; Command-W closes the
// information window and Command-Q quits. Places are found by typing a
// town's name, added, moved and removed, and saved, all by the keyboard.
#include "desktop/tests/HostingX11Support.h"

namespace
{

using namespace test;

class KeyboardWalk : public HostingX11
{
protected:
    // Real key presses (XTEST) into the window, given the input focus
    // first, as a user's keyboard would type them.
    bool Keys(Window window, const std::vector<std::string>& keys)
    {
        if (run_program({"xdotool", "windowfocus", "--sync", std::to_string(window)}) != 0)
            return false;
        std::vector<std::string> args = {"xdotool", "key", "--delay", "20"};
        args.insert(args.end(), keys.begin(), keys.end());
        return run_program(args) == 0;
    }
    bool Gone(const char* title)
    {
        return eventually([&] { return TopLevel(title) == 0; }, kWait);
    }
};

TEST_F(KeyboardWalk, FirstStartTypeAheadSaveCloseQuit)
{
    WriteSettings(false);
    ASSERT_EQ(run_program({NIMBOLO_CLI, "settings", "set", "opFirstOpen", "true"}), 0);
    Background applet(std::vector<std::string>{NIMBOLO_PROGRAM}, Errors::Shown);
    Window prefs = 0, info = 0, view = 0;
    ASSERT_TRUE(eventually([&] { return (prefs = TopLevel("Nimbolo Preferences")) != 0; }, kWait))
        << "no preferences window at the first start";
    ASSERT_TRUE(eventually([&] { return (info = TopLevel("Nimbolo Info")) != 0; }, kWait));
    ASSERT_NE(view = TopLevel(kViewName), 0u);

    // The station list has the focus: typing picks the station, Enter
    // presses the default button, Save.
    // The first report shown: the start's own window moves are over.
    ASSERT_TRUE(eventually([&] { return Reports() > 0; }, kWait)) << "no update";
    ASSERT_NE(prefs = TopLevel("Nimbolo Preferences"), 0u);
    // The last key closes the window before xdotool lets it go: its
    // answer is not looked at.
    (void)Keys(prefs, {"s", "p", "o", "k", "a", "n", "e", "Return"});
    EXPECT_TRUE(Gone("Nimbolo Preferences")) << "Enter did not save and close";

    // Command-W closes the information window.
    (void)Keys(info, {"alt+w"});
    EXPECT_TRUE(Gone("Nimbolo Info")) << "Command-W did not close the information window";

    // Command-Q in the applet's window ends the program, which writes the
    // settings: the typed station is in them.
    (void)Keys(view, {"alt+q"});
    EXPECT_TRUE(eventually([&] { return applet.Ended(); }, kWait)) << "Command-Q did not quit";
    EXPECT_EQ(Setting("opLocCode"), "KGEG") << "the typed station was not saved";
    EXPECT_EQ(Setting("opFirstOpen"), "false");
}

// The search field is one Shift-Tab before the station outline, which has
// the focus when the window opens. Down goes from the field to the towns
// found, and Enter adds the one chosen there. In the list of places,
// Command-Up moves a place, Delete removes it.
TEST_F(KeyboardWalk, PlacesFoundByTypingMovedRemovedAndSaved)
{
    WriteSettings(false);
    Background applet(std::vector<std::string>{NIMBOLO_PROGRAM}, Errors::Shown);
    Window view = 0, prefs = 0;
    ASSERT_TRUE(eventually([&] { return (view = TopLevel(kViewName)) != 0; }, kWait));
    ASSERT_TRUE(eventually([&] { return Reports() > 0; }, kWait)) << "no update";
    ASSERT_TRUE(Keys(view, {"alt+p"}));
    ASSERT_TRUE(eventually([&] { return (prefs = TopLevel("Nimbolo Preferences")) != 0; }, kWait))
        << "no preferences window";

    ASSERT_TRUE(Keys(prefs, {"shift+Tab", "l", "y", "o", "n", "Down", "Return"}));
    ASSERT_TRUE(Keys(prefs, {"z", "u", "r", "i", "c", "h", "Down", "Return"}));
    // Back from the field: Use my location, Remove, Move Up (Move Down is
    // off for the last row, which is selected), the list. Zurich goes up
    // one, the place shown (Seattle, the first) is removed: Zurich is
    // shown then.
    ASSERT_TRUE(Keys(prefs, {"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "alt+Up", "Up",
                             "Delete"}));
    (void)Keys(prefs, {"alt+s"});
    EXPECT_TRUE(Gone("Nimbolo Preferences")) << "Command-S did not save and close";
    (void)Keys(view, {"alt+q"});
    ASSERT_TRUE(eventually([&] { return applet.Ended(); }, kWait)) << "Command-Q did not quit";

    // The list as every reader of the settings gets it.
    std::string listed;
    ASSERT_EQ(run_program({NIMBOLO_CLI, "places", "list"}, &listed), 0);
    EXPECT_EQ(listed, "* 1\tZurich\tLSMD\t------\t47.3667 8.5500\tEurope/Zurich\n"
                      "  2\tLyon\tLFLY\t------\t45.7485 4.8467\tEurope/Paris\n");
    EXPECT_EQ(Setting("opLocCode"), "LSMD") << "the place shown is not the stored location";
}

} // namespace
