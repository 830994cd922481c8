// SPDX-License-Identifier: GPL-3.0-or-later
// Points the user's settings directory ($XDG_CONFIG_HOME) at a fresh
// temporary directory for as long as the object lives, so that a test never
// reads or writes the real settings and locations files. The previous value
// comes back, and the directory and its contents go, on destruction.
//
// Use one per test (a member of the fixture). A test program whose tests
// construct WPrefs without caring about the file can instead link
// TempSettingsEnvironment.cpp, which holds one for the whole run.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "storage/tests/TempDir.h"

class TempSettingsDir
{
public:
    TempSettingsDir()
    {
        if (const char* old = getenv("XDG_CONFIG_HOME"); old != nullptr)
            fOld = old;
        setenv("XDG_CONFIG_HOME", fDir.Path().c_str(), 1);
    }
    ~TempSettingsDir()
    {
        if (fOld)
            setenv("XDG_CONFIG_HOME", fOld->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    TempSettingsDir(const TempSettingsDir&) = delete;
    TempSettingsDir& operator=(const TempSettingsDir&) = delete;

    const std::string& Path() const { return fDir.Path(); }
    std::string File(const char* leaf) const { return fDir.File(leaf); }

private:
    TempDir fDir;
    std::optional<std::string> fOld;
};
