// SPDX-License-Identifier: GPL-3.0-or-later
// A message: a 32-bit command code (`what`) and named, typed fields. Each
// name holds items of one type, any number of them, in the order added.
//
// Field operations return B_OK, B_NAME_NOT_FOUND for a name the message
// does not have, B_BAD_TYPE when the name holds another type and
// B_BAD_INDEX for an item past the end; B_BAD_VALUE for a null or
// over-long name (at most kMaxFieldNameLength bytes). Pointers handed out
// by FindData and FindString stay valid until the message changes.
//
// Flattening writes the versioned byte format described at the top of
// MessageFlatten.cpp. Unflatten checks its input completely and fails with
// B_BAD_DATA (malformed) or B_BAD_VALUE (too large, unknown version)
// without touching the message; it never reads past the given size.
// Pointers and messengers flatten as plain values: they mean something only
// inside the process that wrote them.
//
// Delivery: a looper delivers its own copy of a posted message. Such a copy
// can be answered once with SendReply (a second answer gives
// B_DUPLICATE_REPLY). When a sender waits for the answer and the delivered
// copy goes away unanswered (the handler or looper is gone, or the message
// is deleted), the sender receives a B_NO_REPLY message instead. Copying a
// message copies its code and fields only, never this delivery state;
// moving one moves both.
//
// A message is used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/Point.h"
#include "interface/Rect.h"
#include "kernel/OS.h"
#include "support/SupportDefs.h"
#include "support/TypeConstants.h"

class BDataIO;
class BHandler;
class BLooper;
class BMessenger;

namespace BPrivate
{
class LooperPort;
class ReplyChannel;
// Handler tokens that name no single handler.
constexpr int32 kNoHandlerToken = -1;
constexpr int32 kPreferredHandlerToken = -2; // the looper's preferred handler

// One name of a message: its type and the bytes of each item.
struct MessageField {
    std::string name;
    type_code type;
    std::vector<std::string> items;
};
} // namespace BPrivate

constexpr size_t kMaxFieldNameLength = 255;
// Flattened messages larger than this are refused both ways, so that a
// corrupt size can never make Unflatten allocate without bound.
constexpr ssize_t kMaxFlattenedMessageSize = ssize_t(64) * 1024 * 1024;
// Messages nested deeper than this inside one another do not unflatten.
constexpr int32 kMaxMessageNesting = 32;

class BMessage
{
public:
    uint32 what = 0;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    // Moving takes everything along, the delivery state included (a reply
    // owed by a delivered message is then owed by the new object).
    BMessage(BMessage&& other) noexcept;
    BMessage& operator=(BMessage&& other) noexcept;
    virtual ~BMessage();

    // Fields
    // The index-th field of the type (B_ANY_TYPE: of any type):
    // B_BAD_TYPE when there is none of that type, B_BAD_INDEX past the last.
    status_t GetInfo(type_code typeRequested, int32 index, const char** nameFound,
                     type_code* typeFound, int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    int32 CountNames(type_code type) const;
    bool IsEmpty() const { return fFields.empty(); }
    void MakeEmpty();
    status_t RemoveName(const char* name);
    // Removing the last item of a name removes the name.
    status_t RemoveData(const char* name, int32 index = 0);
    bool HasData(const char* name, type_code type, int32 index = 0) const;
    void PrintToStream() const;

    // Raw data. For the types of fixed size (B_INT32_TYPE, B_RECT_TYPE ...)
    // numBytes must be that size; a B_STRING_TYPE item must end with its
    // zero byte; a B_MESSAGE_TYPE item must be a flattened message.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                     bool isFixedSize = true, int32 count = 1);
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, int32 index, const void** data,
                      ssize_t* numBytes) const;
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
                         ssize_t numBytes);

    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddString(const char* name, const char* string);
    status_t AddString(const char* name, const std::string& string);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);
    status_t AddMessage(const char* name, const BMessage* message);
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddMessenger(const char* name, const BMessenger& messenger);

    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindString(const char* name, const char** string) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, std::string* string) const;
    status_t FindString(const char* name, int32 index, std::string* string) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindMessenger(const char* name, BMessenger* messenger) const;
    status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;

    status_t ReplaceInt8(const char* name, int8 value);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceInt16(const char* name, int16 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplaceString(const char* name, const std::string& string);
    status_t ReplaceString(const char* name, int32 index, const std::string& string);
    status_t ReplacePoint(const char* name, BPoint point);
    status_t ReplacePoint(const char* name, int32 index, BPoint point);
    status_t ReplaceRect(const char* name, BRect rect);
    status_t ReplaceRect(const char* name, int32 index, BRect rect);
    status_t ReplaceMessage(const char* name, const BMessage* message);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplacePointer(const char* name, int32 index, const void* pointer);
    status_t ReplaceMessenger(const char* name, const BMessenger& messenger);
    status_t ReplaceMessenger(const char* name, int32 index, const BMessenger& messenger);

    // The value of the first item, or the default when there is none.
    int32 GetInt32(const char* name, int32 defaultValue) const;
    bool GetBool(const char* name, bool defaultValue) const;
    const char* GetString(const char* name, const char* defaultValue) const;

    // Delivery
    bool WasDelivered() const { return fDelivered; }
    bool IsSourceWaiting() const;
    bool IsSourceRemote() const { return false; }
    bool IsReply() const { return fIsReply; }
    // Where replies go: the handler named as reply target when the message
    // was sent, else an invalid messenger (also for a sender that waits).
    BMessenger ReturnAddress() const;
    // For a reply, the message it answers; else nullptr.
    const BMessage* Previous() const { return fPrevious.get(); }

    // Answers this delivered message: to the sender waiting for it, else to
    // the reply target given when it was sent. B_BAD_REPLY when there is
    // no one to answer, B_DUPLICATE_REPLY when it was answered already,
    // B_BAD_PORT_ID when the sender has stopped waiting or is gone. Queues
    // have no fixed capacity, so the time-out never has to be waited for.
    status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
    status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr,
                       bigtime_t timeout = B_INFINITE_TIMEOUT);
    status_t SendReply(BMessage* reply, const BMessenger& replyTo,
                       bigtime_t timeout = B_INFINITE_TIMEOUT);

    // Flattening
    ssize_t FlattenedSize() const;
    // B_BAD_VALUE when the buffer is smaller than FlattenedSize() or the
    // message exceeds kMaxFlattenedMessageSize.
    status_t Flatten(char* buffer, ssize_t size) const;
    status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
    // Trusts the size recorded in the buffer: use it only on bytes whose
    // length is not known otherwise; the sized form bounds every read.
    status_t Unflatten(const char* flatBuffer);
    status_t Unflatten(const char* flatBuffer, ssize_t size);
    status_t Unflatten(BDataIO* stream);

private:
    friend class BLooper;
    friend class BMessenger;
    friend class BPrivate::LooperPort;
    friend class BPrivate::ReplyChannel;

    using Field = BPrivate::MessageField;

    const Field* _FindField(const char* name) const;
    Field* _FindField(const char* name);
    status_t _Find(const char* name, type_code type, int32 index, const std::string** item) const;
    status_t _FindFixed(const char* name, type_code type, int32 index, void* value,
                        size_t size) const;
    status_t _Add(const char* name, type_code type, std::string&& item);
    status_t _Replace(const char* name, type_code type, int32 index, std::string&& item);
    // Takes over code, fields and reply state of a reply.
    void _AdoptReply(BMessage&& reply);
    // Answers a waiting sender with B_NO_REPLY if no one has answered yet.
    void _AbandonReply();
    // Done with a delivered message: abandons the reply and lets go of the
    // fields and references at once.
    void _Finish();
    status_t _DeliverReply(BMessage&& reply);

    std::vector<Field> fFields;

    // Delivery state, set on the copy a looper queues and never copied
    // (ordered to keep the object small: queues hold messages by value).
    int32 fTarget = BPrivate::kPreferredHandlerToken;
    int32 fReplyHandler = BPrivate::kNoHandlerToken;
    std::shared_ptr<BPrivate::LooperPort> fReplyPort;
    std::shared_ptr<BPrivate::ReplyChannel> fReplyChannel;
    std::unique_ptr<BMessage> fPrevious;
    bool fDelivered = false;
    bool fReplied = false;
    bool fIsReply = false;
};
