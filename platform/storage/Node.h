// SPDX-License-Identifier: GPL-3.0-or-later
// A file system node and its attributes: named, typed values attached to
// the node beside its data.
//
// Attributes live in the node's extended attributes ("user." namespace),
// each value prefixed by its four-byte type code so the type survives. On a
// file system without user extended attributes a store of our own beside the
// file (".<name>.attr" in the same directory) takes over transparently.
//
// A BNode is used by one thread at a time. Reads and writes of the same
// attribute from two processes are each atomic.
#pragma once

#include <string>
#include <vector>

#include "storage/StorageDefs.h"

// Which attribute store to use. Automatic prefers extended attributes and
// falls back per node; Fallback forces the store beside the file (tests use
// it to exercise that store on any file system).
enum class AttributeBackend { Automatic, Fallback };
void set_attribute_backend(AttributeBackend backend);

class BNode
{
public:
    BNode() = default;
    explicit BNode(const char* path);
    explicit BNode(const entry_ref* ref);
    virtual ~BNode();
    BNode(const BNode&) = delete;
    BNode& operator=(const BNode&) = delete;

    status_t SetTo(const char* path);
    virtual void Unset();
    status_t InitCheck() const { return fStatus; }

    // Copies up to `length` bytes of the value from offset `position`.
    // Gives the bytes read, 0 past the end of the value, B_ENTRY_NOT_FOUND
    // when the attribute does not exist. `type` is not compared with the
    // stored type.
    ssize_t ReadAttr(const char* name, type_code type, off_t position, void* buffer, size_t length);
    // Writes `length` bytes at `position`; the value ends after them (bytes
    // before `position` are kept, a gap is zero). Gives the bytes written.
    ssize_t WriteAttr(const char* name, type_code type, off_t position, const void* buffer,
                      size_t length);
    status_t GetAttrInfo(const char* name, attr_info* info);
    status_t RemoveAttr(const char* name);
    // Attribute names one after another; B_ENTRY_NOT_FOUND after the last.
    status_t GetNextAttrName(char* buffer); // B_ATTR_NAME_LENGTH bytes
    status_t RewindAttrs();

    // Writes the node's data and attributes through to the disk (fsync).
    status_t Sync();

    const char* NodePath() const { return fPath.c_str(); }

protected:
    // Opens `path` with open(2) flags; BFile passes its own.
    status_t _Open(const char* path, int flags, mode_t mode);

    int fFd = -1;
    std::string fPath;
    status_t fStatus = B_NO_INIT;

private:
    status_t _ReadValue(const char* name, type_code* type, std::vector<char>* value);
    status_t _WriteValue(const char* name, type_code type, const std::vector<char>& value);
    bool _UseFallback() const;
    void _NoteUnsupported();

    bool fFallback = false;
    std::vector<std::string> fAttrNames;
    size_t fNextAttr = 0;
    bool fAttrsListed = false;
};
