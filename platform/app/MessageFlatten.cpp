// SPDX-License-Identifier: GPL-3.0-or-later
// The flattened form of a BMessage, version 1.
//
// Every integer is little-endian; there is no padding. A message is a
// 24-byte header followed by its fields in the order they were added:
//
//   offset  size  header
//        0     4  magic, the bytes 'N' 'M' 'S' 'G'
//        4     2  format version, 1
//        6     2  flags, 0 (readers refuse any other value)
//        8     4  what
//       12     4  number of fields
//       16     4  total size in bytes, this header included
//       20     4  CRC-32 (IEEE 802.3, as zlib computes it) of the whole
//                 message without these four bytes: bytes 0..19, then
//                 everything after the header
//
//   field   size  (repeated "number of fields" times)
//                 type code                                  4
//                 name length n, 1..255                      2
//                 number of items k, at least 1              4
//                 the name's n bytes, no zero byte, unique   n
//                 k times: item size s (4), then s bytes
//
// Item bytes: integers, floats and doubles as in memory on a
// little-endian machine; bool one byte (0 or 1); BPoint x, y and BRect
// left, top, right, bottom as floats; a string with its final zero byte;
// a pointer as an 8-byte integer; a messenger as 16 bytes (process id,
// looper token, handler token, 0), meaningful only inside that process;
// a nested message in this same format, at most kMaxMessageNesting deep.
// Types of known size (see fixed_type_size) must have items of that size.
//
// A reader accepts a buffer only if all of this holds and the fields end
// exactly at the total size, which is at most kMaxFlattenedMessageSize.

#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "app/Message.h"
#include "app/MessageFormat.h"
#include "support/DataIO.h"

static_assert(std::endian::native == std::endian::little,
              "item bytes are stored in memory order, which the format fixes as little-endian");

namespace
{

constexpr uint32 kMagic = 0x47534d4e; // "NMSG" read as a little-endian integer
constexpr uint16 kVersion = 1;
constexpr size_t kHeaderSize = 24;
constexpr size_t kChecksumOffset = 20;
constexpr size_t kFieldHeaderSize = 10;
constexpr size_t kMinFieldSize = kFieldHeaderSize + 1 + 4; // one-byte name, one empty item

constexpr std::array<uint32, 256> make_crc_table()
{
    std::array<uint32, 256> table{};
    for (uint32 i = 0; i < 256; i++) {
        uint32 c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32, 256> kCrcTable = make_crc_table();

uint32 crc32_update(uint32 crc, const char* data, size_t size)
{
    crc ^= 0xffffffffu;
    for (size_t i = 0; i < size; i++)
        crc = kCrcTable[(crc ^ uchar(data[i])) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

void put16(char* out, uint16 value)
{
    out[0] = char(value);
    out[1] = char(value >> 8);
}

void put32(char* out, uint32 value)
{
    for (int i = 0; i < 4; i++)
        out[i] = char(value >> (8 * i));
}

uint16 get16(const char* in)
{
    return uint16(uchar(in[0]) | (uchar(in[1]) << 8));
}

uint32 get32(const char* in)
{
    uint32 value = 0;
    for (int i = 0; i < 4; i++)
        value |= uint32(uchar(in[i])) << (8 * i);
    return value;
}

// A bounded reader: every Take checks the bytes remain before it hands
// them out.
class Cursor
{
public:
    Cursor(const char* data, size_t size)
        : fData(data)
        , fLeft(size)
    {
    }

    bool Take(size_t count, const char** bytes)
    {
        if (count > fLeft)
            return false;
        *bytes = fData;
        fData += count;
        fLeft -= count;
        return true;
    }
    bool Take32(uint32* value)
    {
        const char* bytes;
        if (!Take(4, &bytes))
            return false;
        *value = get32(bytes);
        return true;
    }
    size_t Left() const { return fLeft; }

private:
    const char* fData;
    size_t fLeft;
};

// The header's fields, once magic, version and flags are known to be right.
status_t check_header(const char* header, uint32* totalSize)
{
    if (get32(header) != kMagic)
        return B_BAD_DATA;
    if (get16(header + 4) != kVersion || get16(header + 6) != 0)
        return B_BAD_VALUE;
    *totalSize = get32(header + 16);
    if (*totalSize < kHeaderSize)
        return B_BAD_DATA;
    if (*totalSize > uint32(kMaxFlattenedMessageSize))
        return B_BAD_VALUE;
    return B_OK;
}

status_t read_fully(BDataIO* stream, char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t got = stream->Read(buffer + done, size - done);
        if (got < 0)
            return status_t(got);
        if (got == 0)
            return B_BAD_DATA; // the stream ended inside the message
        done += size_t(got);
    }
    return B_OK;
}

} // namespace

namespace BPrivate
{

uint32 message_checksum(const char* data, size_t size)
{
    uint32 crc = crc32_update(0, data, kChecksumOffset);
    return crc32_update(crc, data + kHeaderSize, size - kHeaderSize);
}

size_t fixed_type_size(type_code type)
{
    switch (type) {
    case B_BOOL_TYPE:
    case B_CHAR_TYPE:
    case B_INT8_TYPE:
    case B_UINT8_TYPE:
        return 1;
    case B_INT16_TYPE:
    case B_UINT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_UINT32_TYPE:
    case B_FLOAT_TYPE:
    case B_RGB_COLOR_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_UINT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_POINTER_TYPE:
    case B_POINT_TYPE:
    case B_TIME_TYPE:
    case B_SIZE_T_TYPE:
    case B_SSIZE_T_TYPE:
    case B_OFF_T_TYPE:
        return 8;
    case B_RECT_TYPE:
    case B_MESSENGER_TYPE:
        return 16;
    default:
        return 0;
    }
}

status_t check_item(type_code type, const char* data, size_t size, int32 depth)
{
    if (size_t fixed = fixed_type_size(type); fixed != 0)
        return size == fixed ? B_OK : B_BAD_DATA;
    if (type == B_STRING_TYPE)
        return size > 0 && data[size - 1] == '\0' ? B_OK : B_BAD_DATA;
    if (type == B_MESSAGE_TYPE) {
        uint32 what;
        std::vector<MessageField> fields;
        return parse_flattened(data, size, depth + 1, &what, &fields);
    }
    return B_OK;
}

status_t parse_flattened(const char* data, size_t size, int32 depth, uint32* what,
                         std::vector<MessageField>* fields)
{
    if (depth > kMaxMessageNesting)
        return B_BAD_DATA;
    if (size < kHeaderSize)
        return B_BAD_DATA;
    uint32 totalSize;
    if (status_t status = check_header(data, &totalSize); status != B_OK)
        return status;
    if (totalSize != size)
        return B_BAD_DATA;
    if (get32(data + kChecksumOffset) != message_checksum(data, size))
        return B_BAD_DATA;

    Cursor cursor(data + kHeaderSize, size - kHeaderSize);
    uint32 fieldCount = get32(data + 12);
    if (fieldCount > cursor.Left() / kMinFieldSize)
        return B_BAD_DATA;

    std::vector<MessageField> parsed;
    parsed.reserve(fieldCount);
    std::unordered_set<std::string_view> names;
    for (uint32 f = 0; f < fieldCount; f++) {
        const char* header;
        if (!cursor.Take(kFieldHeaderSize, &header))
            return B_BAD_DATA;
        type_code type = get32(header);
        uint16 nameLength = get16(header + 4);
        uint32 itemCount = get32(header + 6);
        const char* name;
        if (type == B_ANY_TYPE || nameLength == 0 || nameLength > kMaxFieldNameLength ||
            itemCount == 0 || !cursor.Take(nameLength, &name))
            return B_BAD_DATA;
        std::string_view nameView(name, nameLength);
        if (nameView.find('\0') != std::string_view::npos || !names.insert(nameView).second)
            return B_BAD_DATA;
        if (itemCount > cursor.Left() / 4)
            return B_BAD_DATA;

        MessageField field{std::string(nameView), type, {}};
        field.items.reserve(itemCount);
        for (uint32 i = 0; i < itemCount; i++) {
            uint32 itemSize;
            const char* item;
            if (!cursor.Take32(&itemSize) || !cursor.Take(itemSize, &item))
                return B_BAD_DATA;
            if (status_t status = check_item(type, item, itemSize, depth); status != B_OK)
                return status;
            field.items.emplace_back(item, itemSize);
        }
        parsed.push_back(std::move(field));
    }
    if (cursor.Left() != 0)
        return B_BAD_DATA;
    *what = get32(data + 8);
    fields->swap(parsed);
    return B_OK;
}

} // namespace BPrivate

ssize_t BMessage::FlattenedSize() const
{
    size_t size = kHeaderSize;
    for (const Field& field : fFields) {
        size += kFieldHeaderSize + field.name.size();
        for (const std::string& item : field.items)
            size += 4 + item.size();
    }
    return ssize_t(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    ssize_t needed = FlattenedSize();
    if (buffer == nullptr || size < needed || needed > kMaxFlattenedMessageSize)
        return B_BAD_VALUE;

    char* out = buffer + kHeaderSize;
    for (const Field& field : fFields) {
        put32(out, field.type);
        put16(out + 4, uint16(field.name.size()));
        put32(out + 6, uint32(field.items.size()));
        out += kFieldHeaderSize;
        memcpy(out, field.name.data(), field.name.size());
        out += field.name.size();
        for (const std::string& item : field.items) {
            put32(out, uint32(item.size()));
            memcpy(out + 4, item.data(), item.size());
            out += 4 + item.size();
        }
    }
    put32(buffer, kMagic);
    put16(buffer + 4, kVersion);
    put16(buffer + 6, 0);
    put32(buffer + 8, what);
    put32(buffer + 12, uint32(fFields.size()));
    put32(buffer + 16, uint32(needed));
    put32(buffer + kChecksumOffset, BPrivate::message_checksum(buffer, size_t(needed)));
    return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (needed > kMaxFlattenedMessageSize)
        return B_BAD_VALUE;
    std::string buffer(size_t(needed), '\0');
    if (status_t status = Flatten(buffer.data(), needed); status != B_OK)
        return status;
    ssize_t written = stream->Write(buffer.data(), buffer.size());
    if (written < 0)
        return status_t(written);
    if (written != needed)
        return B_IO_ERROR;
    if (size != nullptr)
        *size = needed;
    return B_OK;
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
    if (flatBuffer == nullptr)
        return B_BAD_VALUE;
    // Look at the magic alone first, so that a buffer of some other kind is
    // not read any further than that.
    if (get32(flatBuffer) != kMagic)
        return B_BAD_DATA;
    uint32 totalSize;
    if (status_t status = check_header(flatBuffer, &totalSize); status != B_OK)
        return status;
    return Unflatten(flatBuffer, ssize_t(totalSize));
}

status_t BMessage::Unflatten(const char* flatBuffer, ssize_t size)
{
    if (flatBuffer == nullptr || size < 0)
        return B_BAD_VALUE;
    if (size > kMaxFlattenedMessageSize)
        return B_BAD_VALUE;
    uint32 newWhat;
    std::vector<Field> fields;
    status_t status = BPrivate::parse_flattened(flatBuffer, size_t(size), 0, &newWhat, &fields);
    if (status != B_OK)
        return status;
    what = newWhat;
    fFields.swap(fields);
    return B_OK;
}

status_t BMessage::Unflatten(BDataIO* stream)
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    char header[kHeaderSize];
    if (status_t status = read_fully(stream, header, kHeaderSize); status != B_OK)
        return status;
    uint32 totalSize;
    if (status_t status = check_header(header, &totalSize); status != B_OK)
        return status;
    std::string buffer(totalSize, '\0');
    memcpy(buffer.data(), header, kHeaderSize);
    if (status_t status = read_fully(stream, buffer.data() + kHeaderSize, totalSize - kHeaderSize);
        status != B_OK)
        return status;
    return Unflatten(buffer.data(), ssize_t(buffer.size()));
}
