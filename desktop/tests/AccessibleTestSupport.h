// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the applet on the desktop's accessibility stack share:
// the stack switched on, the applet with its report, a window of it opened
// for the reader (atspi_client.py) and the bridge started; and the reader's
// lines.
#pragma once

#include "desktop/tests/AppletTestSupport.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "accessibility/AccessibleBridge.h"
#include "accessibility/tests/AtSpiSupport.h"
#include "storage/tests/TempDir.h"

namespace applet
{

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool has_line(const std::string& output, const std::string& wanted)
{
    for (const std::string& line : lines_of(output)) {
        if (line.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

class AccessibleAppletTest : public AppletTest
{
protected:
    void TearDown() override
    {
        accessibility::stop_accessibility();
        AppletTest::TearDown();
    }

    // The applet (with `prefs`, or the tests' own) and the report of
    // Seattle shown.
    void OpenReportedApplet(WPrefs* prefs = nullptr)
    {
        OpenApplet(prefs);
        ASSERT_TRUE(WaitForReport(9)) << "no report shown";
    }

    // The accessibility stack (switched on), the applet with its report
    // (and `prefs`), the window that `what` opens, and the bridge: that
    // window, or null (with the failure told).
    template <typename Window>
    Window* OpenForReader(uint32 what, WPrefs* prefs = nullptr)
    {
        fStack = std::make_unique<test::AccessibilityStack>(fDir.Path(), true);
        if (!fStack->ok()) {
            ADD_FAILURE() << fStack->failure();
            return nullptr;
        }
        OpenReportedApplet(prefs);
        if (HasFatalFailure())
            return nullptr;
        Send(what);
        Window* window = nullptr;
        if (!eventually([&] { return (window = open_window<Window>()) != nullptr; })) {
            ADD_FAILURE() << "the window did not open";
            return nullptr;
        }
        EXPECT_EQ(accessibility::start_accessibility("Nimbolo"), B_OK);
        return window;
    }

    TempDir fDir;
    std::unique_ptr<test::AccessibilityStack> fStack; // outlives the bridge
};

} // namespace applet
