// SPDX-License-Identifier: GPL-3.0-or-later
// Pins the time zone for one test and restores the previous one after it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class TzGuard
{
public:
    explicit TzGuard(const char* zone)
    {
        const char* old = getenv("TZ");
        fHad = old != nullptr;
        if (fHad)
            fOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TzGuard()
    {
        if (fHad)
            setenv("TZ", fOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TzGuard(const TzGuard&) = delete;
    TzGuard& operator=(const TzGuard&) = delete;

private:
    bool fHad = false;
    std::string fOld;
};
