// SPDX-License-Identifier: GPL-3.0-or-later
// Sets an environment variable (or unsets it, for a null value) for one
// scope, and puts back what it was. For tests, on their main thread.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value)
        : fName(name)
    {
        if (const char* old = getenv(name))
            fOld = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (fOld)
            setenv(fName, fOld->c_str(), 1);
        else
            unsetenv(fName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* fName;
    std::optional<std::string> fOld;
};
