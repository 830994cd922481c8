// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Node.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "storage/AttributeSidecar.h"

namespace
{

// Reads, writes, removes and lists typed attributes on an open node, using either extended
// attributes or the attribute file beside it. _Open sets the descriptor and path that both ways
// depend on. Each operation tries extended attributes first unless _UseFallback says otherwise;
// when the file system does not support them, the node remembers that and the same call carries on
// with attribute_sidecar. Changes to that file are made under a NodeLock. The backend choice is
// shared by the whole process, while the fallback flag and the list of names belong to one node.
std::atomic<AttributeBackend> gBackend{AttributeBackend::Automatic};

constexpr char kNamespace[] = "user.";
constexpr size_t kTypeSize = 4;

std::string xattr_name(const char* name)
{
    return std::string(kNamespace) + name;
}

void put_type(char* out, type_code type)
{
    // Stored in character order ('LONG' reads "LONG"), whatever the host.
    out[0] = char(type >> 24);
    out[1] = char(type >> 16);
    out[2] = char(type >> 8);
    out[3] = char(type);
}

type_code get_type(const char* in)
{
    // The casts to uchar stop a byte of 0x80 or more from being sign-extended and setting the bits
    // above it. 'LONG' is stored as 4C 4F 4E 47 and reads back as 0x4C4F4E47.
    return type_code(uchar(in[0])) << 24 | type_code(uchar(in[1])) << 16 |
           type_code(uchar(in[2])) << 8 | type_code(uchar(in[3]));
}

bool unsupported(int err)
{
    // Both names are tested because POSIX lets them have different values.
    return err == ENOTSUP || err == EOPNOTSUPP;
}

// Holds an exclusive lock on the node for a read-modify-write of its sidecar.
class NodeLock
{
public:
    // The lock is on the node and not on its attribute file, because each store replaces that file
    // by a rename and a lock on the old one would not stop a process that opens the new one. flock
    // is advisory: it holds back those who also take it. The descriptor must stay open as long as
    // this object lives.
    explicit NodeLock(int fd)
        : fFd(fd)
    {
        while (flock(fFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~NodeLock() { flock(fFd, LOCK_UN); }
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;

private:
    int fFd;
};

} // namespace

void set_attribute_backend(AttributeBackend backend)
{
    gBackend = backend;
}

BNode::BNode(const char* path)
{
    SetTo(path);
}

BNode::BNode(const entry_ref* ref)
{
    SetTo(ref != nullptr ? ref->path.c_str() : nullptr);
}

BNode::~BNode()
{
    BNode::Unset();
}

status_t BNode::SetTo(const char* path)
{
    return _Open(path, O_RDONLY, 0);
}

void BNode::Unset()
{
    // The check makes repeated calls harmless; _Open and the destructor both rely on that.
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
    fPath.clear();
    fStatus = B_NO_INIT;
    // Forgotten with the node, since the next path may be on a file system that does support
    // extended attributes.
    fFallback = false;
    fAttrNames.clear();
    fNextAttr = 0;
    fAttrsListed = false;
}

status_t BNode::_Open(const char* path, int flags, mode_t mode)
{
    // Comes first, so a failed open leaves no descriptor or path of the earlier node. The call is
    // virtual, so a derived class clears its own state here too.
    Unset();
    if (path == nullptr || path[0] == '\0')
        return fStatus = B_BAD_VALUE;
    // Never waits in open(2): a node may be a FIFO without a peer. Only
    // attributes are read through a node's own descriptor.
    int fd = open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0)
        return fStatus = status_from_errno(errno);
    fFd = fd;
    fPath = path;
    return fStatus = B_OK;
}

status_t BNode::Sync()
{
    if (fStatus != B_OK)
        return fStatus;
    // The store beside the node is synced whenever it is written.
    return fsync(fFd) == 0 ? B_OK : status_from_errno(errno);
}

bool BNode::_UseFallback() const
{
    // The process-wide setting is read on each call, so a change also affects nodes that are
    // already open.
    return fFallback || gBackend.load() == AttributeBackend::Fallback;
}

void BNode::_NoteUnsupported()
{
    fFallback = true;
}

status_t BNode::_ReadValue(const char* name, type_code* type, std::vector<char>* value)
{
    if (fStatus != B_OK)
        return fStatus;
    if (name == nullptr || name[0] == '\0')
        return B_BAD_VALUE;

    if (!_UseFallback()) {
        std::string key = xattr_name(name);
        for (;;) {
            // A size of 0 asks for the length without copying anything.
            ssize_t size = fgetxattr(fFd, key.c_str(), nullptr, 0);
            if (size < 0 && unsupported(errno)) {
                _NoteUnsupported();
                break;
            }
            if (size < 0)
                return errno == ENODATA ? B_ENTRY_NOT_FOUND : status_from_errno(errno);
            // One byte more than needed, so the buffer is never empty: a size of 0 would make the
            // next call another length query. For a 10-byte value the stored size is 14, the
            // buffer 15, and the value is what follows the first 4 bytes.
            std::vector<char> raw(size_t(size) + 1);
            ssize_t got = fgetxattr(fFd, key.c_str(), raw.data(), raw.size());
            if (got < 0 && errno == ERANGE)
                continue; // it grew between the two calls
            if (got < 0)
                return errno == ENODATA ? B_ENTRY_NOT_FOUND : status_from_errno(errno);
            if (size_t(got) < kTypeSize)
                return B_BAD_DATA; // not written by us
            *type = get_type(raw.data());
            value->assign(raw.begin() + kTypeSize, raw.begin() + got);
            return B_OK;
        }
    }

    std::vector<attribute_sidecar::Attribute> attributes;
    if (status_t status = attribute_sidecar::load(fPath, &attributes); status != B_OK)
        return status;
    for (auto& attribute : attributes) {
        if (attribute.name == name) {
            *type = attribute.type;
            *value = std::move(attribute.value);
            return B_OK;
        }
    }
    return B_ENTRY_NOT_FOUND;
}

status_t BNode::_WriteValue(const char* name, type_code type, const std::vector<char>& value)
{
    if (!_UseFallback()) {
        std::vector<char> raw(kTypeSize + value.size());
        put_type(raw.data(), type);
        std::copy(value.begin(), value.end(), raw.begin() + kTypeSize);
        // Flags of 0 create the attribute or replace it, as needed.
        if (fsetxattr(fFd, xattr_name(name).c_str(), raw.data(), raw.size(), 0) == 0)
            return B_OK;
        if (!unsupported(errno))
            return status_from_errno(errno);
        _NoteUnsupported();
    }

    // Taken before load and held until store has returned. Otherwise two writers could start from
    // the same list and the later one would drop the other's change.
    NodeLock lock(fFd);
    std::vector<attribute_sidecar::Attribute> attributes;
    if (status_t status = attribute_sidecar::load(fPath, &attributes); status != B_OK)
        return status;
    auto it = std::find_if(attributes.begin(), attributes.end(),
                           [&](const auto& attribute) { return attribute.name == name; });
    // A new attribute goes to the end, which keeps the order of first writing. The iterator is
    // taken from insert because the vector may have moved its elements.
    if (it == attributes.end())
        it = attributes.insert(attributes.end(), attribute_sidecar::Attribute{name, type, {}});
    it->type = type;
    it->value = value;
    return attribute_sidecar::store(fPath, attributes);
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t position, void* buffer, size_t length)
{
    if (position < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    type_code stored;
    std::vector<char> value;
    if (status_t status = _ReadValue(name, &stored, &value); status != B_OK)
        return status;
    // Also keeps the subtraction below from wrapping. For a 10-byte value, position 4 and length 8
    // give 6 bytes; position 10 gives 0.
    if (size_t(position) >= value.size())
        return 0;
    size_t n = std::min(length, value.size() - size_t(position));
    memcpy(buffer, value.data() + position, n);
    return ssize_t(n);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t position, const void* buffer,
                         size_t length)
{
    if (fStatus != B_OK)
        return fStatus;
    // sizeof(kNamespace) is 6, the five characters of the prefix and its terminator, so the limit
    // leaves room for the prefix.
    if (name == nullptr || name[0] == '\0' ||
        strlen(name) >= B_ATTR_NAME_LENGTH - sizeof(kNamespace) || position < 0 ||
        (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    std::vector<char> value;
    // Old bytes matter only before the position, so a write at 0 skips the read. A missing
    // attribute counts as an empty value.
    if (position > 0) {
        type_code stored;
        status_t status = _ReadValue(name, &stored, &value);
        if (status != B_OK && status != B_ENTRY_NOT_FOUND)
            return status;
    }
    // Cuts or pads in one step. Writing "XY" at 2 over "abcdef" gives "abXY"; writing at 8 puts
    // two zero bytes after "abcdef" first.
    value.resize(size_t(position), 0);
    const char* bytes = static_cast<const char*>(buffer);
    value.insert(value.end(), bytes, bytes + length);
    if (status_t status = _WriteValue(name, type, value); status != B_OK)
        return status;
    // The cached names may now lack this one, so the next GetNextAttrName lists them again.
    fAttrsListed = false;
    return ssize_t(length);
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info)
{
    if (info == nullptr)
        return B_BAD_VALUE;
    std::vector<char> value;
    if (status_t status = _ReadValue(name, &info->type, &value); status != B_OK)
        return status;
    info->size = off_t(value.size());
    return B_OK;
}

status_t BNode::RemoveAttr(const char* name)
{
    if (fStatus != B_OK)
        return fStatus;
    if (name == nullptr || name[0] == '\0')
        return B_BAD_VALUE;
    fAttrsListed = false;
    if (!_UseFallback()) {
        if (fremovexattr(fFd, xattr_name(name).c_str()) == 0)
            return B_OK;
        if (errno == ENODATA)
            return B_ENTRY_NOT_FOUND;
        if (!unsupported(errno))
            return status_from_errno(errno);
        _NoteUnsupported();
    }
    NodeLock lock(fFd);
    std::vector<attribute_sidecar::Attribute> attributes;
    if (status_t status = attribute_sidecar::load(fPath, &attributes); status != B_OK)
        return status;
    auto removed = std::erase_if(attributes, [&](const auto& a) { return a.name == name; });
    // Nothing matched, so the file is not rewritten.
    if (removed == 0)
        return B_ENTRY_NOT_FOUND;
    return attribute_sidecar::store(fPath, attributes);
}

status_t BNode::RewindAttrs()
{
    if (fStatus != B_OK)
        return fStatus;
    // Drops the cached names as well as the index, so a new pass also sees attributes changed
    // through other nodes.
    fAttrsListed = false;
    fNextAttr = 0;
    return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer)
{
    if (fStatus != B_OK)
        return fStatus;
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (!fAttrsListed) {
        fAttrNames.clear();
        // Stays false when extended attributes are switched off or turn out to be unsupported; the
        // names then come from the attribute file.
        bool listed = false;
        if (!_UseFallback()) {
            ssize_t size = flistxattr(fFd, nullptr, 0);
            if (size >= 0) {
                std::vector<char> names(size_t(size) + 1);
                size = flistxattr(fFd, names.data(), names.size());
                if (size < 0)
                    return status_from_errno(errno);
                // The list is a run of zero-terminated names from several namespaces. "user.color"
                // is kept as "color"; names without the prefix are skipped.
                for (const char* p = names.data(); p < names.data() + size; p += strlen(p) + 1) {
                    if (strncmp(p, kNamespace, sizeof(kNamespace) - 1) == 0)
                        fAttrNames.emplace_back(p + sizeof(kNamespace) - 1);
                }
                listed = true;
            } else if (unsupported(errno)) {
                _NoteUnsupported();
            } else {
                return status_from_errno(errno);
            }
        }
        if (!listed) {
            std::vector<attribute_sidecar::Attribute> attributes;
            if (status_t status = attribute_sidecar::load(fPath, &attributes); status != B_OK)
                return status;
            for (const auto& attribute : attributes)
                fAttrNames.push_back(attribute.name);
        }
        fAttrsListed = true;
    }
    if (fNextAttr >= fAttrNames.size())
        return B_ENTRY_NOT_FOUND;
    const std::string& name = fAttrNames[fNextAttr++];
    // A longer name is cut so that it and its terminator fit the caller's buffer.
    size_t n = std::min(name.size(), B_ATTR_NAME_LENGTH - 1);
    memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return B_OK;
}
