// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Message.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "app/AppDefs.h"
#include "app/LooperPort.h"
#include "app/MessageFormat.h"
#include "app/Messenger.h"
#include "app/ReplyChannel.h"

using BPrivate::check_item;

namespace
{

// Shared by the field operations that take a name. An empty name is refused just like a null one.
status_t check_name(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    // Looks at no more than 256 bytes, so a missing terminator cannot send it further. A name of
    // 255 bytes passes; a result of 256 means too long.
    size_t length = strnlen(name, kMaxFieldNameLength + 1);
    return length == 0 || length > kMaxFieldNameLength ? B_BAD_VALUE : B_OK;
}

// Four printable characters as 'abcd', anything else in hex.
void print_code(uint32 code)
{
    // Shifting takes the highest byte first whatever the machine's byte order: 0x61626364 prints
    // as 'abcd', while 0x00000001 falls back to hex.
    char chars[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    bool printable = true;
    for (char c : chars)
        printable = printable && c >= 0x20 && c < 0x7f;
    if (printable)
        printf("'%c%c%c%c'", chars[0], chars[1], chars[2], chars[3]);
    else
        printf("0x%08" PRIx32, code);
}

} // namespace

BMessage::BMessage() = default;

BMessage::BMessage(uint32 what)
    : what(what)
{
}

// The delivery members are left out on purpose of the list and take their in-class defaults, so
// the copy holds no reply channel and destroying it answers nobody.
BMessage::BMessage(const BMessage& other)
    : what(other.what)
    , fFields(other.fFields)
{
}

BMessage& BMessage::operator=(const BMessage& other)
{
    // Only code and fields are replaced. A delivered message that is assigned to keeps its own
    // reply state and still owes its answer.
    if (this != &other) {
        what = other.what;
        fFields = other.fFields;
    }
    return *this;
}

BMessage::BMessage(BMessage&& other) noexcept
    : what(other.what)
    , fFields(std::move(other.fFields))
    , fTarget(other.fTarget)
    , fReplyHandler(other.fReplyHandler)
    , fReplyPort(std::move(other.fReplyPort))
    , fReplyChannel(std::move(other.fReplyChannel))
    , fPrevious(std::move(other.fPrevious))
    , fDelivered(other.fDelivered)
    , fReplied(other.fReplied)
    , fIsReply(other.fIsReply)
{
    other.fReplied = true; // the obligation moved along
}

BMessage& BMessage::operator=(BMessage&& other) noexcept
{
    if (this != &other) {
        // Must come before fReplyChannel is overwritten; afterwards the sender waiting on the old
        // channel could no longer be reached from here.
        _AbandonReply();
        what = other.what;
        fFields = std::move(other.fFields);
        fTarget = other.fTarget;
        fReplyPort = std::move(other.fReplyPort);
        fReplyHandler = other.fReplyHandler;
        fReplyChannel = std::move(other.fReplyChannel);
        fPrevious = std::move(other.fPrevious);
        fDelivered = other.fDelivered;
        fReplied = other.fReplied;
        fIsReply = other.fIsReply;
        other.fReplied = true;
    }
    return *this;
}

BMessage::~BMessage()
{
    // This is how a waiting sender learns that its message went away unanswered, whichever path
    // destroyed it.
    _AbandonReply();
}

// A growing std::vector copies its elements when their move constructor may throw. A copy drops
// the delivery state, so queued messages would lose their target and reply channel.
static_assert(std::is_nothrow_move_constructible_v<BMessage>,
              "queues move messages and must never fall back to copying them");

// Fields

const BMessage::Field* BMessage::_FindField(const char* name) const
{
    // A linear search in the order of adding. _Add extends an existing field instead of making a
    // second one, so the first match is the one wanted.
    for (const Field& field : fFields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

BMessage::Field* BMessage::_FindField(const char* name)
{
    // The cast removes only the const added for the call; this object itself is not const.
    return const_cast<Field*>(static_cast<const BMessage*>(this)->_FindField(name));
}

// The one look-up behind the read functions here. Name, type and index are checked in that order,
// so a wrong type is reported even if the index is bad too. *item is set only on success and
// points into fFields.
status_t BMessage::_Find(const char* name, type_code type, int32 index,
                         const std::string** item) const
{
    if (status_t status = check_name(name); status != B_OK)
        return status;
    const Field* field = _FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    // The sign is tested first, since a negative index would turn into a huge number when
    // converted to size_t.
    if (index < 0 || size_t(index) >= field->items.size())
        return B_BAD_INDEX;
    *item = &field->items[size_t(index)];
    return B_OK;
}

status_t BMessage::_FindFixed(const char* name, type_code type, int32 index, void* value,
                              size_t size) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const std::string* item = nullptr;
    if (status_t status = _Find(name, type, index, &item); status != B_OK)
        return status;
    // The sizes must match exactly, because size bytes are written to *value. On any failure
    // *value is left as it was.
    if (item->size() != size)
        return B_BAD_DATA;
    // Copied bytewise because the string's storage need not be aligned for the value's type.
    memcpy(value, item->data(), size);
    return B_OK;
}

// The first item fixes the type of its name; later items must have the same type and go at the
// end.
status_t BMessage::_Add(const char* name, type_code type, std::string&& item)
{
    if (status_t status = check_name(name); status != B_OK)
        return status;
    // B_ANY_TYPE is a wildcard in look-ups, so a field stored under it could not be told apart by
    // type.
    if (type == B_ANY_TYPE)
        return B_BAD_TYPE;
    Field* field = _FindField(name);
    if (field != nullptr) {
        if (field->type != type)
            return B_BAD_TYPE;
        field->items.push_back(std::move(item));
        return B_OK;
    }
    Field added{name, type, {}};
    // The item goes in before the field joins fFields, so no field without items is added.
    added.items.push_back(std::move(item));
    fFields.push_back(std::move(added));
    return B_OK;
}

// Overwrites an existing item and never adds one. The type must match exactly: B_ANY_TYPE is not a
// wildcard here as it is in _Find.
status_t BMessage::_Replace(const char* name, type_code type, int32 index, std::string&& item)
{
    if (status_t status = check_name(name); status != B_OK)
        return status;
    Field* field = _FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || size_t(index) >= field->items.size())
        return B_BAD_INDEX;
    field->items[size_t(index)] = std::move(item);
    return B_OK;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    int32 seen = 0;
    for (const Field& field : fFields) {
        if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
            continue;
        // Counts matching fields only. With fields of type int32, string, int32 and a request for
        // int32 at index 1, the first is skipped (0 < 1), the string does not count, and the third
        // is returned.
        if (seen++ < index)
            continue;
        if (nameFound != nullptr)
            *nameFound = field.name.c_str();
        if (typeFound != nullptr)
            *typeFound = field.type;
        if (countFound != nullptr)
            *countFound = int32(field.items.size());
        return B_OK;
    }
    // No match at all gives B_BAD_TYPE, which includes asking an empty message for B_ANY_TYPE.
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    if (status_t status = check_name(name); status != B_OK)
        return status;
    const Field* field = _FindField(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = int32(field->items.size());
    return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
    int32 count = 0;
    // Counts names, not items: a name with three items adds 1.
    for (const Field& field : fFields)
        count += type == B_ANY_TYPE || field.type == type ? 1 : 0;
    return count;
}

void BMessage::MakeEmpty()
{
    // The code and the delivery state stay, so a delivered message can still be answered after
    // this.
    fFields.clear();
}

status_t BMessage::RemoveName(const char* name)
{
    if (status_t status = check_name(name); status != B_OK)
        return status;
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (it->name == name) {
            // Erasing invalidates the iterator, so the function returns at once.
            fFields.erase(it);
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    if (status_t status = check_name(name); status != B_OK)
        return status;
    for (auto it = fFields.begin(); it != fFields.end(); ++it) {
        if (it->name != name)
            continue;
        if (index < 0 || size_t(index) >= it->items.size())
            return B_BAD_INDEX;
        // Later items move down by one: after removing index 0 of three, the former items 1 and 2
        // are at 0 and 1. A caller that removes several by index has to allow for this.
        it->items.erase(it->items.begin() + index);
        // An empty field would still show up in CountNames and GetInfo, so it goes with its last
        // item.
        if (it->items.empty())
            fFields.erase(it);
        return B_OK;
    }
    return B_NAME_NOT_FOUND;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const std::string* item = nullptr;
    // Every failure, a bad name included, reads as false; B_ANY_TYPE accepts whatever type the
    // name has.
    return _Find(name, type, index, &item) == B_OK;
}

void BMessage::PrintToStream() const
{
    printf("BMessage(");
    print_code(what);
    printf(") {\n");
    for (const Field& field : fFields) {
        for (size_t i = 0; i < field.items.size(); i++) {
            const std::string& item = field.items[i];
            printf("        %s[%zu], type = ", field.name.c_str(), i);
            print_code(field.type);
            // The size is checked as well as the type before the bytes are read as a value; an
            // item that does not fit is printed by its length instead.
            if (field.type == B_INT32_TYPE && item.size() == 4) {
                int32 value;
                memcpy(&value, item.data(), 4);
                printf(", %" PRId32 "\n", value);
            } else if (field.type == B_BOOL_TYPE && item.size() == 1) {
                printf(", %s\n", item[0] != 0 ? "true" : "false");
            } else if (field.type == B_STRING_TYPE) {
                // Printing stops at the first zero byte, so anything stored behind one is not
                // shown.
                printf(", \"%s\"\n", item.c_str());
            } else {
                printf(", %zu bytes\n", item.size());
            }
        }
    }
    printf("}\n");
}

// Raw data

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool /*isFixedSize*/, int32 /*count*/)
{
    // Null data is refused even for zero bytes. The upper limit of 64 MiB applies to this single
    // item.
    if (data == nullptr || numBytes < 0 || numBytes > kMaxFlattenedMessageSize)
        return B_BAD_VALUE;
    // Whatever check_item objects to is reported as B_BAD_VALUE, and this happens before the name
    // is looked at.
    if (status_t status = check_item(type, static_cast<const char*>(data), size_t(numBytes), 0);
        status != B_OK)
        return B_BAD_VALUE;
    return _Add(name, type, std::string(static_cast<const char*>(data), size_t(numBytes)));
}

status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const
{
    // The data pointer is required, while numBytes may be null if the caller does not need the
    // size.
    if (data == nullptr)
        return B_BAD_VALUE;
    const std::string* item = nullptr;
    if (status_t status = _Find(name, type, index, &item); status != B_OK)
        return status;
    *data = item->data();
    if (numBytes != nullptr)
        *numBytes = ssize_t(item->size());
    return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes)
{
    if (data == nullptr || numBytes < 0 || numBytes > kMaxFlattenedMessageSize)
        return B_BAD_VALUE;
    if (status_t status = check_item(type, static_cast<const char*>(data), size_t(numBytes), 0);
        status != B_OK)
        return B_BAD_VALUE;
    // The bytes are copied into a new string first, so the old item stays intact until _Replace
    // has accepted name, type and index.
    return _Replace(name, type, index,
                    std::string(static_cast<const char*>(data), size_t(numBytes)));
}

// Delivery

bool BMessage::IsSourceWaiting() const
{
    // The null test has to come first, as a message sent without a waiting sender has no channel
    // to ask.
    return fReplyChannel != nullptr && !fReplied && fReplyChannel->IsWaiting();
}

BMessenger BMessage::ReturnAddress() const
{
    return BMessenger(fReplyPort, fReplyHandler);
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
    BMessage reply(command);
    // The local message may go out of scope after the call because the other overload sends a copy
    // of it.
    return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
    BMessenger returnAddress;
    // If no return address can be made for replyTo, nothing has been sent and fReplied is
    // unchanged, so the message can still be answered.
    if (status_t status = BMessenger::_ForReplyTarget(replyTo, &returnAddress); status != B_OK)
        return status;
    return SendReply(reply, returnAddress, timeout);
}

status_t BMessage::SendReply(BMessage* reply, const BMessenger& replyTo, bigtime_t /*timeout*/)
{
    if (reply == nullptr)
        return B_BAD_VALUE;
    // Either route is enough: a channel to a waiting sender or the port of a reply target.
    if (fReplyChannel == nullptr && fReplyPort == nullptr)
        return B_BAD_REPLY;
    if (fReplied)
        return B_DUPLICATE_REPLY;
    // The caller keeps its own message. Copying also drops any delivery state it had, so the
    // fields set below start from defaults.
    BMessage copy(*reply);
    copy.fIsReply = true;
    copy.fReplyPort = replyTo.fPort;
    copy.fReplyHandler = replyTo.fToken;
    // The copy carries code and fields only, so Previous() owes no reply itself and has no
    // Previous() of its own; chains of replies do not pile up in memory.
    copy.fPrevious = std::make_unique<BMessage>(*this);
    return _DeliverReply(std::move(copy));
}

status_t BMessage::_DeliverReply(BMessage&& reply)
{
    // Set before the attempt, so a failed delivery also uses up the one answer and a second try
    // gets B_DUPLICATE_REPLY.
    fReplied = true;
    // A waiting sender takes precedence over a reply port. Without a channel fReplyPort is used
    // unchecked, so callers must make sure that one of the two exists.
    if (fReplyChannel != nullptr)
        return fReplyChannel->Complete(std::make_unique<BMessage>(std::move(reply)))
                   ? B_OK
                   : B_BAD_PORT_ID;
    return fReplyPort->Enqueue(std::move(reply), fReplyHandler);
}

// Concerns waiting senders only: a message with just a reply port goes away without notice.
// Repeated calls are harmless, as fReplied lets the channel be completed once.
void BMessage::_AbandonReply()
{
    if (fReplyChannel != nullptr && !fReplied) {
        fReplied = true;
        fReplyChannel->Complete(nullptr);
    }
}

void BMessage::_Finish()
{
    // Has to run before the channel is released below, since it needs the channel to answer the
    // sender.
    _AbandonReply();
    fFields.clear();
    fReplyPort.reset();
    fReplyChannel.reset();
    fPrevious.reset();
}

void BMessage::_AdoptReply(BMessage&& reply)
{
    // This object may itself be a delivered message that owes an answer, and its channel is about
    // to be dropped.
    _AbandonReply();
    what = reply.what;
    fFields = std::move(reply.fFields);
    fTarget = BPrivate::kPreferredHandlerToken;
    fReplyPort = std::move(reply.fReplyPort);
    fReplyHandler = reply.fReplyHandler;
    // A leftover channel would win over fReplyPort in _DeliverReply, and an answer to this reply
    // would go to the wrong place.
    fReplyChannel.reset();
    fPrevious = std::move(reply.fPrevious);
    fDelivered = true;
    // The adopted reply counts as a new delivery, so it can be answered once through the reply
    // port that came with it.
    fReplied = false;
    fIsReply = true;
}
