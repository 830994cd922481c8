// SPDX-License-Identifier: GPL-3.0-or-later
// The typed field operations of BMessage: each stores its value as the
// item bytes the flattened format describes.
#include "app/Message.h"

#include <cstring>

#include "app/Messenger.h"

namespace
{

// Converts between C++ values and the item bytes a BMessage stores. The Add and Replace methods
// build a std::string of bytes with the helpers here and pass it with a type code to _Add or
// _Replace. The Find methods go the other way, through _FindFixed for plain values and through
// _Find for strings, messages and messengers. Forms without an index work on item 0, and the Get
// methods wrap a Find and fall back to the caller's default. item_of copies an object's memory as
// it stands, so it suits only trivially copyable types whose layout is exactly that of the item.
template <typename T>
std::string item_of(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Writes one explicit byte, 0 or 1, rather than the memory of a bool, whose size the language
// leaves open. The count constructor matters: it gives a string of length 1 even for the zero
// byte.
std::string bool_item(bool value)
{
    return std::string(1, value ? '\1' : '\0');
}

// "ab" becomes three bytes and "" becomes one, so a string item is never empty; check_item refuses
// one without the final zero. The argument must not be null, because strlen would read through it,
// so callers test first.
std::string string_item(const char* string)
{
    return std::string(string, strlen(string) + 1); // with its terminator
}

// Widened to 64 bits so that the item has the 8 bytes the format requires even where a pointer is
// 4 bytes wide.
std::string pointer_item(const void* pointer)
{
    return item_of(uint64(reinterpret_cast<uintptr_t>(pointer)));
}

// Makes a complete flattened message, header and checksum included, into one item; a message with
// no fields gives 24 bytes. On failure the caller must not use *item, which may already have been
// resized.
status_t message_item(const BMessage* message, std::string* item)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    ssize_t size = message->FlattenedSize();
    // Refused before the resize, so an oversized message costs no allocation.
    if (size > kMaxFlattenedMessageSize)
        return B_BAD_VALUE;
    // Flatten writes into memory the caller provides and refuses a buffer smaller than
    // FlattenedSize, so the string must have its full length first.
    item->resize(size_t(size));
    return message->Flatten(item->data(), size);
}

} // namespace

status_t BMessage::AddInt8(const char* name, int8 value)
{
    // The item's size comes from the parameter's type, so that type and the type code must be
    // changed together: fixed_type_size allows exactly 1 byte for B_INT8_TYPE. The same holds for
    // the other fixed-size values below.
    return _Add(name, B_INT8_TYPE, item_of(value));
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
    return _Add(name, B_INT16_TYPE, item_of(value));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return _Add(name, B_INT32_TYPE, item_of(value));
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
    return _Add(name, B_INT64_TYPE, item_of(value));
}

status_t BMessage::AddBool(const char* name, bool value)
{
    return _Add(name, B_BOOL_TYPE, bool_item(value));
}

status_t BMessage::AddFloat(const char* name, float value)
{
    return _Add(name, B_FLOAT_TYPE, item_of(value));
}

status_t BMessage::AddDouble(const char* name, double value)
{
    return _Add(name, B_DOUBLE_TYPE, item_of(value));
}

status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    return _Add(name, B_STRING_TYPE, string_item(string));
}

status_t BMessage::AddString(const char* name, const std::string& string)
{
    // Goes through the C string form, so the stored text ends at the first zero byte inside the
    // string.
    return AddString(name, string.c_str());
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
    // Relies on BPoint being two floats and nothing else: 8 bytes, as fixed_type_size demands.
    return _Add(name, B_POINT_TYPE, item_of(point));
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
    // Likewise four floats in the order left, top, right, bottom, 16 bytes in all.
    return _Add(name, B_RECT_TYPE, item_of(rect));
}

// The argument is flattened during the call, so later changes to it do not reach the stored item.
// The bytes are finished before _Add runs, which also lets a message be added to itself.
status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    std::string item;
    if (status_t status = message_item(message, &item); status != B_OK)
        return status;
    return _Add(name, B_MESSAGE_TYPE, std::move(item));
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
    // Only the address is stored. The object still belongs to the caller and must outlive any use
    // of the pointer found later.
    return _Add(name, B_POINTER_TYPE, pointer_item(pointer));
}

status_t BMessage::AddMessenger(const char* name, const BMessenger& messenger)
{
    return _Add(name, B_MESSENGER_TYPE, messenger._Encode());
}

status_t BMessage::FindInt8(const char* name, int8* value) const
{
    return FindInt8(name, 0, value);
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
    // The size passed is that of the caller's variable, so the output type has to match the type
    // code, here one byte for one byte.
    return _FindFixed(name, B_INT8_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindInt16(const char* name, int16* value) const
{
    return FindInt16(name, 0, value);
}

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
    return _FindFixed(name, B_INT16_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return _FindFixed(name, B_INT32_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return FindInt64(name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
    return _FindFixed(name, B_INT64_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    // Read as a byte: any non-zero byte is true, and no stored byte can
    // become an invalid bool.
    uint8 byte = 0;
    // The local byte keeps *value untouched when the lookup fails.
    status_t status = _FindFixed(name, B_BOOL_TYPE, index, &byte, 1);
    if (status == B_OK)
        *value = byte != 0;
    return status;
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return FindFloat(name, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
    return _FindFixed(name, B_FLOAT_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
    return FindDouble(name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
    return _FindFixed(name, B_DOUBLE_TYPE, index, value, sizeof(*value));
}

status_t BMessage::FindString(const char* name, const char** string) const
{
    return FindString(name, 0, string);
}

// Hands out a pointer into the stored item, not a copy. It stays good only as long as that item is
// neither changed nor destroyed, and the caller must not free it.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const std::string* item = nullptr;
    if (status_t status = _Find(name, B_STRING_TYPE, index, &item); status != B_OK)
        return status;
    *string = item->c_str(); // every string item ends with its own zero byte
    return B_OK;
}

status_t BMessage::FindString(const char* name, std::string* string) const
{
    return FindString(name, 0, string);
}

// Copies the text, so the result does not depend on the message afterwards. On failure *string
// keeps its old content.
status_t BMessage::FindString(const char* name, int32 index, std::string* string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const char* text = nullptr;
    status_t status = FindString(name, index, &text);
    if (status == B_OK)
        *string = text;
    return status;
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
    return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
    return _FindFixed(name, B_POINT_TYPE, index, point, sizeof(*point));
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
    return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
    return _FindFixed(name, B_RECT_TYPE, index, rect, sizeof(*rect));
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    const std::string* item = nullptr;
    if (status_t status = _Find(name, B_MESSAGE_TYPE, index, &item); status != B_OK)
        return status;
    // Parses the nested message again on every call, checksum included, so keep the result rather
    // than finding it repeatedly. Unflatten changes *message only on success.
    return message->Unflatten(item->data(), ssize_t(item->size()));
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
    return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
    if (pointer == nullptr)
        return B_BAD_VALUE;
    // Read as the 8 bytes that are stored and then narrowed; reading straight into a void* would
    // pass the wrong size where pointers are 4 bytes.
    uint64 value = 0;
    status_t status = _FindFixed(name, B_POINTER_TYPE, index, &value, sizeof(value));
    if (status == B_OK)
        *pointer = reinterpret_cast<void*>(uintptr_t(value));
    return status;
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
    return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
    if (messenger == nullptr)
        return B_BAD_VALUE;
    const std::string* item = nullptr;
    // A failed lookup returns before _Decode, leaving the caller's messenger as it was.
    if (status_t status = _Find(name, B_MESSENGER_TYPE, index, &item); status != B_OK)
        return status;
    *messenger = BMessenger::_Decode(*item);
    return B_OK;
}

status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
    return ReplaceInt8(name, 0, value);
}

status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
    // Uses the same helper as AddInt8, so a replaced item has the same byte layout as an added
    // one. Each Replace below pairs with its Add in this way, and a change to one encoding must
    // reach both.
    return _Replace(name, B_INT8_TYPE, index, item_of(value));
}

status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
    return ReplaceInt16(name, 0, value);
}

status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
    return _Replace(name, B_INT16_TYPE, index, item_of(value));
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return ReplaceInt32(name, 0, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return _Replace(name, B_INT32_TYPE, index, item_of(value));
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
    return ReplaceInt64(name, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
    return _Replace(name, B_INT64_TYPE, index, item_of(value));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    // bool_item rather than item_of, to keep the stored byte at 0 or 1.
    return _Replace(name, B_BOOL_TYPE, index, bool_item(value));
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return ReplaceFloat(name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
    return _Replace(name, B_FLOAT_TYPE, index, item_of(value));
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
    return ReplaceDouble(name, 0, value);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
    return _Replace(name, B_DOUBLE_TYPE, index, item_of(value));
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    // Tested here because string_item cannot take null. The std::string forms below pass c_str(),
    // which is never null.
    if (string == nullptr)
        return B_BAD_VALUE;
    return _Replace(name, B_STRING_TYPE, index, string_item(string));
}

status_t BMessage::ReplaceString(const char* name, const std::string& string)
{
    return ReplaceString(name, 0, string.c_str());
}

status_t BMessage::ReplaceString(const char* name, int32 index, const std::string& string)
{
    return ReplaceString(name, index, string.c_str());
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
    return ReplacePoint(name, 0, point);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
    return _Replace(name, B_POINT_TYPE, index, item_of(point));
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
    return ReplaceRect(name, 0, rect);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
    return _Replace(name, B_RECT_TYPE, index, item_of(rect));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
    return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    std::string item;
    // Flattening comes first, so a null or oversized message returns before _Replace is called and
    // the old item stays in place.
    if (status_t status = message_item(message, &item); status != B_OK)
        return status;
    return _Replace(name, B_MESSAGE_TYPE, index, std::move(item));
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
    return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
    // Overwrites the stored address only; whatever the old pointer led to is not freed here.
    return _Replace(name, B_POINTER_TYPE, index, pointer_item(pointer));
}

status_t BMessage::ReplaceMessenger(const char* name, const BMessenger& messenger)
{
    return ReplaceMessenger(name, 0, messenger);
}

status_t BMessage::ReplaceMessenger(const char* name, int32 index, const BMessenger& messenger)
{
    return _Replace(name, B_MESSENGER_TYPE, index, messenger._Encode());
}

// Any failure gives the default, so the caller cannot tell a missing field from a stored value
// equal to it: with a default of 7, both return 7. Use FindInt32 where that matters.
int32 BMessage::GetInt32(const char* name, int32 defaultValue) const
{
    int32 value;
    return FindInt32(name, &value) == B_OK ? value : defaultValue;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const
{
    // Left uninitialised because FindBool sets it whenever it returns B_OK, and it is read in that
    // case alone.
    bool value;
    return FindBool(name, &value) == B_OK ? value : defaultValue;
}

// Returns either a pointer into the message, with the same lifetime as one from FindString, or the
// caller's own default pointer, which may be null. Neither is to be freed as a result of this
// call.
const char* BMessage::GetString(const char* name, const char* defaultValue) const
{
    const char* value;
    return FindString(name, &value) == B_OK ? value : defaultValue;
}
