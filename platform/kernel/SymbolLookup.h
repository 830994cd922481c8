// SPDX-License-Identifier: GPL-3.0-or-later
// Looking up the functions of a library opened at run time (dlopen), for
// the libraries a program maps only when it first needs them.
#pragma once

#include <dlfcn.h>

// True, with *function set, when `library` exports `name`.
template <typename Function>
bool find_symbol(void* library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

// Opens the library `name` and has `find(library, &table)` fill a table of
// its functions (with find_symbol), true when it found them all. Returns
// the table, or nullptr when the library is missing or lacks one of them
// (it is then closed again). An opened library stays for the life of the
// process. Meant to be called once, from a function's static:
//   static const Table* loaded = open_library<Table>("libx.so.1", find);
template <typename Table, typename Find>
const Table* open_library(const char* name, Find find)
{
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    static Table table;
    if (!find(library, &table)) {
        dlclose(library);
        return nullptr;
    }
    return &table;
}
