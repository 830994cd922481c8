// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Gives a regular file's data as a positioned stream on top of the descriptor, path and status
// that BNode holds. SetTo translates the open mode into open(2) flags, opens through BNode::_Open
// and admits the result after checking its type. The data calls then test fStatus, make one system
// call and turn a failure into a status code, so a negative count or offset from the system never
// reaches the caller as it is. The mode is remembered beside the descriptor to answer IsReadable
// and IsWritable.
int open_flags(uint32 mode)
{
    int flags;
    switch (mode & B_ACCESS_MODE_MASK) {
    case B_WRITE_ONLY:
        flags = O_WRONLY;
        break;
    case B_READ_WRITE:
        flags = O_RDWR;
        break;
    default:
        flags = O_RDONLY;
        break;
    }
    if (mode & B_CREATE_FILE)
        flags |= O_CREAT;
    if (mode & B_ERASE_FILE)
        flags |= O_TRUNC;
    if (mode & B_FAIL_IF_EXISTS)
        flags |= O_EXCL;
    if (mode & B_OPEN_AT_END)
        flags |= O_APPEND;
    return flags;
}

// B_OK for a regular file; what a BFile says of anything else.
status_t type_status(mode_t mode)
{
    if (S_ISREG(mode))
        return B_OK;
    return S_ISDIR(mode) ? B_IS_A_DIRECTORY : B_BAD_TYPE;
}

ssize_t result_of(ssize_t n)
{
    // errno is read here, so nothing that could change it may come between the system call and
    // this function. Counts pass through as they are, including short ones and the 0 that read
    // gives at the end of the file.
    return n < 0 ? status_from_errno(errno) : n;
}

} // namespace

BFile::BFile(const char* path, uint32 openMode)
{
    SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
{
    SetTo(ref != nullptr ? ref->path.c_str() : nullptr, openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
    // Only regular files are opened. Anything else at the path is refused
    // before open(2) touches it where possible (opening a device can have
    // effects of its own); the node opens without blocking (a FIFO would
    // wait for a peer inside open(2)), and the check after the open closes
    // the gap between the two. A regular file then blocks as usual.
    struct stat info;
    // A failed stat is not an error here: the file may be about to be created, and otherwise open
    // reports the reason.
    if (path != nullptr && stat(path, &info) == 0) {
        if (status_t type = type_status(info.st_mode); type != B_OK) {
            Unset();
            return fStatus = type;
        }
    }
    status_t status = _Open(path, open_flags(openMode), 0644);
    // Must follow _Open, which calls the virtual Unset and so clears fMode.
    fMode = openMode;
    if (status != B_OK)
        return status;
    // Looks at the descriptor, not the path, so the answer is about the node that was really
    // opened.
    status_t type = fstat(fFd, &info) == 0 ? type_status(info.st_mode) : status_from_errno(errno);
    if (type == B_OK && fcntl(fFd, F_SETFL, fcntl(fFd, F_GETFL) & ~O_NONBLOCK) != 0)
        type = status_from_errno(errno);
    if (type != B_OK) {
        // Unset closes the descriptor but also sets B_NO_INIT, so the real reason is stored after
        // it.
        Unset();
        return fStatus = type;
    }
    return B_OK;
}

void BFile::Unset()
{
    BNode::Unset();
    fMode = 0;
}

bool BFile::IsReadable() const
{
    return fStatus == B_OK && (fMode & B_ACCESS_MODE_MASK) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
    uint32 access = fMode & B_ACCESS_MODE_MASK;
    return fStatus == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    return result_of(read(fFd, buffer, size));
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    return result_of(write(fFd, buffer, size));
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (position < 0)
        return B_BAD_VALUE;
    // pread takes its own offset and leaves the one used by Read, Write and Seek where it was.
    return result_of(pread(fFd, buffer, size, position));
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (position < 0)
        return B_BAD_VALUE;
    return result_of(pwrite(fFd, buffer, size, position));
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (fStatus != B_OK)
        return fStatus;
    int whence = seekMode == SEEK_CUR ? SEEK_CUR : seekMode == SEEK_END ? SEEK_END : SEEK_SET;
    // SEEK_SET, SEEK_CUR and SEEK_END pass; a larger value is refused before the file offset
    // moves.
    if (seekMode > SEEK_END)
        return B_BAD_VALUE;
    off_t result = lseek(fFd, position, whence);
    return result < 0 ? status_from_errno(errno) : result;
}

off_t BFile::Position() const
{
    if (fStatus != B_OK)
        return fStatus;
    // Moving by 0 from the current offset changes nothing and returns that offset.
    off_t result = lseek(fFd, 0, SEEK_CUR);
    return result < 0 ? status_from_errno(errno) : result;
}

status_t BFile::SetSize(off_t size)
{
    if (fStatus != B_OK)
        return fStatus;
    if (size < 0)
        return B_BAD_VALUE;
    // Growing the file fills the new part with zeros; the file offset does not move in either
    // direction.
    return ftruncate(fFd, size) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetStat(struct stat* info) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (info == nullptr)
        return B_BAD_VALUE;
    return fstat(fFd, info) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (size == nullptr)
        return B_BAD_VALUE;
    struct stat info;
    if (fstat(fFd, &info) != 0)
        return status_from_errno(errno);
    *size = info.st_size;
    return B_OK;
}
