// SPDX-License-Identifier: GPL-3.0-or-later
// Status codes: 0 is success, every failure is negative. The values that
// stored data or callers depend on are fixed here once.
#pragma once

#include <cstdint>

enum : int32_t {
    B_OK = 0,
    B_NO_ERROR = 0,
    B_ERROR = -1,

    B_GENERAL_ERROR_BASE = INT32_MIN, // 0x80000000
    B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0,
    B_IO_ERROR = B_GENERAL_ERROR_BASE + 1,
    B_PERMISSION_DENIED = B_GENERAL_ERROR_BASE + 2,
    B_BAD_INDEX = B_GENERAL_ERROR_BASE + 3,
    B_BAD_TYPE = B_GENERAL_ERROR_BASE + 4,
    B_BAD_VALUE = B_GENERAL_ERROR_BASE + 5,
    B_MISMATCHED_VALUES = B_GENERAL_ERROR_BASE + 6,
    B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE + 7,
    B_NAME_IN_USE = B_GENERAL_ERROR_BASE + 8,
    B_TIMED_OUT = B_GENERAL_ERROR_BASE + 9,
    B_INTERRUPTED = B_GENERAL_ERROR_BASE + 10,
    B_WOULD_BLOCK = B_GENERAL_ERROR_BASE + 11,
    B_CANCELED = B_GENERAL_ERROR_BASE + 12,
    B_NO_INIT = B_GENERAL_ERROR_BASE + 13,
    B_BUSY = B_GENERAL_ERROR_BASE + 14,
    B_NOT_ALLOWED = B_GENERAL_ERROR_BASE + 15,
    B_BAD_DATA = B_GENERAL_ERROR_BASE + 16,
    B_DONT_DO_THAT = B_GENERAL_ERROR_BASE + 17,
    B_UNSUPPORTED = B_GENERAL_ERROR_BASE + 18,

    B_OS_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x1000,
    B_BAD_SEM_ID = B_OS_ERROR_BASE + 0,
    B_NO_MORE_SEMS = B_OS_ERROR_BASE + 1,
    B_BAD_THREAD_ID = B_OS_ERROR_BASE + 0x100,
    B_NO_MORE_THREADS = B_OS_ERROR_BASE + 0x101,
    B_BAD_THREAD_STATE = B_OS_ERROR_BASE + 0x102,
    B_BAD_PORT_ID = B_OS_ERROR_BASE + 0x300,

    B_APP_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x2000,
    B_BAD_REPLY = B_APP_ERROR_BASE + 0,
    B_DUPLICATE_REPLY = B_APP_ERROR_BASE + 1,
    B_MESSAGE_TO_SELF = B_APP_ERROR_BASE + 2,
    B_BAD_HANDLER = B_APP_ERROR_BASE + 3,
    B_ALREADY_RUNNING = B_APP_ERROR_BASE + 4,
    B_LAUNCH_FAILED = B_APP_ERROR_BASE + 5,

    B_STORAGE_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x6000,
    B_FILE_ERROR = B_STORAGE_ERROR_BASE + 0,
    B_FILE_EXISTS = B_STORAGE_ERROR_BASE + 2,
    B_ENTRY_NOT_FOUND = B_STORAGE_ERROR_BASE + 3, // 0x80006003
    B_NAME_TOO_LONG = B_STORAGE_ERROR_BASE + 4,
    B_NOT_A_DIRECTORY = B_STORAGE_ERROR_BASE + 5,
    B_DIRECTORY_NOT_EMPTY = B_STORAGE_ERROR_BASE + 6,
    B_DEVICE_FULL = B_STORAGE_ERROR_BASE + 7,
    B_READ_ONLY_DEVICE = B_STORAGE_ERROR_BASE + 8,
    B_IS_A_DIRECTORY = B_STORAGE_ERROR_BASE + 9,

    // errno values the table below does not name keep their number here.
    B_POSIX_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x7000,
};

// Maps an errno value to the status code that means the same; unknown
// values become B_POSIX_ERROR_BASE + errno, so nothing is reported as success.
int32_t status_from_errno(int err);

// The text of a status code ("No such file or directory", "Permission
// denied"), for messages to the user; never nullptr, safe from any thread.
// A code without a text of its own gets "Unknown error". Every text
// comes in the language of the user's LC_MESSAGES: the errno words from
// glibc's own catalogue ("Keine Berechtigung" under de_DE), the applet's
// own ("Bad data") from the applet's; English under C.
const char* strerror_status(int32_t status);
// Whether strerror_status has words of its own for the status, rather
// than "Unknown error".
bool status_text_known(int32_t status);
