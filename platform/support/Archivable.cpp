// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Archivable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "app/Message.h"

// Records an object's class name in a message and later checks such a record against an expected
// name. The string Archive stores is the one validate_instantiation compares, so callers must pass
// the demangled, fully qualified spelling.
BArchivable::BArchivable(BMessage* /*from*/) {}

status_t BArchivable::Archive(BMessage* into, bool /*deep*/) const
{
    if (into == nullptr)
        return B_BAD_VALUE;
    // typeid on the dereferenced object yields the most derived class, so subclasses can rely on
    // this base version.
    const char* mangled = typeid(*this).name();
    int demangleStatus = 0;
    // __cxa_demangle allocates its result with malloc, hence the free deleter.
    std::unique_ptr<char, decltype(&free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &demangleStatus), &free);
    return into->AddString("class",
                           demangleStatus == 0 && demangled != nullptr ? demangled.get() : mangled);
}

BArchivable* BArchivable::Instantiate(BMessage* /*from*/)
{
    return nullptr;
}

bool validate_instantiation(BMessage* from, const char* className)
{
    if (from == nullptr || className == nullptr) {
        errno = B_BAD_VALUE;
        return false;
    }
    const char* name = nullptr;
    // The first index FindString rejects ends the search, so an archive without "class" counts as
    // a mismatch.
    for (int32 i = 0; from->FindString("class", i, &name) == B_OK; i++) {
        if (strcmp(name, className) == 0)
            return true;
    }
    errno = B_MISMATCHED_VALUES;
    return false;
}
