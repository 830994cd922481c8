// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Errors.h"

#include "locale/Translate.h"

#include <libintl.h>

#include <cerrno>
#include <cstring>

int32_t status_from_errno(int err)
{
    switch (err) {
    case 0:
        return B_ERROR; // a failure whose cause went missing is still a failure
    case ENOMEM:
        return B_NO_MEMORY;
    case EIO:
        return B_IO_ERROR;
    // Two errno values share this code, so the original number cannot be recovered from it.
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case EINVAL:
        return B_BAD_VALUE;
    case ETIMEDOUT:
        return B_TIMED_OUT;
    case EINTR:
        return B_INTERRUPTED;
    // On Linux EWOULDBLOCK has the same value as EAGAIN and lands here too; a separate case for it
    // would be a duplicate label.
    case EAGAIN:
        return B_WOULD_BLOCK;
    case EBUSY:
        return B_BUSY;
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case EEXIST:
        return B_FILE_EXISTS;
    case ENAMETOOLONG:
        return B_NAME_TOO_LONG;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    case ENOTEMPTY:
        return B_DIRECTORY_NOT_EMPTY;
    case ENOSPC:
        return B_DEVICE_FULL;
    case EROFS:
        return B_READ_ONLY_DEVICE;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case ENOTSUP:
        return B_UNSUPPORTED;
    default:
        // EPIPE, 32 on Linux, becomes 0x80007000 + 32 = 0x80007020, which is still negative as an
        // int32.
        return B_POSIX_ERROR_BASE + err;
    }
}

namespace
{

// TRANSLATORS: the cause of a failure shown in an alert or a status line
// when nothing more is known about it.
constexpr char kUnknownStatusText[] = N_("Unknown error");

// A status's English text and whose catalogue translates it: glibc's
// "libc" domain for the errno words glibc itself has ("Permission
// denied"), ours for the applet's own ("Bad data").
struct StatusText {
    const char* english;
    bool ours;
};

StatusText english_status_text(int32_t status)
{
    switch (status) {
    case B_OK:
        // TRANSLATORS: the cause in an alert or a status line, when there was none.
        return {N_("No error"), true};
    case B_ERROR:
        // TRANSLATORS: the cause of a failure shown in an alert or a status line.
        return {N_("General system error"), true};
    case B_NO_MEMORY:
        return {"Cannot allocate memory", false};
    case B_IO_ERROR:
        return {"Input/output error", false};
    case B_PERMISSION_DENIED:
        return {"Permission denied", false};
    case B_BAD_INDEX:
        // TRANSLATORS: the cause of a failure: no item has the number asked for.
        return {N_("Index not in range for the data set"), true};
    case B_BAD_TYPE:
        // TRANSLATORS: the cause of a failure: a value of the wrong kind was given.
        return {N_("Bad argument type passed to function"), true};
    case B_BAD_VALUE:
        return {"Invalid argument", false};
    case B_MISMATCHED_VALUES:
        // TRANSLATORS: the cause of a failure: values given together do not fit each other.
        return {N_("Mismatched values passed to function"), true};
    case B_NAME_NOT_FOUND:
        // TRANSLATORS: the cause of a failure: nothing has the name asked for.
        return {N_("Name not found"), true};
    case B_NAME_IN_USE:
        // TRANSLATORS: the cause of a failure: the name is already taken.
        return {N_("Name in use"), true};
    case B_TIMED_OUT:
        return {"Connection timed out", false};
    case B_INTERRUPTED:
        return {"Interrupted system call", false};
    case B_WOULD_BLOCK:
        return {"Resource temporarily unavailable", false};
    case B_CANCELED:
        return {"Operation canceled", false};
    case B_NO_INIT:
        // TRANSLATORS: the cause of a failure: something could not be set up.
        return {N_("Initialization failed"), true};
    case B_BUSY:
        return {"Device or resource busy", false};
    case B_NOT_ALLOWED:
        return {"Operation not permitted", false};
    case B_BAD_DATA:
        // TRANSLATORS: the cause of a failure: unreadable data (a damaged file or reply).
        return {N_("Bad data"), true};
    case B_UNSUPPORTED:
        return {"Operation not supported", false};
    case B_ENTRY_NOT_FOUND:
        return {"No such file or directory", false};
    case B_FILE_EXISTS:
        return {"File exists", false};
    case B_NAME_TOO_LONG:
        return {"File name too long", false};
    case B_NOT_A_DIRECTORY:
        return {"Not a directory", false};
    case B_DIRECTORY_NOT_EMPTY:
        return {"Directory not empty", false};
    case B_DEVICE_FULL:
        return {"No space left on device", false};
    case B_READ_ONLY_DEVICE:
        return {"Read-only file system", false};
    case B_IS_A_DIRECTORY:
        return {"Is a directory", false};
    default:
        break;
    }
    // errno values without a code of their own keep their number.
    if (status > B_POSIX_ERROR_BASE && status < B_POSIX_ERROR_BASE + 4096) {
        if (const char* text = strerrordesc_np(status - B_POSIX_ERROR_BASE); text != nullptr)
            return {text, false};
    }
    return {kUnknownStatusText, true};
}

} // namespace

const char* strerror_status(int32_t status)
{
    // glibc's own errno words ("Permission denied") in the user's language
    // from glibc's catalogue, as strerror() would give them ("Keine
    // Berechtigung"); the applet's own texts from its catalogue; English
    // under C.
    StatusText text = english_status_text(status);
    return text.ours ? _(text.english) : dgettext("libc", text.english);
}

bool status_text_known(int32_t status)
{
    return english_status_text(status).english != kUnknownStatusText;
}
