// SPDX-License-Identifier: GPL-3.0-or-later
// Objects that can be stored in a message (an archive) and re-created
// from it.
//
// Archive() records the object's class name in the string field "class";
// subclasses add their own fields after calling the base. Each archivable
// class offers a static Instantiate(BMessage*) that checks the archive with
// validate_instantiation and builds a new object from it, or gives nullptr.
#pragma once

#include "support/SupportDefs.h"

class BMessage;

class BArchivable
{
public:
    BArchivable() = default;
    explicit BArchivable(BMessage* from);
    virtual ~BArchivable() = default;

    // Adds "class" = the demangled name of the object's dynamic type.
    // B_BAD_VALUE for a null archive.
    virtual status_t Archive(BMessage* into, bool deep = true) const;
    // The base class cannot be re-created: always nullptr.
    static BArchivable* Instantiate(BMessage* from);
};

using instantiation_func = BArchivable* (*)(BMessage*);

// True when one of the archive's "class" strings is className. Otherwise
// false, with errno set to B_MISMATCHED_VALUES (B_BAD_VALUE for a null
// argument).
bool validate_instantiation(BMessage* from, const char* className);
