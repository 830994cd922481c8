// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Errors.h"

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
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case EINVAL:
        return B_BAD_VALUE;
    case ETIMEDOUT:
        return B_TIMED_OUT;
    case EINTR:
        return B_INTERRUPTED;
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
        return B_POSIX_ERROR_BASE + err;
    }
}

namespace
{

const char* english_status_text(int32_t status)
{
    switch (status) {
    case B_OK:
        return "No error";
    case B_ERROR:
        return "General system error";
    case B_NO_MEMORY:
        return "Cannot allocate memory";
    case B_IO_ERROR:
        return "Input/output error";
    case B_PERMISSION_DENIED:
        return "Permission denied";
    case B_BAD_INDEX:
        return "Index not in range for the data set";
    case B_BAD_TYPE:
        return "Bad argument type passed to function";
    case B_BAD_VALUE:
        return "Invalid argument";
    case B_MISMATCHED_VALUES:
        return "Mismatched values passed to function";
    case B_NAME_NOT_FOUND:
        return "Name not found";
    case B_NAME_IN_USE:
        return "Name in use";
    case B_TIMED_OUT:
        return "Connection timed out";
    case B_INTERRUPTED:
        return "Interrupted system call";
    case B_WOULD_BLOCK:
        return "Resource temporarily unavailable";
    case B_CANCELED:
        return "Operation canceled";
    case B_NO_INIT:
        return "Initialization failed";
    case B_BUSY:
        return "Device or resource busy";
    case B_NOT_ALLOWED:
        return "Operation not permitted";
    case B_BAD_DATA:
        return "Bad data";
    case B_UNSUPPORTED:
        return "Operation not supported";
    case B_ENTRY_NOT_FOUND:
        return "No such file or directory";
    case B_FILE_EXISTS:
        return "File exists";
    case B_NAME_TOO_LONG:
        return "File name too long";
    case B_NOT_A_DIRECTORY:
        return "Not a directory";
    case B_DIRECTORY_NOT_EMPTY:
        return "Directory not empty";
    case B_DEVICE_FULL:
        return "No space left on device";
    case B_READ_ONLY_DEVICE:
        return "Read-only file system";
    case B_IS_A_DIRECTORY:
        return "Is a directory";
    default:
        break;
    }
    // errno values without a code of their own keep their number.
    if (status > B_POSIX_ERROR_BASE && status < B_POSIX_ERROR_BASE + 4096) {
        if (const char* text = strerrordesc_np(status - B_POSIX_ERROR_BASE); text != nullptr)
            return text;
    }
    return kUnknownStatusText;
}

} // namespace

const char* strerror_status(int32_t status)
{
    // The texts that are glibc's own errno words ("Permission denied") in
    // the user's language, from glibc's catalogue as strerror() would give
    // them ("Keine Berechtigung"); the others, and every text under C, stay
    // as they are.
    return dgettext("libc", english_status_text(status));
}
