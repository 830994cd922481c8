// SPDX-License-Identifier: GPL-3.0-or-later
// The applet by the keyboard alone, on a private X server with xdotool: the
// first start opens the information and preferences windows; a station is
// picked by typing its name and saved with Enter; Command-W closes the
// information window and Command-Q quits.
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

} // namespace
