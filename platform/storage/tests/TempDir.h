// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh directory under /tmp for one test, removed with its contents.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// Creates the directory on construction and removes it in the destructor, ignoring errors; copying
// is deleted because two owners would remove the same directory. File only joins a path and
// creates nothing.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/nimbolo-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        fPath = made != nullptr ? made : "";
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return fPath; }
    std::string File(const char* leaf) const { return fPath + "/" + leaf; }

private:
    std::string fPath;
};
