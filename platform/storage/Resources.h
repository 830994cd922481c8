// SPDX-License-Identifier: GPL-3.0-or-later
// Typed, numbered, named resources stored inside a program file.
//
// The build puts a resource set into an executable as the ELF section
// ".nimbolo_rsrc" (see nimbolo_add_resources in cmake/Nimbolo.cmake); a
// file that is a bare resource set is read as well. The set is read once,
// when the file is given; the data LoadResource returns belongs to the
// BResources object and lives as long as it does. The running program's
// own file is read once per process: every BResources of it shares that
// set (the file of a running program does not change under it).
//
// Resource set layout, little-endian: "NRSC", uint32 version (1), uint32
// count, then per resource: uint32 type code, int32 id, uint32 name length,
// the name, uint32 size, uint32 offset of the data from the start of the set;
// the data follows the table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/SupportDefs.h"

class BFile;

constexpr char kResourceSectionName[] = ".nimbolo_rsrc";

class BResources
{
public:
    BResources() = default;
    explicit BResources(BFile* file);

    // B_OK also for a program file without resources; B_BAD_DATA for a
    // file that is neither a program file nor a resource set, or whose set
    // is damaged.
    status_t SetTo(BFile* file);
    status_t InitCheck() const { return fStatus; }

    // The data and its size, or nullptr when there is no such resource.
    const void* LoadResource(type_code type, int32 id, size_t* outSize);
    const void* LoadResource(type_code type, const char* name, size_t* outSize);
    bool HasResource(type_code type, int32 id) const;
    bool HasResource(type_code type, const char* name) const;
    int32 CountResources() const { return fSet != nullptr ? int32(fSet->size()) : 0; }

private:
    struct Resource {
        type_code type;
        int32 id;
        std::string name;
        std::string data;
    };

    const Resource* _Find(type_code type, int32 id) const;
    const Resource* _Find(type_code type, const char* name) const;

    using Set = std::vector<Resource>;
    static std::shared_ptr<const Set> _Read(BFile* file, status_t* status);

    std::shared_ptr<const Set> fSet; // nullptr: no resources
    status_t fStatus = B_NO_INIT;

    friend class BResourceSetWriter;
};

// Builds a resource set: the build tool and the tests use it.
class BResourceSetWriter
{
public:
    void AddResource(type_code type, int32 id, const char* name, const void* data, size_t size);
    // The set in its stored form.
    std::string Flatten() const;

    // Parses a stored set; false when it is damaged.
    static bool Parse(const std::string& set, std::vector<BResources::Resource>* out);

private:
    std::vector<BResources::Resource> fResources;
};
