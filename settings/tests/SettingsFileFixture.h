// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the settings file tests: a private settings directory, the
// attribute store of the test's parameter, the alerts the record shows, and
// helpers that read and write stored attributes past the record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/SettingsFile.h"
#include "settings/WPrefs.h"
#include "settings/tests/TempSettingsDir.h"
#include "storage/File.h"
#include "storage/Node.h"
#include "support/TypeConstants.h"
#include "support/alert.h"

namespace settings_test
{

// Sets up a settings file test and looks at its file without going through WPrefs. SetUp selects
// the parameter's attribute store and diverts alerts into this list; TearDown puts both back.
// Between them a test seeds attributes with the Store helpers, lets a WPrefs load or save, and
// compares what the Stored helpers read with bytes built by le32 and rect_bytes. The list is
// shared by the whole process, so SetUp empties it.
inline std::vector<std::string> gAlerts;

inline void capture_alert(const char* text)
{
    gAlerts.emplace_back(text);
}

inline const char kOldAlert[] =
    "Nimbolo Error: Your preferences are old. They are being deleted and "
    "filled with default values.";

class SettingsFile : public ::testing::TestWithParam<AttributeBackend>
{
protected:
    void SetUp() override
    {
        set_attribute_backend(GetParam());
        gAlerts.clear();
        // The previous sink is kept so that TearDown can hand it back; otherwise later tests in
        // the process would go on adding to gAlerts.
        fOldSink = set_alert_sink(capture_alert);
    }
    void TearDown() override
    {
        set_alert_sink(fOldSink);
        set_attribute_backend(AttributeBackend::Automatic);
    }

    std::string Path() const { return fSettings.File(kSettingsFileName); }

    // The stored bytes of an attribute, read past the record (of the file
    // at `at` instead of the settings path when given).
    std::string Stored(const char* name, const std::string& at = "")
    {
        BNode node(at.empty() ? Path().c_str() : at.c_str());
        attr_info info;
        // A missing attribute gives a marker text instead of a failure, so a test can expect
        // absence as well as a value. An attribute of no bytes gives an empty string, which
        // differs from it.
        if (node.GetAttrInfo(name, &info) != B_OK)
            return "<missing>";
        std::string value(size_t(info.size), '\0');
        EXPECT_EQ(node.ReadAttr(name, info.type, 0, value.data(), value.size()),
                  ssize_t(value.size()));
        return value;
    }
    type_code StoredType(const char* name)
    {
        BNode node(Path().c_str());
        attr_info info;
        // 0 stands for a missing attribute.
        return node.GetAttrInfo(name, &info) == B_OK ? info.type : 0;
    }
    void Store(const char* name, type_code type, const std::string& bytes,
               const std::string& at = "")
    {
        BNode node(at.empty() ? Path().c_str() : at.c_str());
        // A failed ASSERT leaves this helper, not the test that called it; the test goes on,
        // marked as failed.
        ASSERT_EQ(node.WriteAttr(name, type, 0, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void StoreInt(const char* name, int32 value, const std::string& at = "")
    {
        // These are the host's own four bytes, the same as le32(value) on a little-endian machine.
        Store(name, B_INT32_TYPE, std::string(reinterpret_cast<const char*>(&value), 4), at);
    }
    void CreateFile(const std::string& at = "")
    {
        BFile file(at.empty() ? Path().c_str() : at.c_str(), B_READ_WRITE | B_CREATE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
    }
    std::vector<std::string> Names()
    {
        BNode node(Path().c_str());
        std::vector<std::string> names;
        char name[B_ATTR_NAME_LENGTH];
        // Names come in the order the store lists them, which is what the test of the writing
        // order relies on.
        while (node.GetNextAttrName(name) == B_OK)
            names.emplace_back(name);
        return names;
    }

    TempSettingsDir fSettings;
    alert_sink fOldSink = nullptr;
};

inline std::string le32(uint32 value)
{
    std::string out;
    // Lowest byte first whatever the host's order: 150 (0x96) becomes 96 00 00 00.
    for (int i = 0; i < 4; i++)
        out.push_back(char(value >> (8 * i)));
    return out;
}

inline std::string rect_bytes(float l, float t, float r, float b)
{
    std::string out;
    for (float f : {l, t, r, b}) {
        uint32 bits;
        // Copies the float's bits, not its value: 10.0f is 0x41200000 and is stored as 00 00 20
        // 41.
        memcpy(&bits, &f, 4);
        out += le32(bits);
    }
    return out;
}

} // namespace settings_test
