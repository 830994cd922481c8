// Looking up a function of a library opened at run time (dlopen), for the
// libraries a program maps only when it first needs them.
#pragma once

#include <dlfcn.h>

// True, with *function set, when `library` exports `name`.
template <typename Function>
bool find_symbol(void* library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}
