// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Archivable.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "app/Message.h"

namespace
{

// Checks that archiving records an object's class name and that validation searches the recorded
// names, with the error codes for a mismatch and for null arguments.
class SampleArchivable : public BArchivable
{
};

} // namespace

TEST(Archivable, ArchiveRecordsDemangledDynamicClass)
{
    SampleArchivable object;
    // The call goes through the base type, so the expected name can only come from the object's
    // dynamic type.
    const BArchivable& base = object;
    BMessage archive;
    ASSERT_EQ(base.Archive(&archive), B_OK);
    const char* name = nullptr;
    ASSERT_EQ(archive.FindString("class", &name), B_OK);
    EXPECT_STREQ(name, "(anonymous namespace)::SampleArchivable");
    EXPECT_EQ(base.Archive(nullptr), B_BAD_VALUE);
    EXPECT_EQ(BArchivable::Instantiate(&archive), nullptr);
}

TEST(Archivable, ValidateInstantiationMatchesAnyClassEntry)
{
    BMessage archive;
    archive.AddString("class", "BView");
    archive.AddString("class", "WView");

    EXPECT_TRUE(validate_instantiation(&archive, "WView"));
    EXPECT_TRUE(validate_instantiation(&archive, "BView"));

    // Cleared first, so that the value checked below must have been set by this call and not by an
    // earlier one.
    errno = 0;
    EXPECT_FALSE(validate_instantiation(&archive, "WViewX"));
    EXPECT_EQ(errno, B_MISMATCHED_VALUES);

    BMessage noClass;
    noClass.AddInt32("class", 7); // wrong type is no match either
    EXPECT_FALSE(validate_instantiation(&noClass, "WView"));
    EXPECT_FALSE(validate_instantiation(nullptr, "WView"));
    EXPECT_EQ(errno, B_BAD_VALUE);
    EXPECT_FALSE(validate_instantiation(&archive, nullptr));
}
