// SPDX-License-Identifier: GPL-3.0-or-later
// Finds and starts programs by their application signature.
//
// A program file carries its signature as a resource (type 'MIMS', name
// "NIMBOLO:APP_SIG", the text with its terminating zero). The roster knows the
// running program file; other programs are found when they are registered
// with AddAppPath (the add-on host and tests use it). Matching ignores case,
// as MIME types do. Callable from any thread.
#pragma once

#include "storage/StorageDefs.h"
#include "support/SupportDefs.h"

class BMessage;

using team_id = int32;

constexpr type_code B_MIME_STRING_TYPE = 0x4D494D53; // 'MIMS'
constexpr char kAppSignatureResource[] = "NIMBOLO:APP_SIG";

class BRoster
{
public:
    // The program file of the signature: B_OK, or B_ENTRY_NOT_FOUND.
    status_t FindApp(const char* signature, entry_ref* app) const;

    // Starts the program file as a new process with no arguments (the
    // message, when given, is not delivered: the new process starts fresh).
    status_t Launch(const char* signature, BMessage* initialMessage = nullptr,
                    team_id* team = nullptr) const;
    status_t Launch(const char* signature, int argc, const char* const* args,
                    team_id* team = nullptr) const;
    status_t Launch(const entry_ref* ref, int argc, const char* const* args,
                    team_id* team = nullptr) const;

    // Makes a program file known under a signature for FindApp.
    status_t AddAppPath(const char* signature, const char* path);
    // The signature resource of a program file, into `signature` (of
    // `size` bytes); B_ENTRY_NOT_FOUND when the file has none.
    static status_t GetAppSignature(const char* path, char* signature, size_t size);
};

extern BRoster* be_roster;
