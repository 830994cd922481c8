// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AttributeSidecar.h"

#include "support/ByteOrder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace attribute_sidecar
{

namespace
{

// Keeps a node's attributes in a hidden companion file, converting between that file and a list of
// Attribute records. Both load and store find the file through path_for, so they meet at one place
// without shared state. load reads the file into memory and then parses it; store builds the full
// image in memory, writes it to a temporary file and renames that into place. A change is load,
// edit the list, store, and the caller must keep other writers out for that whole span.
constexpr char kMagic[4] = {'N', 'A', 'T', 'R'};
constexpr uint32 kVersion = 1;
// Attribute stores hold settings, not data: anything larger is corrupt.
constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

} // namespace

std::string path_for(const std::string& nodePath)
{
    // The slash stays with the directory part: "/a/b.txt" splits into "/a/" and "b.txt" and gives
    // "/a/.b.txt.attr".
    size_t slash = nodePath.rfind('/');
    std::string directory = slash == std::string::npos ? "" : nodePath.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? nodePath : nodePath.substr(slash + 1);
    return directory + "." + leaf + ".attr";
}

status_t load(const std::string& nodePath, std::vector<Attribute>* attributes)
{
    attributes->clear();
    int fd = open(path_for(nodePath).c_str(), O_RDONLY | O_CLOEXEC);
    // A missing store is the normal state of a node without attributes, so it gives B_OK and an
    // empty list.
    if (fd < 0)
        return errno == ENOENT ? B_OK : status_from_errno(errno);
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0 && data.size() <= kMaxFileSize)
        data.append(buffer, size_t(n));
    // Saved because close may overwrite errno.
    int readErrno = errno;
    close(fd);
    if (n < 0)
        return status_from_errno(readErrno);

    size_t offset = 4;
    uint32 version = 0;
    if (data.size() < 8 || memcmp(data.data(), kMagic, 4) != 0 ||
        !read_le32(data, &offset, &version) || version != kVersion)
        return B_OK;
    while (offset < data.size()) {
        Attribute attribute;
        uint32 nameLength, size;
        // Compared by subtraction, so a huge length in the file cannot overflow a sum. A record
        // with a 5-byte name and a 3-byte value takes 4+5+4+4+3 = 20 bytes, so the one after it
        // starts 20 further on.
        if (!read_le32(data, &offset, &nameLength) || data.size() - offset < nameLength)
            break;
        attribute.name = data.substr(offset, nameLength);
        offset += nameLength;
        if (!read_le32(data, &offset, &attribute.type) || !read_le32(data, &offset, &size) ||
            data.size() - offset < size)
            break;
        attribute.value.assign(data.begin() + long(offset), data.begin() + long(offset + size));
        offset += size;
        attributes->push_back(std::move(attribute));
    }
    return B_OK;
}

status_t store(const std::string& nodePath, const std::vector<Attribute>& attributes)
{
    std::string data(kMagic, 4);
    append_le32(&data, kVersion);
    for (const Attribute& attribute : attributes) {
        append_le32(&data, uint32(attribute.name.size()));
        data += attribute.name;
        append_le32(&data, attribute.type);
        append_le32(&data, uint32(attribute.value.size()));
        data.append(attribute.value.data(), attribute.value.size());
    }

    std::string path = path_for(nodePath);
    // In the same directory, so the rename stays within one file system. The name is fixed, so two
    // stores for one node must not run at once.
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return status_from_errno(errno);
    size_t written = 0;
    // write may take fewer bytes than asked; the loop goes on from where it stopped.
    while (written < data.size()) {
        ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            status_t status = status_from_errno(errno);
            close(fd);
            unlink(temporary.c_str());
            return status;
        }
        written += size_t(n);
    }
    // Synced before the rename: a crash leaves the old store or the new one.
    if (fsync(fd) != 0) {
        status_t status = status_from_errno(errno);
        close(fd);
        unlink(temporary.c_str());
        return status;
    }
    if (close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        status_t status = status_from_errno(errno);
        unlink(temporary.c_str());
        return status;
    }
    return B_OK;
}

} // namespace attribute_sidecar
