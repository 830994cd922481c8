// SPDX-License-Identifier: GPL-3.0-or-later
// Storage for a process-wide object that must exist before any caller and
// after the last one, whatever the order in which static objects of other
// files are built and torn down.
//
// The storage is constant-initialised (so a reference to it is valid from
// the very start), the object is built into it by an initialiser that runs
// before every static object of default priority, and it is never
// destroyed: threads still running while the process exits can keep using
// it. Internal to the library.
#pragma once

#include <new>
#include <utility>

template <typename T>
union ProcessWide {
    unsigned char bytes[sizeof(T)];
    T object;

    constexpr ProcessWide()
        : bytes{}
    {
    }
    ~ProcessWide() {}

    template <typename... Args>
    void Construct(Args&&... args)
    {
        ::new (static_cast<void*>(&object)) T(std::forward<Args>(args)...);
    }
};

// The priority that makes these initialisers run before the static objects
// of default priority in every other file.
#define NIMBOLO_EARLY_INIT [[gnu::init_priority(101)]]
