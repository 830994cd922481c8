// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/Resources.h"

#include "support/ByteOrder.h"

#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "storage/File.h"

namespace
{

// Turns a resource set, bare in a file or held as a section of a 64-bit ELF program, into a list
// of resources in memory, and builds such sets. SetTo passes the file to _Read, which works out
// where the set starts and how long it is, reads it whole and has Parse check and copy it. The
// lookups then search that list without touching the file again. Readers of the running program
// share one list through a lock-guarded static, while other files get a list of their own. Flatten
// and Parse must agree on the layout byte for byte.
constexpr char kSetMagic[4] = {'N', 'R', 'S', 'C'};
constexpr uint32 kSetVersion = 1;
// A program's pictures and texts, never more: anything larger is damage.
constexpr uint64 kMaxSetSize = 64 * 1024 * 1024;

// Goes from the last byte down, so p[0] ends up lowest: bytes 34 12 (hex) give 0x1234. At most 8
// bytes fit the result.
uint64 get_le(const unsigned char* p, int bytes)
{
    uint64 value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = (value << 8) | p[i];
    return value;
}

// A short read counts as failure just like an error, so callers never work on a half-filled
// buffer.
bool read_exactly(BFile* file, off_t position, void* buffer, size_t size)
{
    return file->ReadAt(position, buffer, size) == ssize_t(size);
}

// Finds the resource section of a 64-bit little-endian ELF file. Gives
// B_OK with *size 0 when the file has none.
status_t find_elf_section(BFile* file, off_t* offset, uint64* size)
{
    *size = 0;
    unsigned char header[64];
    if (!read_exactly(file, 0, header, sizeof(header)))
        return B_BAD_DATA;
    if (memcmp(header,
               "\x7f"
               "ELF",
               4) != 0 ||
        header[4] != 2 /* 64-bit */ || header[5] != 1 /* little-endian */)
        return B_BAD_DATA;
    // These are the ELF64 header's fields for the section table: its file offset, the size of one
    // entry, the number of entries, and the index of the section that holds the names.
    uint64 sectionTable = get_le(header + 0x28, 8);
    uint64 entrySize = get_le(header + 0x3A, 2);
    uint64 count = get_le(header + 0x3C, 2);
    uint64 namesIndex = get_le(header + 0x3E, 2);
    // An entry must hold the 64 bytes of an ELF64 section header, and the names index must lie in
    // the table, because section() below does no checking of its own.
    if (entrySize < 64 || count == 0 || namesIndex >= count || count > 65535)
        return B_BAD_DATA;

    std::string table(size_t(count * entrySize), '\0');
    if (!read_exactly(file, off_t(sectionTable), table.data(), table.size()))
        return B_BAD_DATA;
    // Steps by the entry size the file states, not by 64, so longer entries are walked correctly.
    // The pointer is into table and valid only while table lives.
    auto section = [&](uint64 index) {
        return reinterpret_cast<const unsigned char*>(table.data()) + index * entrySize;
    };
    const unsigned char* names = section(namesIndex);
    uint64 namesOffset = get_le(names + 0x18, 8);
    uint64 namesSize = get_le(names + 0x20, 8);
    // The size comes from the file, so it is limited before memory is allocated for it.
    if (namesSize > kMaxSetSize)
        return B_BAD_DATA;
    std::string nameTable(size_t(namesSize), '\0');
    if (!read_exactly(file, off_t(namesOffset), nameTable.data(), nameTable.size()))
        return B_BAD_DATA;

    for (uint64 i = 0; i < count; i++) {
        uint64 nameOffset = get_le(section(i) + 0x00, 4);
        // A name outside the name table cannot match. Skipping the entry also keeps the
        // subtraction below from wrapping.
        if (nameOffset >= nameTable.size())
            continue;
        // The search for the terminating null stops at the end of the table, so a last name
        // without one is not read past.
        size_t length = strnlen(nameTable.data() + nameOffset, nameTable.size() - nameOffset);
        if (nameTable.compare(size_t(nameOffset), length, kResourceSectionName) != 0 ||
            length != strlen(kResourceSectionName))
            continue;
        *offset = off_t(get_le(section(i) + 0x18, 8));
        *size = get_le(section(i) + 0x20, 8);
        // The first section with the name decides. An empty one gives B_OK with size 0, the same
        // answer as no section at all.
        return *size > kMaxSetSize ? B_BAD_DATA : B_OK;
    }
    return B_OK;
}

// Whether the file is the running program's own (the same file as
// /proc/self/exe, looked up once).
bool is_own_program(const struct stat& info)
{
    static const struct stat own = [] {
        struct stat self {
        };
        // Inode 0 marks a failed lookup. The comparison below then answers false for every file,
        // and each is read separately.
        if (stat("/proc/self/exe", &self) != 0)
            self.st_ino = 0;
        return self;
    }();
    // Device and inode together identify a file, so another path or a link to the program is
    // recognised too.
    return own.st_ino != 0 && info.st_dev == own.st_dev && info.st_ino == own.st_ino;
}

} // namespace

BResources::BResources(BFile* file)
{
    SetTo(file);
}

status_t BResources::SetTo(BFile* file)
{
    // The old set is let go first, so a failed call leaves no resources behind. Pointers
    // LoadResource gave out earlier may dangle from here on.
    fSet.reset();
    if (file == nullptr || file->InitCheck() != B_OK)
        return fStatus = B_BAD_VALUE;
    struct stat info {
    };
    if (file->GetStat(&info) != B_OK || !is_own_program(info)) {
        fSet = _Read(file, &fStatus);
        return fStatus;
    }
    // Its pictures are asked for several times at start (the window, its
    // icon, the tray): one read and one parse serve them all.
    static std::mutex lock;
    static std::shared_ptr<const Set> own;
    static status_t ownStatus = B_NO_INIT;
    // Held during the read as well: a second thread waits for the first result instead of reading
    // the file again.
    std::lock_guard<std::mutex> hold(lock);
    // _Read always replaces B_NO_INIT, so this runs once. A failure is kept too and given to later
    // callers without another try.
    if (ownStatus == B_NO_INIT)
        own = _Read(file, &ownStatus);
    fSet = own;
    return fStatus = ownStatus;
}

std::shared_ptr<const BResources::Set> BResources::_Read(BFile* file, status_t* status)
{
    char magic[4];
    off_t offset = 0;
    uint64 size = 0;
    // A bare set is the whole file from offset 0. A file too short for the magic goes on to the
    // ELF check, which refuses it.
    if (read_exactly(file, 0, magic, sizeof(magic)) && memcmp(magic, kSetMagic, 4) == 0) {
        off_t fileSize = 0;
        if (file->GetSize(&fileSize) != B_OK || uint64(fileSize) > kMaxSetSize) {
            *status = B_BAD_DATA;
            return nullptr;
        }
        size = uint64(fileSize);
    } else if (status_t found = find_elf_section(file, &offset, &size); found != B_OK) {
        *status = found;
        return nullptr;
    }
    *status = B_OK;
    // A program without resources is no error: the status stays B_OK and the null set makes the
    // lookups find nothing.
    if (size == 0)
        return nullptr;

    std::string set(size_t(size), '\0');
    auto resources = std::make_shared<Set>();
    // Parse may have added some resources before it fails. They are dropped with the local list,
    // so a damaged set is never seen in part.
    if (!read_exactly(file, offset, set.data(), set.size()) ||
        !BResourceSetWriter::Parse(set, resources.get())) {
        *status = B_BAD_DATA;
        return nullptr;
    }
    return resources;
}

const BResources::Resource* BResources::_Find(type_code type, int32 id) const
{
    if (fSet == nullptr)
        return nullptr;
    // Searches in stored order, so of two resources with the same type and id the first one wins.
    for (const Resource& resource : *fSet) {
        if (resource.type == type && resource.id == id)
            return &resource;
    }
    return nullptr;
}

const BResources::Resource* BResources::_Find(type_code type, const char* name) const
{
    if (name == nullptr || fSet == nullptr)
        return nullptr;
    for (const Resource& resource : *fSet) {
        if (resource.type == type && resource.name == name)
            return &resource;
    }
    return nullptr;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
    const Resource* resource = _Find(type, id);
    // The size is set to 0 on a miss, so the caller never keeps an old one. An empty resource also
    // has size 0 but a non-null pointer.
    if (outSize != nullptr)
        *outSize = resource != nullptr ? resource->data.size() : 0;
    return resource != nullptr ? resource->data.data() : nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize)
{
    const Resource* resource = _Find(type, name);
    if (outSize != nullptr)
        *outSize = resource != nullptr ? resource->data.size() : 0;
    return resource != nullptr ? resource->data.data() : nullptr;
}

bool BResources::HasResource(type_code type, int32 id) const
{
    return _Find(type, id) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name) const
{
    return _Find(type, name) != nullptr;
}

void BResourceSetWriter::AddResource(type_code type, int32 id, const char* name, const void* data,
                                     size_t size)
{
    // Name and data are copied, so the caller's buffers may go away afterwards. Duplicates are not
    // checked for.
    fResources.push_back(
        {type, id, name != nullptr ? name : "", std::string(static_cast<const char*>(data), size)});
}

std::string BResourceSetWriter::Flatten() const
{
    std::string table(kSetMagic, 4);
    append_le32(&table, kSetVersion);
    append_le32(&table, uint32(fResources.size()));
    // Data offsets count from the start of the set, so the full table length must be known before
    // the first entry is written. Two resources with one-letter names give 12 + 21 + 21 = 54.
    size_t tableSize = table.size();
    for (const auto& resource : fResources)
        tableSize += 20 + resource.name.size(); // five 32-bit fields and the name

    std::string data;
    for (const auto& resource : fResources) {
        append_le32(&table, resource.type);
        append_le32(&table, uint32(resource.id));
        append_le32(&table, uint32(resource.name.size()));
        table += resource.name;
        append_le32(&table, uint32(resource.data.size()));
        // Must come before the data is appended, while data.size() is still this resource's start.
        // With a table of 54 bytes and data of 3 and 5 bytes, the offsets are 54 and 57.
        append_le32(&table, uint32(tableSize + data.size()));
        data += resource.data;
    }
    return table + data;
}

bool BResourceSetWriter::Parse(const std::string& set, std::vector<BResources::Resource>* out)
{
    size_t offset = 4;
    uint32 version, count;
    if (set.size() < 12 || memcmp(set.data(), kSetMagic, 4) != 0 ||
        !read_le32(set, &offset, &version) || version != kSetVersion ||
        !read_le32(set, &offset, &count))
        return false;
    // The count is not used to reserve memory. One that is too large simply fails at the first
    // entry the table no longer holds.
    for (uint32 i = 0; i < count; i++) {
        BResources::Resource resource;
        uint32 type, id, nameLength, size, dataOffset;
        if (!read_le32(set, &offset, &type) || !read_le32(set, &offset, &id) ||
            !read_le32(set, &offset, &nameLength) || set.size() - offset < nameLength)
            return false;
        resource.name = set.substr(offset, nameLength);
        offset += nameLength;
        // Compares by subtraction after checking the offset, so large values cannot wrap round. If
        // a set is cut to 61 bytes, an offset of 57 leaves 4, and a resource of 5 bytes is
        // refused.
        if (!read_le32(set, &offset, &size) || !read_le32(set, &offset, &dataOffset) ||
            dataOffset > set.size() || set.size() - dataOffset < size)
            return false;
        resource.type = type;
        resource.id = int32(id);
        resource.data = set.substr(dataOffset, size);
        out->push_back(std::move(resource));
    }
    return true;
}
